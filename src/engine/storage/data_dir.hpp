#pragma once
#include <filesystem>
#include <string_view>

namespace eng {

// True for a plain file or folder name we are willing to build into a path: 1 to 64 bytes
// of [A-Za-z0-9_.-], not starting with a dot (so no ".", "..", hidden files, separators).
bool IsSafeFileName(std::string_view name);

// $XDG_DATA_HOME/appName, or ~/.local/share/appName. Empty when appName is not a safe name
// or neither variable holds an absolute path (the caller then runs without a file, or the
// platform layer supplies the folder).
std::filesystem::path DefaultDataDir(std::string_view appName);

// dataDir/<profile>.db, or empty when the profile name is not safe.
std::filesystem::path ProfileStoreFile(const std::filesystem::path& dataDir, std::string_view profile);

}  // namespace eng
