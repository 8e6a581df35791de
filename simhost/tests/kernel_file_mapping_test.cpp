// Opening files for reading and mapping them: the view shows the file, an empty file
// cannot be mapped, and failures carry the platform's error numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "simhost/file_mapping.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// HFILE is an int, so it is widened through intptr_t first; sign extension turns HFILE_ERROR (-1)
// into a pointer with every bit set, the same bits as INVALID_HANDLE_VALUE.
HANDLE as_handle(HFILE file)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

class FileMapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files live under drive_c/Monitor, yet the tests open them as "c:\MONITOR\Watch.CFG"
        // and "C:\Monitor\...", so the lookup is expected to ignore case in every part of the
        // path.
        fs::create_directories(machine_.directory() / "drive_c" / "Monitor");
        // Binary mode keeps the "\r\n" unchanged, so the file holds exactly content_.size() bytes,
        // 32 here, which the size check relies on.
        std::ofstream(machine_.directory() / "drive_c" / "Monitor" / "watch.cfg", std::ios::binary) << content_;
        // Opening and at once destroying the stream leaves a file of zero bytes for the
        // empty-mapping test.
        std::ofstream(machine_.directory() / "drive_c" / "Monitor" / "empty.cfg", std::ios::binary);
    }

    simhost::testing::TempMachine machine_;
    const std::string content_ = "1000;SampleService;stop;;;text\r\n";
};

TEST_F(FileMapping, AViewShowsTheWholeFileAndOutlivesItsHandles)
{
    OFSTRUCT ofs{};
    HFILE file = OpenFile("c:\\MONITOR\\Watch.CFG", &ofs, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(ofs.cBytes, sizeof(OFSTRUCT));
    EXPECT_STREQ(ofs.szPathName, "c:\\MONITOR\\Watch.CFG");
    // Preset to 99 so the check below proves GetFileSize wrote the high half, rather than leaving
    // it untouched.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(as_handle(file), &high), content_.size());
    EXPECT_EQ(high, 0u);

    // A maximum size of 0,0 asks for a mapping as large as the file itself.
    HANDLE mapping = CreateFileMappingA(as_handle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // Both handles are closed before the view is read, which shows the view keeps the file's bytes
    // reachable on its own.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(as_handle(file)));
    EXPECT_EQ(std::string(static_cast<const char*>(view), content_.size()), content_);

    EXPECT_TRUE(UnmapViewOfFile(view));
    // Cleared so that the error checked next can only come from the second unmap.
    SetLastError(0);
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(GetFileSize(as_handle(file), nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileMapping, AnEmptyFileCannotBeMapped)
{
    OFSTRUCT ofs{};
    HFILE file = OpenFile("C:\\Monitor\\empty.cfg", &ofs, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(GetFileSize(as_handle(file), nullptr), 0u);
    // A zero-length file gives nothing to map, and the refusal is reported as ERROR_FILE_INVALID.
    EXPECT_EQ(CreateFileMappingA(as_handle(file), nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    CloseHandle(as_handle(file));
}

TEST_F(FileMapping, OpenFileFailuresCarryTheirErrorNumbers)
{
    struct Case {
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {"C:\\Monitor\\missing.cfg", ERROR_FILE_NOT_FOUND},
        {"C:\\Nowhere\\watch.cfg", ERROR_PATH_NOT_FOUND},
        {"C:\\Monitor", ERROR_ACCESS_DENIED},
        {"C:\\Monitor\\" + std::string(120, 'x') + ".cfg", ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        OFSTRUCT ofs{};
        SetLastError(0);
        EXPECT_EQ(OpenFile(c.path.c_str(), &ofs, OF_READ), HFILE_ERROR) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        // The failure is expected in both places: in the thread's last error and in the OFSTRUCT's
        // nErrCode.
        EXPECT_EQ(ofs.nErrCode, c.error) << c.path;
    }
}

TEST_F(FileMapping, HandlesOfTheWrongKindAreRefused)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(CreateFileMappingA(event, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MapViewOfFile(event, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
}

TEST_F(FileMapping, UsesThatAreNotBuiltFailLoudly)
{
    OFSTRUCT ofs{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenFile("C:\\Monitor\\watch.cfg", &ofs, 0x0001 /* OF_WRITE */), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    // A plain read open succeeds, so the failure that follows comes from the PAGE_READWRITE
    // protection alone.
    HFILE file = OpenFile("C:\\Monitor\\watch.cfg", &ofs, OF_READ);
    EXPECT_EQ(CreateFileMappingA(as_handle(file), nullptr, 0x04 /* PAGE_READWRITE */, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not supported"), std::string::npos);
    CloseHandle(as_handle(file));
}

}  // namespace
