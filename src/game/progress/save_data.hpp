#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// The cloud-save record: a JSON object of 20 members in a fixed order.
struct SaveData {
  std::optional<std::string> date;
  std::optional<std::string> userID;
  int totalLevel = 0;
  int totalStarNormal = 0;
  std::vector<nlohmann::json> dataArray;
  std::vector<int> totalStar;
  std::vector<std::vector<int>> levelStats;
  std::vector<int> levelSingleHint, effectUnlock, chapterUnlock, totalStarChapter, achievementLevels,
      hintUseLevel, levelFinish, pet, character, dailyGift, item, itemGroup, hintUse;

  void Push(nlohmann::json o) { dataArray.push_back(std::move(o)); }
  // The entry at index, or the default (the integer 0 when none is given). Never fails.
  nlohmann::json Get(int index, const nlohmann::json& defaultValue = nullptr) const;

  nlohmann::ordered_json ToJson() const;
  // Reads a record sent by the save server; members missing or of the wrong kind keep their
  // defaults. Returns false when the text is not a JSON object.
  static bool FromJson(const std::string& text, SaveData& out);
};

}  // namespace game
