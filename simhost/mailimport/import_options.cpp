/*
 * Reads the IMPORT command line into ImportOptions. parse_import_options walks the words and sends
 * each word of two or more characters that starts with "-" to apply_option, which dispatches on
 * the lower-cased letter. Options that take a value check it through drive_letter or address_type;
 * the four flags must carry no value. The one word that is not an option becomes the account,
 * wherever it stands, and the checks for a missing account or import file run only after every
 * word has been read.
 */
#include "import_options.h"

#include <cctype>

#include "simhost/program_notes.h"

// The password of -pPASSWORD: whoever starts this program records and shows its command
// line with the value hidden.
SIMHOST_SECRET_OPTION("-p");

namespace mailimport {
namespace {

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes exactly one letter and upper-cases it: "-dm" gives 'M', while "-d", "-dMM" and "-d1"
// throw.
char drive_letter(const std::string& value)
{
    if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
        throw UsageError("-d takes the postoffice's drive letter, as in -dM");
    return static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
}

// Accepts pcm as well as x400 and smtp, in any case: "-gSMTP" gives AddressType::smtp.
AddressType address_type(const std::string& value)
{
    auto name = lower(value);
    if (name == "pcm") return AddressType::pcm;
    if (name == "x400") return AddressType::x400;
    if (name == "smtp") return AddressType::smtp;
    throw UsageError("-g takes the default address type: x400, smtp or pcm");
}

// The option word without its "-": the letter and the value behind it.
void apply_option(const std::string& word, ImportOptions& options)
{
    // The word is at least two characters long, as parse_import_options checks, so word[1] is the
    // option letter.
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
    std::string value = word.substr(2);
    switch (letter) {
    case 'd': options.drive = drive_letter(value); return;
    // An empty value is allowed here, so a bare "-p" sets an empty password.
    case 'p': options.password = value; return;
    case 'g': options.defaultType = address_type(value); return;
    case 'f':
        if (value.empty()) throw UsageError("-f takes the import file's path, as in -fC:\\IMPORT.TXT");
        options.importFile = value;
        return;
    default: break;
    }
    // Options repeat freely: a later -d, -p, -g or -f overwrites an earlier one, and a repeated
    // flag stays set.
    bool* flag = letter == 'a'   ? &options.createPostoffices
                 : letter == 'c' ? &options.clearDefaultType
                 : letter == 'v' ? &options.verbose
                 : letter == 'l' ? &options.log
                                 : nullptr;
    // The message shows only the dash and the letter, so no value ever reaches the output. A known
    // flag given a value, such as "-vx", is reported as "unknown option -v".
    if (flag == nullptr || !value.empty()) throw UsageError("unknown option " + word.substr(0, 2));
    *flag = true;
}

}  // namespace

std::string type_name(AddressType type)
{
    switch (type) {
    case AddressType::x400: return "X400";
    case AddressType::smtp: return "SMTP";
    // pcm leaves the switch and falls through to "PCM", as does any value outside the three
    // enumerators.
    case AddressType::pcm: break;
    }
    return "PCM";
}

ImportOptions parse_import_options(std::span<const std::string> words)
{
    ImportOptions options;
    bool haveAccount = false;
    for (const std::string& word : words) {
        // The two-character test comes before the check for "-", so a lone "-" reaches the next
        // branch rather than apply_option.
        if (word.size() >= 2 && word[0] == '-') {
            apply_option(word, options);
        } else if (word == "-") {
            throw UsageError("an option letter must follow \"-\"");
        } else if (haveAccount) {
            // What a path, account or password with a blank in it becomes. The word is not
            // shown: it may be the rest of the password.
            throw UsageError("a second word stands beside the administrator account; paths, accounts and "
                             "passwords cannot hold blanks");
        } else {
            options.account = word;
            haveAccount = true;
        }
    }
    if (!haveAccount) throw UsageError("no administrator account given");
    if (options.importFile.empty()) throw UsageError("no import file given (-fPATH)");
    return options;
}

}  // namespace mailimport
