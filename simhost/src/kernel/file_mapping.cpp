/*
 * Opens files read-only and maps them whole into memory. An open file is an OpenFileObject in the
 * handle table that owns a descriptor. A mapping object holds a shared reference to it, so closing
 * the file handle leaves the descriptor open for the mapping. Each view is an mmap recorded by
 * base address in g_views, independent of any handle, so a view outlives the mapping handle. The
 * calls go in order: OpenFile, CreateFileMappingA, MapViewOfFile, then UnmapViewOfFile.
 */
#include "simhost/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/unsupported_call.h"
#include "kernel/handle_table.h"
#include "machine/paths.h"
#include "simhost/faults.h"

namespace simhost::kernel {
namespace {

// An open file: the descriptor is closed when the last handle to it goes.
class OpenFileObject final : public KernelObject {
public:
    explicit OpenFileObject(int descriptor) : descriptor_(descriptor) {}
    OpenFileObject(const OpenFileObject&) = delete;
    OpenFileObject& operator=(const OpenFileObject&) = delete;
    ~OpenFileObject() override { ::close(descriptor_); }
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// A read-only mapping of a whole file; it keeps the file open while it exists.
class FileMappingObject final : public KernelObject {
public:
    FileMappingObject(std::shared_ptr<OpenFileObject> file, size_t size) : file_(std::move(file)), size_(size) {}
    const OpenFileObject& file() const { return *file_; }
    size_t size() const { return size_; }

private:
    std::shared_ptr<OpenFileObject> file_;
    size_t size_;
};

// The views of the process by base address, with their sizes for unmapping.
std::mutex g_viewsMutex;
// Keyed by the address mmap returned, so UnmapViewOfFile accepts only a view's base and not an
// address inside it.
std::map<const void*, size_t> g_views;

DWORD error_of_open(int error, const std::filesystem::path& native)
{
    switch (error) {
    // A missing file in an existing directory gives ERROR_FILE_NOT_FOUND, and a missing directory
    // gives ERROR_PATH_NOT_FOUND.
    case ENOENT: {
        std::error_code ignored;
        return std::filesystem::is_directory(native.parent_path(), ignored) ? ERROR_FILE_NOT_FOUND
                                                                             : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    // Any other errno is reported as ERROR_NOT_ENOUGH_MEMORY.
    default:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

HFILE fail_open(LPOFSTRUCT reOpenBuff, DWORD error)
{
    // Skipping a null buffer lets OpenFile report a null reOpenBuff through this same path.
    if (reOpenBuff != nullptr) reOpenBuff->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
}

}  // namespace
}  // namespace simhost::kernel

HFILE OpenFile(LPCSTR fileName, LPOFSTRUCT reOpenBuff, UINT style)
{
    using namespace simhost::kernel;
    if (style != OF_READ) {
        simhost::report_unsupported("OpenFile", "a style other than OF_READ");
        return HFILE_ERROR;
    }
    if (fileName == nullptr || reOpenBuff == nullptr) return fail_open(reOpenBuff, ERROR_INVALID_PARAMETER);
    // The structure is cleared and sized before the fault and path checks, so each later failure
    // returns it zeroed with cBytes and nErrCode set, plus szPathName once that has been copied.
    std::memset(reOpenBuff, 0, sizeof(*reOpenBuff));
    reOpenBuff->cBytes = sizeof(*reOpenBuff);
    if (auto fault = simhost::faults::take("OpenFile")) return fail_open(reOpenBuff, fault->error);
    // The structure carries the path back, so a longer one cannot be opened this way.
    if (std::strlen(fileName) >= OFS_MAXPATHNAME) return fail_open(reOpenBuff, ERROR_FILENAME_EXCED_RANGE);
    std::strcpy(reOpenBuff->szPathName, fileName);
    auto native = simhost::machine::to_native_path(fileName);
    // A name that to_native_path cannot translate fails as ERROR_PATH_NOT_FOUND.
    if (!native) return fail_open(reOpenBuff, ERROR_PATH_NOT_FOUND);
    int descriptor = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return fail_open(reOpenBuff, error_of_open(errno, *native));
    struct stat status {};
    // A directory opens read-only on POSIX, so fstat catches it and it is refused as
    // ERROR_ACCESS_DENIED. The descriptor is closed here because no object owns it yet.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return fail_open(reOpenBuff, ERROR_ACCESS_DENIED);
    }
    HANDLE handle = insert_handle(std::make_shared<OpenFileObject>(descriptor));
    // The HFILE is the handle's numeric value, so the caller can cast it back to a HANDLE for
    // GetFileSize and CreateFileMappingA.
    return static_cast<HFILE>(reinterpret_cast<intptr_t>(handle));
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    // Only an open-file handle qualifies; a mapping or event handle fails as ERROR_INVALID_HANDLE.
    auto object = simhost::kernel::find_handle_as<simhost::kernel::OpenFileObject>(file);
    struct stat status {};
    if (object == nullptr || ::fstat(object->descriptor(), &status) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<uint64_t>(status.st_size);
    // For example, a 5 GiB file (0x140000000) stores 1 in *fileSizeHigh and returns 0x40000000.
    if (fileSizeHigh != nullptr) *fileSizeHigh = static_cast<DWORD>(size >> 32);
    // Lets a caller tell a low part of INVALID_FILE_SIZE from a failure.
    if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name)
{
    using namespace simhost::kernel;
    // Zero maximum sizes mean the whole file, which is the only size supported.
    if (protect != PAGE_READONLY || maximumSizeHigh != 0 || maximumSizeLow != 0 || name != nullptr) {
        simhost::report_unsupported("CreateFileMappingA",
                                    "a mapping other than an unnamed read-only one of the whole file");
        return nullptr;
    }
    if (auto fault = simhost::faults::take("CreateFileMappingA")) {
        SetLastError(fault->error);
        return nullptr;
    }
    auto object = find_handle_as<OpenFileObject>(file);
    struct stat status {};
    if (object == nullptr || ::fstat(object->descriptor(), &status) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // mmap rejects a zero length, so an empty file fails here instead of in MapViewOfFile.
    if (status.st_size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // The size is fixed now: every view of this mapping uses it, even if the file later grows.
    return insert_handle(std::make_shared<FileMappingObject>(std::move(object), static_cast<size_t>(status.st_size)));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     size_t numberOfBytesToMap)
{
    using namespace simhost::kernel;
    if (desiredAccess != FILE_MAP_READ || fileOffsetHigh != 0 || fileOffsetLow != 0 || numberOfBytesToMap != 0) {
        simhost::report_unsupported("MapViewOfFile", "a view other than a read-only one of the whole mapping");
        return nullptr;
    }
    if (auto fault = simhost::faults::take("MapViewOfFile")) {
        SetLastError(fault->error);
        return nullptr;
    }
    auto object = find_handle_as<FileMappingObject>(mapping);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The mapping stays valid after its descriptor is closed, so closing both handles does not
    // invalidate a view.
    void* view = ::mmap(nullptr, object->size(), PROT_READ, MAP_PRIVATE, object->file().descriptor(), 0);
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Only a successful mmap is recorded, so a failed view never reaches the table.
    std::lock_guard guard(g_viewsMutex);
    g_views.emplace(view, object->size());
    return view;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    using namespace simhost::kernel;
    size_t size = 0;
    {
        std::lock_guard guard(g_viewsMutex);
        auto found = g_views.find(baseAddress);
        if (found == g_views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        // munmap needs the length, and the caller passes only the base, so the size comes from the
        // table.
        size = found->second;
        g_views.erase(found);
    }
    ::munmap(const_cast<void*>(baseAddress), size);
    return TRUE;
}
