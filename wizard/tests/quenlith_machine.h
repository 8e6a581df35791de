// A machine made with the simhost tool for one test of the quenlith program, with the
// example export file at C:\exports; removed with the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tool_runner.h"

namespace wizard_testing {

class QuenlithMachine {
public:
    QuenlithMachine()
    {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() / ("quenlith-test-" + std::to_string(random()));
        auto made = simhost::testing::run_tool(root_, {"init"});
        EXPECT_EQ(made.exit_code, 0) << made.err;
    }
    ~QuenlithMachine() { std::filesystem::remove_all(root_); }
    QuenlithMachine(const QuenlithMachine&) = delete;
    QuenlithMachine& operator=(const QuenlithMachine&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path DriveC() const { return root_ / "drive_c"; }
    void CopyExampleExport() const
    {
        std::filesystem::create_directories(DriveC() / "exports");
        std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / "directory-export.csv",
                                   DriveC() / "exports" / "directory-export.csv");
    }

private:
    std::filesystem::path root_;
};

// What Done writes for Help Desk, Bob Baker and Alice Archer chosen by SMTP address:
// the last chosen first.
inline constexpr char kImportFileOfThreeNames[] =
    "A Help Desk\tSMTP:help@org.example\r\n"
    "A Bob Baker\tSMTP:BobB@org.example\r\n"
    "A Alice Archer\tSMTP:AliceA@org.example\r\n";

}  // namespace wizard_testing
