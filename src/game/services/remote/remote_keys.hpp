#pragma once
// The tunable settings: the name each has on the settings server, the key its value is kept
// under in the player's store, and how a fetched value is read. Header-only and free of
// engine types, so the reference server reads the same table.
#include <array>
#include <string_view>

namespace game::remote {

enum class Kind { Integer, Text };
// What an empty fetched value does.
enum class WhenEmpty {
  Skip,       // nothing is written; the stored value or the reader's default stands
  Store,      // `fallback` is stored ("" included)
  Bad,        // not a number: the row is skipped as a bad value
};

struct Row {
  std::string_view remoteKey;
  std::string_view storedKey;
  Kind kind;
  WhenEmpty whenEmpty;
  std::string_view fallback;
};

inline constexpr std::array<Row, 21> kRows{{
    {"AdSetting_time_reward2", "AdSetting_time_reward", Kind::Integer, WhenEmpty::Skip, ""},
    {"AdSetting_time_normal2", "AdSetting_time_normal", Kind::Text, WhenEmpty::Skip, ""},
    {"AdSetting_play2", "AdSetting_play", Kind::Text, WhenEmpty::Skip, ""},
    {"AdSetting_level2", "AdSetting_level", Kind::Text, WhenEmpty::Skip, ""},
    {"level_show_rate", "level_show_rate", Kind::Text, WhenEmpty::Skip, ""},
    {"update_everyweek", "update_everyweek", Kind::Integer, WhenEmpty::Skip, ""},
    {"version", "Version", Kind::Text, WhenEmpty::Skip, ""},
    {"Ad_Quillfern_Level_Show", "Ad_Quillfern_Level_Show", Kind::Integer, WhenEmpty::Bad, ""},
    {"free_user_setting_level_check", "free_user_setting_level_check", Kind::Text, WhenEmpty::Store, ""},
    {"free_user_setting_ads_inter_require", "free_user_setting_ads_inter_require", Kind::Text, WhenEmpty::Store, ""},
    {"free_user_setting_open_level", "free_user_setting_open_level", Kind::Integer, WhenEmpty::Bad, ""},
    {"free_user_setting_option", "free_user_setting_option", Kind::Text, WhenEmpty::Store, "50,50"},
    {"blacklist_ads_level", "blacklist_ads_level", Kind::Text, WhenEmpty::Store, "100,150,200,300"},
    {"blacklist_ads_time", "blacklist_ads_time", Kind::Text, WhenEmpty::Store, "90,85,80,75"},
    {"free_user_waiting", "free_user_waiting", Kind::Text, WhenEmpty::Store, ""},
    {"checkadenable", "CheckAdEnable", Kind::Integer, WhenEmpty::Store, "1"},
    {"ChallengeLevelUnlock", "HardestLevelUnlock", Kind::Integer, WhenEmpty::Store, "45"},
    {"PinNumber", "PinNumber", Kind::Integer, WhenEmpty::Store, "1"},
    {"ActiveSpecialLevel2", "ActiveSpecialLevel", Kind::Integer, WhenEmpty::Store, "1"},
    {"Ad_Open_Game", "Ad_Open_Game", Kind::Integer, WhenEmpty::Bad, ""},
    {"HintPrice", "HintPrice", Kind::Integer, WhenEmpty::Skip, ""},
}};

// The row named by its remote or its stored key, or null.
inline const Row* FindRow(std::string_view key) {
  for (const Row& r : kRows)
    if (r.remoteKey == key || r.storedKey == key) return &r;
  return nullptr;
}

// Longest value the server keeps and the client reads.
inline constexpr size_t kMaxValueBytes = 1024;

}  // namespace game::remote
