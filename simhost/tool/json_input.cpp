/*
 * Reads the tool's input files under a size bound and turns JSON problems into one-line ToolErrors
 * of the form "FILE: PATH: problem". read_bounded loads the bytes, and throw_parse_error trims the
 * parser's message. JsonReader's checks all build their messages through fail, with child_path
 * naming the value at fault.
 */
#include "json_input.h"

#include <algorithm>
#include <fstream>

#include "machine/database.h"
#include "tool_command.h"

namespace simhost::tool {

template <typename Bytes>
Bytes read_bounded(const std::filesystem::path& file, std::size_t limit)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ToolError(file.string() + ": cannot be read");
    Bytes bytes;
    std::error_code error;
    // The file size only reserves memory, and only when it is known and within the limit; a pipe
    // has no size and grows chunk by chunk.
    if (auto size = std::filesystem::file_size(file, error); !error && size <= limit) bytes.reserve(size);
    constexpr std::size_t kChunk = 64 * 1024;
    while (in) {
        std::size_t had = bytes.size();
        // The reads are capped at limit + 1 bytes in all, so one byte past the limit proves the
        // file too long. With a 1 MiB limit, 16 full 64 KiB chunks reach 1048576 bytes, the next
        // chunk is 1 byte, and reading it throws.
        std::size_t chunk = std::min(kChunk, limit + 1 - had);
        bytes.resize(had + chunk);
        in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(chunk));
        // The buffer shrinks back to what was actually read, since the last read may be short.
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit)
            throw ToolError(file.string() + ": is longer than " + std::to_string(limit / (1024 * 1024)) +
                            " MiB, more than the tool reads");
    }
    // End of file ends the loop normally; only bad() marks a failed read.
    if (in.bad()) throw ToolError(file.string() + ": cannot be read");
    return bytes;
}

// The template is defined in this file, so only these two instantiations can be used elsewhere.
template std::string read_bounded<std::string>(const std::filesystem::path&, std::size_t);
template machine::Blob read_bounded<machine::Blob>(const std::filesystem::path&, std::size_t);

void throw_parse_error(const std::string& file, const std::exception& error)
{
    // The library's message names the line and column.
    std::string message = error.what();
    auto start = message.find("parse error");
    throw ToolError(file + ": " + (start == std::string::npos ? message : message.substr(start)));
}

std::string child_path(std::string_view path, std::string_view key)
{
    // ("", "agent") gives "agent", ("agent", "server") gives "agent.server", and ("recipients",
    // "[2]") gives "recipients[2]".
    if (path.empty()) return std::string(key);
    if (key.starts_with('[')) return std::string(path) + std::string(key);
    return std::string(path) + "." + std::string(key);
}

void JsonReader::fail(std::string_view path, std::string_view problem) const
{
    // An empty path gives just "FILE: problem".
    throw ToolError(file_ + ": " + (path.empty() ? std::string() : std::string(path) + ": ") + std::string(problem));
}

const nlohmann::json& JsonReader::object(const nlohmann::json& value, std::string_view path) const
{
    if (!value.is_object()) fail(path, "must be an object");
    return value;
}

std::string JsonReader::name(const nlohmann::json& parent, std::string_view key, std::string_view path) const
{
    std::string at = child_path(path, key);
    auto found = parent.find(std::string(key));
    if (found == parent.end()) fail(at, "is missing");
    if (!found->is_string()) fail(at, "must be a string");
    auto text = found->get<std::string>();
    if (text.empty()) fail(at, "must not be empty");
    // The bytes are compared as unsigned, so UTF-8 bytes of 0x80 and above pass while bytes below
    // 0x20 and DEL are refused.
    if (std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        fail(at, "must not hold control characters");
    return text;
}

void JsonReader::only_keys(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                           std::string_view path) const
{
    // The first key, in the order items() gives, that is not among the known keys is reported with
    // its full path.
    for (const auto& [key, value] : object.items())
        if (std::ranges::find(known, key) == known.end()) fail(child_path(path, key), "is not a known key");
}

}  // namespace simhost::tool
