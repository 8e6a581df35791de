#include "forms/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "machine/paths.h"
#include "simhost/forms_files.h"

namespace simhost::forms {
namespace {

constexpr int kLastFileNumber = 511;
// The mark that old editors wrote after a file's last line: sequential input ends before it.
constexpr char kEndOfFileMark = '\x1a';

using FileStream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::array<std::optional<OpenFile>, kLastFileNumber + 1>& table()
{
    static std::array<std::optional<OpenFile>, kLastFileNumber + 1> files;
    return files;
}

bool valid_number(int fileNumber)
{
    return fileNumber >= 1 && fileNumber <= kLastFileNumber;
}

// Opens the file as a stream; the open itself changes nothing in the file (it may create
// it, when the flags say so). Null when the file cannot be opened.
FileStream open_stream(const std::filesystem::path& native, int flags, const char* mode)
{
    int descriptor = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
    if (descriptor < 0) return FileStream(nullptr, &std::fclose);
    FileStream stream(fdopen(descriptor, mode), &std::fclose);
    if (!stream) ::close(descriptor);
    return stream;
}

std::optional<FileIdentity> identity_of(std::FILE* stream)
{
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// Whether the file is open under any number (for output only, when asked).
bool already_open(const FileIdentity& identity, bool forOutputOnly)
{
    for (const auto& file : table()) {
        if (file && (!forOutputOnly || file->mode == OpenFile::Mode::Output) && file->identity == identity) return true;
    }
    return false;
}

// The length of the file to read: all of it but a Ctrl-Z at its end. Null when the file
// cannot be read.
std::optional<uint64_t> input_length(std::FILE* stream)
{
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0) return std::nullopt;
    auto length = static_cast<uint64_t>(status.st_size);
    if (length == 0) return length;
    char last = 0;
    if (pread(fileno(stream), &last, 1, static_cast<off_t>(length - 1)) != 1) return std::nullopt;
    return last == kEndOfFileMark ? length - 1 : length;
}

// The native file of the path, or the error number that refuses it.
int resolve(const std::string& path, std::filesystem::path& native)
{
    auto mapped = machine::to_native_path(path);
    if (path.empty() || !mapped) return errPathNotFound;
    std::error_code error;
    auto parent = mapped->parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, error)) return errPathNotFound;
    if (std::filesystem::is_directory(*mapped, error)) return errPathFileAccess;
    native = *mapped;
    return 0;
}

// The unused slot of the number and the native file of the path, or the error number that
// refuses them.
int claim_slot(int fileNumber, const std::string& path, std::optional<OpenFile>*& slot, std::filesystem::path& native)
{
    if (!valid_number(fileNumber)) return errBadFileNumber;
    slot = &table()[static_cast<std::size_t>(fileNumber)];
    if (*slot) return errFileAlreadyOpen;
    return resolve(path, native);
}

}  // namespace

OpenFile* open_file(int fileNumber, OpenFile::Mode mode)
{
    if (!valid_number(fileNumber)) return nullptr;
    auto& file = table()[static_cast<std::size_t>(fileNumber)];
    return file && file->mode == mode ? &*file : nullptr;
}

}  // namespace simhost::forms

using simhost::forms::OpenFile;

// FreeFile: the lowest unused number, 0 when all 511 are in use.
int FreeFile()
{
    auto& files = simhost::forms::table();
    for (int number = 1; number <= simhost::forms::kLastFileNumber; ++number) {
        if (!files[static_cast<std::size_t>(number)]) return number;
    }
    return 0;
}

// OpenForInput: the file is read as its lines are taken; its first part is read now, so
// that a file that cannot be read is refused here.
int OpenForInput(int fileNumber, const std::string& path)
{
    using namespace simhost::forms;
    std::optional<OpenFile>* slot = nullptr;
    std::filesystem::path native;
    if (int refused = claim_slot(fileNumber, path, slot, native)) return refused;
    std::error_code error;
    if (!std::filesystem::exists(native, error)) return errFileNotFound;
    FileStream in = open_stream(native, O_RDONLY, "rb");
    if (!in) return errPathFileAccess;
    auto identity = identity_of(in.get());
    if (!identity) return errPathFileAccess;
    if (already_open(*identity, true)) return errFileAlreadyOpen;
    auto length = input_length(in.get());
    if (!length) return errPathFileAccess;
    OpenFile file;
    file.mode = OpenFile::Mode::Input;
    file.identity = *identity;
    file.input.emplace(std::move(in), *length);
    file.input->peek();
    if (file.input->failed()) return errPathFileAccess;
    *slot = std::move(file);
    return 0;
}

// OpenForOutput: creates or empties the file. It is opened as it is and emptied only once
// the opened file is known to be none the program has open: a check of its name before
// the open could be outrun by a link made in between.
int OpenForOutput(int fileNumber, const std::string& path)
{
    using namespace simhost::forms;
    std::optional<OpenFile>* slot = nullptr;
    std::filesystem::path native;
    if (int refused = claim_slot(fileNumber, path, slot, native)) return refused;
    FileStream out = open_stream(native, O_WRONLY | O_CREAT, "wb");
    if (!out) return errPathFileAccess;
    auto identity = identity_of(out.get());
    if (!identity) return errPathFileAccess;
    if (already_open(*identity, false)) return errFileAlreadyOpen;
    if (ftruncate(fileno(out.get()), 0) != 0) return errPathFileAccess;
    OpenFile file;
    file.mode = OpenFile::Mode::Output;
    file.identity = *identity;
    file.output = std::move(out);
    *slot = std::move(file);
    return 0;
}

// PrintLine: the text and CR LF.
int PrintLine(int fileNumber, const std::string& text)
{
    OpenFile* file = simhost::forms::open_file(fileNumber, OpenFile::Mode::Output);
    if (file == nullptr) return errBadFileNumber;
    std::string line = text + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file->output.get()) != line.size()) return errDeviceIo;
    return 0;
}

// CloseFile: closing a number that is not open does nothing.
void CloseFile(int fileNumber)
{
    if (simhost::forms::valid_number(fileNumber)) simhost::forms::table()[static_cast<std::size_t>(fileNumber)].reset();
}

void CloseAllFiles()
{
    for (auto& file : simhost::forms::table()) file.reset();
}
