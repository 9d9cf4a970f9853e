/*
 * Builds the paths for stored data from environment variables and checked names. It only composes
 * paths and creates nothing on disk; an empty path is the answer for each refusal.
 */
#include "engine/storage/data_dir.hpp"

#include <cstdlib>
#include <string>

namespace eng {

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  // Explicit ASCII ranges keep the result independent of the locale and refuse bytes above 127.
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

namespace {
// Only absolute paths count: a relative one would depend on the working folder.
std::filesystem::path AbsoluteFromEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {};
  std::filesystem::path p(v);
  return p.is_absolute() ? p : std::filesystem::path{};
}
}  // namespace

std::filesystem::path DefaultDataDir(std::string_view appName) {
  if (!IsSafeFileName(appName)) return {};
  std::filesystem::path base = AbsoluteFromEnv("XDG_DATA_HOME");
  // An unset, empty or relative XDG_DATA_HOME falls back to HOME.
  if (base.empty()) {
    std::filesystem::path home = AbsoluteFromEnv("HOME");
    if (home.empty()) return {};
    base = home / ".local" / "share";
  }
  return base / std::string(appName);
}

std::filesystem::path ProfileStoreFile(const std::filesystem::path& dataDir, std::string_view profile) {
  // An empty folder is refused, as the result would otherwise be relative to the working folder.
  if (dataDir.empty() || !IsSafeFileName(profile)) return {};
  return dataDir / (std::string(profile) + ".db");
}

}  // namespace eng
