#include "json_input.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tool_command.h"

namespace simhost::tool {

nlohmann::json read_json_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ToolError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& error) {
        throw_parse_error(file.string(), error);
    }
}

void throw_parse_error(const std::string& file, const std::exception& error)
{
    // The library's message names the line and column.
    std::string message = error.what();
    auto start = message.find("parse error");
    throw ToolError(file + ": " + (start == std::string::npos ? message : message.substr(start)));
}

std::string child_path(std::string_view path, std::string_view key)
{
    if (path.empty()) return std::string(key);
    if (key.starts_with('[')) return std::string(path) + std::string(key);
    return std::string(path) + "." + std::string(key);
}

void JsonReader::fail(std::string_view path, std::string_view problem) const
{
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
    if (std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        fail(at, "must not hold control characters");
    return text;
}

void JsonReader::only_keys(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                           std::string_view path) const
{
    for (const auto& [key, value] : object.items())
        if (std::ranges::find(known, key) == known.end()) fail(child_path(path, key), "is not a known key");
}

}  // namespace simhost::tool
