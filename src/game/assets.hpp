#pragma once
#include <string>

namespace game {

// The read-only data folder (levels, language files). Set from the command line or the
// SLATE_FABLE_ASSETS variable; by default the source tree's assets folder.
const std::string& AssetDir();
void SetAssetDir(std::string dir);
// A path inside the data folder; relative paths only, no "..".
std::string AssetPath(const std::string& relative);

}  // namespace game
