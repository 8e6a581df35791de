// The postoffice's IMPORT program of a simhost machine, installed as C:\MAILEXE\IMPORT.EXE:
// it adds the addresses of an import file to the postoffice on the given drive and says
// what it did. The password is taken because the command line carries it, and is never
// shown or written anywhere.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/utf16.h"
#include "import_file.h"
#include "import_options.h"
#include "machine/iso_time.h"
#include "machine/paths.h"
#include "postoffice_addresses.h"
#include "simhost/clock.h"
#include "simhost/program_arguments.h"

namespace {

// Printed on standard error after the message of every UsageError, and only then.
constexpr const char* kUsage =
    "usage: IMPORT account [-dL] [-pPASSWORD] [-gx400|-gsmtp] -fPATH [-a] [-c] [-v] [-l]\n"
    "  account     the postoffice administrator's account\n"
    "  -dL         the drive of the postoffice's MAILDATA directory (default M)\n"
    "  -pPASSWORD  the administrator's password\n"
    "  -g          the default address type, x400 or smtp (default PCM)\n"
    "  -fPATH      the import file: lines \"A <display name><TAB><TYPE>:<address>\"\n"
    "  -a          create a postoffice for a transaction to an unknown one (this postoffice\n"
    "              keeps no list of others, so no transaction names an unknown one)\n"
    "  -c          delete every address of the default type before importing\n"
    "  -v          show each address imported\n"
    "  -l          write the errors to LOG\\IMPORT.LOG in the MAILDATA directory\n"
    "The imported addresses are kept in IMPORT.TXT in the MAILDATA directory, one a line.\n";

// What the program cannot go on without: said on standard error, exit code 1.
struct Failure {
    std::string message;
};

// Maps a platform path such as "M:\MAILDATA" to a host filesystem path. An empty result from
// to_native_path becomes a Failure that names the platform path.
std::filesystem::path native_path(const std::string& platformPath)
{
    auto native = simhost::machine::to_native_path(platformPath);
    if (!native) throw Failure{"no machine holds " + platformPath + " (is SIMHOST_DIR set?)"};
    return *native;
}

std::string read_import_file(const std::string& platformPath)
{
    auto file = native_path(platformPath);
    std::error_code error;
    // The error_code overload returns false rather than throwing when the path is missing or
    // cannot be examined, and a directory fails this test as well.
    if (!std::filesystem::is_regular_file(file, error)) throw Failure{"cannot find the import file " + platformPath};
    // Binary mode hands CR LF to parse_import_file unchanged, since that function strips the CR
    // itself. An empty file gives empty text and no entries.
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) throw Failure{"cannot read the import file " + platformPath};
    return text;
}

// The account, the paths, the names and the line messages are ANSI code page bytes. They are
// converted to UTF-8 only for the console; the log and IMPORT.TXT keep the raw bytes.
std::string shown(const std::string& ansi)
{
    return simhost::utf8_from_ansi(ansi);
}

void write_log(const std::filesystem::path& logDirectory, const mailimport::ImportOptions& options,
               const std::string& postoffice, const mailimport::ImportFileContent& content)
{
    // create_directories throws std::filesystem_error if it fails, and main reports that through
    // its std::exception branch.
    std::filesystem::create_directories(logDirectory);
    // Opened for appending, so each run adds one block: a time stamp line, one line for each
    // error, then the counts.
    std::ofstream log(logDirectory / "IMPORT.LOG", std::ios::binary | std::ios::app);
    log << simhost::machine::format_local_iso(simhost::clock::now()) << "  import of " << options.importFile << " into "
        << postoffice << ", default type " << mailimport::type_name(options.defaultType) << "\r\n";
    for (const auto& error : content.errors) log << "  line " << error.line << ": " << error.message << "\r\n";
    log << "  " << content.entries.size() << " imported, " << content.errors.size() << " failed\r\n";
    // The stream is checked once, after all the writes, so a write that fails anywhere in the
    // block is caught here.
    if (!log) throw Failure{"cannot write the import log in " + postoffice + "\\LOG"};
}

int run(const mailimport::ImportOptions& options)
{
    // With the default drive 'M' this gives "M:\MAILDATA".
    std::string postoffice = std::string(1, options.drive) + ":\\MAILDATA";
    auto maildata = native_path(postoffice);
    std::error_code error;
    // The postoffice is checked before the import file is read, so a missing postoffice is
    // reported even when the import file is bad too.
    if (!std::filesystem::is_directory(maildata, error)) throw Failure{"no postoffice at " + postoffice};
    auto content = mailimport::parse_import_file(read_import_file(options.importFile));

    std::cout << "Import into the postoffice at " << postoffice << "\n"
              << "Administrator: " << shown(options.account) << "\n"
              << "Default address type: " << mailimport::type_name(options.defaultType) << "\n"
              << "Import file: " << shown(options.importFile) << "\n";
    mailimport::PostofficeAddresses addresses(maildata / "IMPORT.TXT");
    // Clearing happens before the entries are put, so addresses of the default type in this file
    // survive the -c deletion.
    if (options.clearDefaultType)
        std::cout << "Deleted " << addresses.remove_type(options.defaultType) << " "
                  << mailimport::type_name(options.defaultType) << " addresses\n";
    for (const auto& entry : content.entries) {
        // When two lines of the file share a display name and type, the later one replaces the
        // earlier and is shown as "replaced".
        bool replaced = addresses.put(entry);
        if (options.verbose)
            std::cout << (replaced ? "  replaced " : "  added    ") << shown(entry.displayName) << "  "
                      << mailimport::type_name(entry.type) << ":" << shown(entry.address) << "\n";
    }
    // Line errors are printed on every run, not only with -v.
    for (const auto& lineError : content.errors)
        std::cout << "  line " << lineError.line << ": " << shown(lineError.message) << "\n";
    // Saved once, after every change. If the save throws, main prints the error and returns 1, and
    // IMPORT.TXT is left as it was.
    addresses.save();
    std::cout << content.entries.size() << " addresses imported, " << content.errors.size() << " failed\n";
    // The log is written after the save, so a log failure returns 1 even though the addresses were
    // already stored.
    if (options.log) {
        write_log(maildata / "LOG", options, postoffice, content);
        std::cout << "Errors logged in " << postoffice << "\\LOG\\IMPORT.LOG\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words = simhost::program_arguments(argc, argv);
    try {
        // Skips the program's name. With no words at all, subspan(0) of an empty span leaves
        // nothing to read, which gives the "no administrator account" usage error.
        return run(mailimport::parse_import_options(std::span(words).subspan(words.empty() ? 0 : 1)));
    } catch (const mailimport::UsageError& usage) {
        std::cerr << "IMPORT: " << usage.what() << "\n" << kUsage;
    } catch (const Failure& failure) {
        std::cerr << "IMPORT: " << shown(failure.message) << "\n";
    } catch (const std::exception& unexpected) {
        // This catches errors raised by the filesystem calls and by the save, among others. Every
        // failure path exits with 1.
        std::cerr << "IMPORT: " << unexpected.what() << "\n";
    }
    return 1;
}
