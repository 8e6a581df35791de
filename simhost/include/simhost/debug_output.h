// What OutputDebugStringA wrote in this process, for tests to read.
#pragma once

#include <string>
#include <vector>

namespace simhost::debug_output {

std::vector<std::string> lines();
void clear();

}  // namespace simhost::debug_output
