#include "forms/open_files.h"

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "machine/paths.h"
#include "simhost/forms_files.h"

namespace simhost::forms {
namespace {

constexpr int kLastFileNumber = 511;

std::array<std::optional<OpenFile>, kLastFileNumber + 1>& table()
{
    static std::array<std::optional<OpenFile>, kLastFileNumber + 1> files;
    return files;
}

bool valid_number(int fileNumber)
{
    return fileNumber >= 1 && fileNumber <= kLastFileNumber;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Whether the file is open under any number (for output only, when asked).
bool already_open(const std::filesystem::path& native, bool forOutputOnly)
{
    for (const auto& file : table()) {
        if (file && (!forOutputOnly || file->mode == OpenFile::Mode::Output) && same_file(file->native, native)) return true;
    }
    return false;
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

// OpenForInput: the whole file is read now; later fields come from that copy.
int OpenForInput(int fileNumber, const std::string& path)
{
    using namespace simhost::forms;
    std::optional<OpenFile>* slot = nullptr;
    std::filesystem::path native;
    if (int refused = claim_slot(fileNumber, path, slot, native)) return refused;
    std::error_code error;
    if (!std::filesystem::exists(native, error)) return errFileNotFound;
    if (already_open(native, true)) return errFileAlreadyOpen;
    std::ifstream in(native, std::ios::binary);
    if (!in) return errPathFileAccess;
    OpenFile file;
    file.mode = OpenFile::Mode::Input;
    file.native = native;
    file.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return errPathFileAccess;
    *slot = std::move(file);
    return 0;
}

// OpenForOutput: creates or empties the file.
int OpenForOutput(int fileNumber, const std::string& path)
{
    using namespace simhost::forms;
    std::optional<OpenFile>* slot = nullptr;
    std::filesystem::path native;
    if (int refused = claim_slot(fileNumber, path, slot, native)) return refused;
    if (already_open(native, false)) return errFileAlreadyOpen;
    OpenFile file;
    file.mode = OpenFile::Mode::Output;
    file.native = native;
    file.output.reset(std::fopen(native.c_str(), "wb"));
    if (!file.output) return errPathFileAccess;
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
