/*
 * Maps between platform paths (drive letters, either separator) and native files. `X:\a\b`
 * resolves to <machine>/drive_x/a/b, with each component matched to an existing entry without
 * regard to case. A native path below drive_x maps back to `X:\...`. to_native_path splits the
 * text with components, and resolve_on_drive walks the pieces from the drive root through
 * match_entry. to_platform_path takes the native path relative to the machine directory. Both
 * directions pass the machine directory through canonical_or_normal, so the two paths are compared
 * in the same form.
 */
#include "machine/paths.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "machine/machine_directory.h"

namespace simhost::machine {
namespace {

bool is_separator(char c)
{
    // Both separators are accepted everywhere, so `C:/a\b` and `C:\a\b` split the same way.
    return c == '\\' || c == '/';
}

bool same_without_case(std::string_view a, std::string_view b)
{
    // ranges::equal also compares lengths, so `ab` and `abc` differ. The casts to unsigned char
    // keep tolower defined for bytes above 127.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Splits on either separator and drops empty pieces. `\a\\b\` gives {"a", "b"}, so leading,
// doubled and trailing separators add nothing.
std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (!is_separator(c)) {
            current += c;
            continue;
        }
        if (!current.empty()) parts.push_back(std::move(current));
        current.clear();
    }
    // The text after the last separator, if there is any, is the final component.
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// The entry of `directory` named `name`: the exact name when it exists, else the first
// entry equal without regard to case, else the name as given.
std::filesystem::path match_entry(const std::filesystem::path& directory, const std::string& name)
{
    std::error_code error;
    // The exact name is tried first, so a direct hit needs no directory scan. If exists() fails it
    // sets `error`, and the scan runs instead.
    if (std::filesystem::exists(directory / name, error)) return directory / name;
    // With the error_code overload, a directory that cannot be opened gives an empty iteration, so
    // the name is kept as given.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        // The first match in iteration order wins. That order is unspecified, so two entries that
        // differ only in case may resolve either way.
        if (same_without_case(entry.path().filename().string(), name)) return entry.path();
    }
    return directory / name;
}

// Walks the components below a drive root; ".." never climbs above the root.
std::filesystem::path resolve_on_drive(const std::filesystem::path& root, std::string_view rest)
{
    // trail[0] is the drive root, and the size check keeps it from ever being popped. Example:
    // `a\..\..\b` from root R goes R, R/a, R, R (kept), R/b.
    std::vector<std::filesystem::path> trail{root};
    for (const auto& part : components(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            if (trail.size() > 1) trail.pop_back();
            continue;
        }
        // Each part is matched inside its already resolved parent, so case is settled level by
        // level down the path.
        trail.push_back(match_entry(trail.back(), part));
    }
    return trail.back();
}

std::filesystem::path canonical_or_normal(const std::filesystem::path& path)
{
    std::error_code error;
    // absolute followed by weakly_canonical resolves symlinks and `..` for the part of the path
    // that exists. On an error the input is only normalised lexically.
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path.lexically_normal() : canonical;
}

}  // namespace

bool has_drive(std::string_view platformPath)
{
    return platformPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(platformPath[0])) &&
           platformPath[1] == ':';
}

bool has_directory_part(std::string_view platformPath)
{
    return has_drive(platformPath) || std::ranges::any_of(platformPath, is_separator);
}

std::optional<std::filesystem::path> to_native_path(std::string_view platformPath)
{
    if (platformPath.empty()) return std::nullopt;
    // Two leading separators make a UNC name or a device path on the platform.
    if (platformPath.size() >= 2 && is_separator(platformPath[0]) && is_separator(platformPath[1]))
        return std::nullopt;
    // A single leading separator is read as a native absolute path, with its backslashes turned
    // into slashes.
    if (platformPath[0] == '/' || platformPath[0] == '\\') {
        std::string native(platformPath);
        std::ranges::replace(native, '\\', '/');
        return std::filesystem::path(native);
    }
    if (has_drive(platformPath)) {
        auto machine = directory();
        if (!machine) return std::nullopt;
        // The drive directory name is always lower case, so `D:` and `d:` both give drive_d.
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(platformPath[0])));
        auto root = canonical_or_normal(*machine) / (std::string("drive_") + letter);
        // substr(2) drops the `X:`. Both `C:foo` and `C:\foo` resolve from the drive root, because
        // there is no current directory per drive.
        return resolve_on_drive(root, platformPath.substr(2));
    }
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    if (error) return std::nullopt;
    // A relative path is joined to the platform form of the current directory. Inside a drive it
    // is rebuilt as `X:\...\rel` and resolved once more by the drive branch, which does not
    // recurse again. Elsewhere it stays a native relative join.
    auto currentForm = to_platform_path(current);
    if (has_drive(currentForm)) return to_native_path(currentForm + "\\" + std::string(platformPath));
    std::string relative(platformPath);
    std::ranges::replace(relative, '\\', '/');
    return (current / relative).lexically_normal();
}

std::string to_platform_path(const std::filesystem::path& nativePath)
{
    auto native = canonical_or_normal(nativePath);
    if (auto machine = directory()) {
        // A path outside the machine directory gives a relative path that starts with `..` or is
        // empty, so its first part is never drive_x.
        auto relative = native.lexically_relative(canonical_or_normal(*machine));
        auto part = relative.begin();
        if (!relative.empty() && part != relative.end()) {
            std::string first = part->string();
            // Only `drive_` followed by exactly one letter counts, so `drive_cd` or `drive_1`
            // keeps the native form.
            if (first.size() == 7 && first.starts_with("drive_") && std::isalpha(static_cast<unsigned char>(first[6]))) {
                std::string platform{static_cast<char>(std::toupper(static_cast<unsigned char>(first[6]))), ':'};
                ++part;
                // The drive directory itself maps to the drive root: <machine>/drive_c gives
                // `C:\`.
                if (part == relative.end()) return platform + "\\";
                for (; part != relative.end(); ++part) {
                    // A trailing slash yields an empty last element. It is skipped, so
                    // <machine>/drive_c/WINNT/ gives `C:\WINNT` with no trailing backslash.
                    if (part->empty()) continue;
                    platform += '\\';
                    platform += part->string();
                }
                return platform;
            }
        }
    }
    // generic_string uses `/`, which to_native_path reads as a native path.
    return native.generic_string();
}

}  // namespace simhost::machine
