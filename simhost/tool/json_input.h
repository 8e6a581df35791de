// Reading the tool's JSON input files: a malformed file or a value of the wrong shape is
// reported as one line naming the file and the line or the JSON path at fault.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace simhost::tool {

// The bytes of `file` (a pipe or a device too), read with a bound: ToolError "FILE: cannot
// be read", or "FILE: is longer than ..." as soon as more than `limit` bytes are there, so
// that an endless input ends at once. Bytes is std::string or machine::Blob.
template <typename Bytes>
Bytes read_bounded(const std::filesystem::path& file, std::size_t limit);

// ToolError "FILE: parse error at line L, column C: ..." for the parser's error.
[[noreturn]] void throw_parse_error(const std::string& file, const std::exception& error);

// Checks on one value at `path` (like "agent.server" or "[3]") of `file`; each throws
// ToolError "FILE: PATH: ..." when the value is missing or of another shape.
class JsonReader {
public:
    explicit JsonReader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void fail(std::string_view path, std::string_view problem) const;
    const nlohmann::json& object(const nlohmann::json& value, std::string_view path) const;
    // A non-empty string without control characters.
    std::string name(const nlohmann::json& parent, std::string_view key, std::string_view path) const;
    // Fails for any key of the object not among `known`.
    void only_keys(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                   std::string_view path) const;

private:
    std::string file_;
};

// "path.key", or "key" at the top.
std::string child_path(std::string_view path, std::string_view key);

}  // namespace simhost::tool
