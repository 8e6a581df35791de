// A fresh machine in a temporary directory for one test: SIMHOST_DIR names it while the
// test runs, and the directory goes away afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "machine/machine_init.h"

namespace simhost::testing {

class TempMachine {
public:
    explicit TempMachine(const std::string& localComputer = "SIMHOST")
    {
        std::random_device random;
        directory_ = std::filesystem::temp_directory_path() /
                     ("simhost-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        machine::initialise_machine(directory_, localComputer);
        setenv("SIMHOST_DIR", directory_.c_str(), 1);
    }
    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;
    ~TempMachine()
    {
        unsetenv("SIMHOST_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    const std::filesystem::path& directory() const { return directory_; }

private:
    std::filesystem::path directory_;
};

}  // namespace simhost::testing
