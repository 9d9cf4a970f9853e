/*
 * Joins relative names to one process-wide data folder, chosen on first use and replaceable later.
 */
#include "game/assets.hpp"

#include <cstdlib>

namespace game {

namespace {
std::string& Dir() {
  static std::string d = [] {
    const char* env = std::getenv("SLATE_FABLE_ASSETS");
    return std::string(env && *env ? env : SF_ASSET_DIR);
  }();
  return d;
}
}  // namespace

const std::string& AssetDir() { return Dir(); }
void SetAssetDir(std::string dir) { Dir() = std::move(dir); }

std::string AssetPath(const std::string& rel) {
  // Refuses ".." anywhere, so even "a..b" gives an empty string.
  if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) return {};
  return Dir() + "/" + rel;
}

}  // namespace game
