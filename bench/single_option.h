// The one optional "--NAME N" of a benchmark's command line: `fallback` when it is absent,
// std::invalid_argument naming the usage when anything else is given.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

inline int single_option(int argc, char** argv, std::string_view name, int fallback, int largest,
                         std::string_view usage)
{
    if (argc == 1) return fallback;
    char* end = nullptr;
    long value = argc == 3 && argv[1] == name ? std::strtol(argv[2], &end, 10) : 0;
    if (end == nullptr || *end != '\0' || value < 1 || value > largest)
        throw std::invalid_argument("usage: " + std::string(usage) + " (N from 1 to " + std::to_string(largest) + ")");
    return static_cast<int>(value);
}
