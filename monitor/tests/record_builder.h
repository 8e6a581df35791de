// Event log records in the platform's byte layout, built in memory for the tests of the
// units that read them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "simhost/eventlog_reading.h"

namespace orskel_test {

struct RecordSpec {
    DWORD dwRecordNumber = 1;
    DWORD dwTimeWritten = 1000;
    DWORD dwEventID = 1000;
    std::string source = "SampleService";
    std::string computer = "SRV1";
    std::vector<std::string> strings;
};

// The record's bytes: the fixed part, the names, the strings, padding to four bytes and
// the closing length. Aligned for reading the fixed part in place.
class RecordBytes {
public:
    explicit RecordBytes(const RecordSpec& spec)
    {
        std::vector<BYTE> bytes(sizeof(EVENTLOGRECORD));
        auto append = [&](const std::string& text) {
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
        };
        append(spec.source);
        append(spec.computer);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        DWORD dwStringOffset = static_cast<DWORD>(bytes.size());
        for (const auto& text : spec.strings) append(text);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        bytes.resize(bytes.size() + 4);
        EVENTLOGRECORD fixed{};
        fixed.Length = static_cast<DWORD>(bytes.size());
        fixed.Reserved = ELF_LOG_SIGNATURE;
        fixed.RecordNumber = spec.dwRecordNumber;
        fixed.TimeGenerated = spec.dwTimeWritten;
        fixed.TimeWritten = spec.dwTimeWritten;
        fixed.EventID = spec.dwEventID;
        fixed.EventType = 1;
        fixed.NumStrings = static_cast<WORD>(spec.strings.size());
        fixed.StringOffset = dwStringOffset;
        fixed.DataOffset = fixed.Length - 4;
        std::memcpy(bytes.data(), &fixed, sizeof(fixed));
        std::memcpy(bytes.data() + bytes.size() - 4, &fixed.Length, 4);
        words_.resize((bytes.size() + 3) / 4);
        std::memcpy(words_.data(), bytes.data(), bytes.size());
        size_ = static_cast<DWORD>(bytes.size());
    }
    BYTE* data() { return reinterpret_cast<BYTE*>(words_.data()); }
    DWORD size() const { return size_; }
    EVENTLOGRECORD* record() { return reinterpret_cast<EVENTLOGRECORD*>(words_.data()); }

private:
    std::vector<DWORD> words_;
    DWORD size_ = 0;
};

}  // namespace orskel_test
