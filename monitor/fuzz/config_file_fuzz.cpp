// Fuzz target for Orskel's configuration file: whatever the bytes, the reader never reads
// past the file, every text field of every entry ends inside the entry, and the entries are
// all the memory it holds: an entry takes at least seven bytes of the file (its first byte,
// five ";" and a line end) but for the last.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "config_file.h"
#include "simhost/testing/fuzz_heap.h"

namespace {

const std::string& ConfigPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("orskel-config-fuzz-" + std::to_string(getpid()) + ".txt")).string();
    return path;
}

void RequireEnded(const char* psz, std::size_t cch)
{
    if (std::memchr(psz, '\0', cch) == nullptr) {
        std::fprintf(stderr, "a field of an entry has no end inside it\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                         static_cast<std::streamsize>(size));
    simhost::fuzzing::HeapPeak heap;
    ConfigEntry* pHead = nullptr;
    if (ReadConfigFile(ConfigPath().c_str(), &pHead)) {
        for (ConfigEntry* pEntry = pHead; pEntry != nullptr; pEntry = pEntry->pNext) {
            RequireEnded(pEntry->szAction, cchAction);
            RequireEnded(pEntry->szSource, cchSource);
            RequireEnded(pEntry->szNetSendTo, cchConfigText);
            RequireEnded(pEntry->szMailTo, cchConfigText);
            RequireEnded(pEntry->szUserText, cchConfigText);
        }
    }
    std::int64_t entries = static_cast<std::int64_t>(size) / 7 + 1;
    heap.require_at_most(entries * static_cast<std::int64_t>(sizeof(ConfigEntry)) + 2 * static_cast<std::int64_t>(size) + 64 * 1024,
                         size, "the configuration file reader");
    while (pHead != nullptr) delete std::exchange(pHead, pHead->pNext);
    return 0;
}
