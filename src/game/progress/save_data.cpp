/*
 * Turns a save record into JSON with a fixed member order, and back again. Writing puts out null
 * for an unset date or userID, while reading accepts gaps and wrong kinds member by member. The
 * reader fills a local record first, so the caller's record changes only once the text has proved
 * to be a JSON object.
 */
#include "game/progress/save_data.hpp"

namespace game {

using OJ = nlohmann::ordered_json;

nlohmann::json SaveData::Get(int index, const nlohmann::json& def) const {
  // A null stored inside the range is returned as it is; the default stands in only for an index
  // outside it.
  if (index >= 0 && index < static_cast<int>(dataArray.size())) return dataArray[static_cast<size_t>(index)];
  return def.is_null() ? nlohmann::json(0) : def;
}

OJ SaveData::ToJson() const {
  OJ j;
  j["date"] = date ? OJ(*date) : OJ(nullptr);
  j["userID"] = userID ? OJ(*userID) : OJ(nullptr);
  j["totalLevel"] = totalLevel;
  j["totalStarNormal"] = totalStarNormal;
  OJ arr = OJ::array();
  // The entries are plain json and the result is ordered_json, so each one crosses over as text
  // and is parsed again.
  for (auto& v : dataArray) arr.push_back(OJ::parse(v.dump()));
  j["dataArray"] = arr;
  j["totalStar"] = totalStar;
  j["levelStats"] = levelStats;
  j["levelSingleHint"] = levelSingleHint;
  j["effectUnlock"] = effectUnlock;
  j["chapterUnlock"] = chapterUnlock;
  j["totalStarChapter"] = totalStarChapter;
  j["achievementLevels"] = achievementLevels;
  j["hintUseLevel"] = hintUseLevel;
  j["levelFinish"] = levelFinish;
  j["pet"] = pet;
  j["character"] = character;
  j["dailyGift"] = dailyGift;
  j["item"] = item;
  j["itemGroup"] = itemGroup;
  j["hintUse"] = hintUse;
  return j;
}

namespace {
// The conversion throws before out is assigned, so a failed read leaves no partial value: [1, "x"]
// for a vector of int drops the whole list, the 1 included.
template <typename T>
void Take(const nlohmann::json& j, const char* key, T& out) {
  if (!j.contains(key)) return;
  try {
    out = j.at(key).get<T>();
  } catch (const std::exception&) {
    // A member of the wrong kind keeps its default.
  }
}
}  // namespace

bool SaveData::FromJson(const std::string& text, SaveData& out) {
  // The false argument turns parse exceptions off; malformed text comes back as a discarded value,
  // which the next line tests.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  SaveData d;
  if (j.contains("date") && j["date"].is_string()) d.date = j["date"].get<std::string>();
  if (j.contains("userID") && j["userID"].is_string()) d.userID = j["userID"].get<std::string>();
  Take(j, "totalLevel", d.totalLevel);
  Take(j, "totalStarNormal", d.totalStarNormal);
  if (j.contains("dataArray") && j["dataArray"].is_array())
    for (auto& v : j["dataArray"]) d.dataArray.push_back(v);
  Take(j, "totalStar", d.totalStar);
  Take(j, "levelStats", d.levelStats);
  Take(j, "levelSingleHint", d.levelSingleHint);
  Take(j, "effectUnlock", d.effectUnlock);
  Take(j, "chapterUnlock", d.chapterUnlock);
  Take(j, "totalStarChapter", d.totalStarChapter);
  Take(j, "achievementLevels", d.achievementLevels);
  Take(j, "hintUseLevel", d.hintUseLevel);
  Take(j, "levelFinish", d.levelFinish);
  Take(j, "pet", d.pet);
  Take(j, "character", d.character);
  Take(j, "dailyGift", d.dailyGift);
  Take(j, "item", d.item);
  Take(j, "itemGroup", d.itemGroup);
  Take(j, "hintUse", d.hintUse);
  out = std::move(d);
  return true;
}

}  // namespace game
