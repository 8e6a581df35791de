// The command line of the postoffice's IMPORT program: the administrator account, then
// options in any order (-dL -pPASSWORD -gx400|-gsmtp -fPATH -a -c -v -l).
#pragma once

#include <span>
#include <stdexcept>
#include <string>

namespace mailimport {

enum class AddressType { pcm, x400, smtp };

// "PCM", "X400" or "SMTP", as the import file's lines name the types.
std::string type_name(AddressType type);

struct ImportOptions {
    std::string account;
    char drive = 'M';        // the drive that holds the postoffice's MAILDATA directory
    std::string password;    // never shown, never logged
    AddressType defaultType = AddressType::pcm;
    std::string importFile;  // a platform path
    bool createPostoffices = false;  // -a
    bool clearDefaultType = false;   // -c
    bool verbose = false;            // -v
    bool log = false;                // -l
};

// A command line the program cannot run with; the text says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the words after the program's name. Option letters are taken without regard to
// case; a value follows its letter directly. Throws UsageError for an unknown option, a
// missing or malformed value, a second account word, or no account or import file.
ImportOptions parse_import_options(std::span<const std::string> words);

}  // namespace mailimport
