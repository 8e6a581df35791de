// The drive mapping between platform paths and the files of the machine directory:
// `X:\dir\file` lives in <machine>/drive_x/dir/file, matched without regard to case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace simhost::machine {

// The system directory and the Windows directory as programs see them.
inline constexpr std::string_view kSystemDirectory = "C:\\WINNT\\system32";
inline constexpr std::string_view kWindowsDirectory = "C:\\WINNT";

// The native file a platform path names. `\` and `/` both separate. A path starting with
// `/` is native already; `X:\...` (or `X:/...`) lies on drive X of the machine, each
// component matched without regard to case against what exists (components that do not
// exist keep the case given); a relative path is taken from the current directory.
// nullopt for a drive path when no machine is set, and for forms the platform has but
// simhost does not map (UNC names, devices).
std::optional<std::filesystem::path> to_native_path(std::string_view platformPath);

// The platform form of a native path: a file below <machine>/drive_x becomes `X:\...`;
// any other native path keeps its native form (`/usr/bin/tool`), which to_native_path
// reads back unchanged.
std::string to_platform_path(const std::filesystem::path& nativePath);

// True when the platform path names a drive (`X:`), so it is absolute on the platform.
bool has_drive(std::string_view platformPath);
// True when the platform path has a directory part (a separator or a drive).
bool has_directory_part(std::string_view platformPath);

}  // namespace simhost::machine
