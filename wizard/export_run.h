// The wizard's one run record: the two paths and file numbers of a read, the counters of
// rows and fields, and the rows' names and address records, each array from element 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Element 0 of every array is the placeholder " : "; element n belongs to data row n.
// The arrays are never shrunk: after the counters go back to 0 only the elements up to
// each counter are valid.
struct ExportRun {
    int16_t InputFileNumber = 0;
    std::string InputPath;
    std::string OutputPath;
    int16_t OutputFileNumber = 0;
    std::string CurrentField;
    int16_t FieldCount = 0;
    int16_t AddressCount = 0;
    int16_t AliasCount = 0;
    int16_t DisplayNameCount = 0;
    std::vector<std::string> Aliases;
    std::vector<std::string> DisplayNames;
    std::vector<std::string> PcmAddresses;
    std::vector<std::string> X400Addresses;
    std::vector<std::string> SmtpAddresses;
};

// Lives as long as the program; zeroed when the wizard's windows are made.
extern ExportRun g_exportRun;
