// What this process has read from files so far, to show that a reader stops early.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

inline uint64_t bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    throw std::runtime_error("/proc/self/io gives no rchar");
}
