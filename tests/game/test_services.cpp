// Reading the save server's answers, copying remote settings into the store, and the
// analytics events as they are named and written.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/kv_store.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "engine/platform/device.hpp"
#include "game/services/cloud/game_data.hpp"
#include "game/services/device/vibration.hpp"
#include "game/services/cloud/level_counts.hpp"
#include "game/services/cloud/server.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/services/remote/remote_settings.hpp"
#include "../helpers/server_process.hpp"

using namespace game;
using eng::net::Answer;
using nlohmann::json;

namespace {

// An answer that did arrive: the failure field keeps its default, and the status decides how the
// body is read.
Answer Status(int status, std::string body) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}
// The opposite case: no usable answer came back, so the body stays empty and only the failure kind
// is set.
Answer Failed(Answer::Failure f) {
  Answer a;
  a.failure = f;
  return a;
}

TEST(GameData, EveryAnswerIsReadByTheTable) {
  struct Case {
    const char* what;
    Answer answer;
    // Tells ReadAnswer whether level counts were asked for. The same counts message gives code 1
    // with this set and -1 without it.
    bool tracking;
    // No value and an empty text differ: a 404 has no data at all, while a 200 whose payload is
    // missing or a number has empty data. An object payload is written out again compactly with
    // sorted keys, so b before a comes back as a before b.
    std::optional<std::string> data, message;
    // 1 means the answer was understood, even if it holds no save or no usable counts; -1 covers
    // other messages, unreadable bodies, server errors and failed calls.
    int code;
    std::string counts;  // what a level list is given
  } cases[] = {
      {"counts", Status(200, R"({"message":"Tracking game level pass/open!","pass":3,"open":10})"), true, "3/10", "Tracking game level pass/open!", 1, "3/10"},
      {"counts with no numbers", Status(200, R"({"message":"Tracking game level pass/open!","pass":"x"})"), true, "", "Tracking game level pass/open!", 1, ""},
      {"negative counts", Status(200, R"({"message":"Tracking game level pass/open!","pass":-1,"open":2})"), true, "", "Tracking game level pass/open!", 1, ""},
      {"the counts message outside tracking", Status(200, R"({"message":"Tracking game level pass/open!","pass":1,"open":1})"), false, std::nullopt, "Tracking game level pass/open!", -1, "0/0"},
      {"another message", Status(200, R"({"message":"Save failed"})"), true, std::nullopt, "Save failed", -1, "0/0"},
      {"a text payload", Status(200, R"({"data":"abc"})"), false, "abc", "OK", 1, "abc"},
      {"an object payload", Status(200, R"({"data":{"b":1, "a":[2]}})"), false, R"({"a":[2],"b":1})", "OK", 1, R"({"a":[2],"b":1})"},
      {"a number payload", Status(200, R"({"data":5})"), false, "", "OK", 1, ""},
      {"no payload", Status(200, R"({})"), false, "", "OK", 1, ""},
      {"no save", Status(404, "Not Found"), true, std::nullopt, "NO SAVE", 1, ""},
      {"a 200 that is not JSON", Status(200, "<html>busy</html>"), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"a 200 that is a list", Status(200, "[1,2]"), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"a 200 too deep to read", Status(200, std::string(100, '[') + std::string(100, ']')), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"a server error", Status(500, R"({"message":"server error"})"), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"a time-out", Failed(Answer::Failure::TimedOut), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"a truncated answer", Failed(Answer::Failure::Network), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"an oversized answer", Failed(Answer::Failure::TooLarge), true, std::nullopt, std::nullopt, -1, "0/0"},
      {"offline", Failed(Answer::Failure::Offline), true, std::nullopt, std::nullopt, -1, "0/0"},
  };
  for (const Case& k : cases) {
    GameData d = ReadAnswer(k.answer, k.tracking);
    EXPECT_EQ(d.data, k.data) << k.what;
    EXPECT_EQ(d.message, k.message) << k.what;
    EXPECT_EQ(d.code, k.code) << k.what;
    // The raw body is kept even when it could not be read as JSON.
    EXPECT_EQ(d.result, k.answer.body) << k.what;
    // In this table, a code of -1 gives "0/0", while code 1 gives the data, or an empty text if
    // there is none. A level list can so tell a failed request from one without counts.
    EXPECT_EQ(CountsText(d), k.counts) << k.what;
  }
}

TEST(GameData, TheTrackingBodyAndTheLevelIds) {
  // Compared character for character, so the uneven spaces in the body are part of what is
  // checked.
  EXPECT_EQ(Server::TrackingBody("dev", "org.slatefable.game", 90004, true),
            R"({"user_id":"dev" ,"game_id": "org.slatefable.game", "level": 90004,"type": "pass"})");
  EXPECT_EQ(json::parse(Server::TrackingBody("d", "g", 4, false))["type"], "open");
  EXPECT_EQ(LevelCounts::LevelId(4, GameMode::Challenge), 4);
  // Special levels are moved up by 90000 so that they do not share an id with the same number in
  // Challenge: 4 becomes 90004. Normal level 402 gets the same shift.
  EXPECT_EQ(LevelCounts::LevelId(4, GameMode::Special), 90004);
  EXPECT_EQ(LevelCounts::LevelId(402, GameMode::Normal), 90402);
  // The cache key uses the plain level number, not the shifted id, and tells modes apart by the
  // enum's number, which is 2 for Special.
  EXPECT_EQ(LevelCounts::CacheKey(5, GameMode::Special), "UserPass5_2");
}

// Apply takes the store as an argument, so this fixture has no need to install it with SetPrefs.
struct Remote : ::testing::Test {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
};

TEST_F(Remote, EachRowFollowsItsRuleAndABadValueSkipsOnlyItsRow) {
  // Values already there before the fetch show which rows overwrite and which leave the old value:
  // PinNumber changes from 1 to 0, the other two stay.
  store.SetInt("Ad_Open_Game", 1);
  store.SetString("AdSetting_play", "3,4");
  store.SetInt("PinNumber", 1);
  // Several names differ from the keys they are stored under: ChallengeLevelUnlock fills
  // HardestLevelUnlock, and AdSetting_time_reward2 fills AdSetting_time_reward.
  const json fetched{
      {"AdSetting_time_reward2", "30"},
      {"AdSetting_play2", ""},                     // empty: not written
      {"version", "1.2"},
      {"Ad_Quillfern_Level_Show", "7x"},           // not a number: skipped
      {"free_user_setting_level_check", ""},       // empty: written empty
      {"free_user_setting_option", ""},            // empty: its fallback
      {"checkadenable", ""},                       // empty: 1
      {"ChallengeLevelUnlock", "30"},
      {"PinNumber", "0"},
      {"Ad_Open_Game", ""},                        // empty is not a number: skipped
      {"ActiveSpecialLevel2", 0},                  // not a text: skipped
  };
  auto o = RemoteSettings::Apply(fetched, store);
  EXPECT_EQ(store.GetInt("AdSetting_time_reward", -1), 30);
  EXPECT_EQ(store.GetString("AdSetting_play"), "3,4");
  EXPECT_EQ(store.GetString("Version"), "1.2");
  EXPECT_FALSE(store.HasKey("Ad_Quillfern_Level_Show"));
  EXPECT_TRUE(store.HasKey("free_user_setting_level_check"));
  // The default "x" would come back if the key were missing, so an empty result proves that an
  // empty text was stored.
  EXPECT_EQ(store.GetString("free_user_setting_level_check", "x"), "");
  EXPECT_EQ(store.GetString("free_user_setting_option"), "50,50");
  EXPECT_EQ(store.GetInt("CheckAdEnable", -1), 1);
  EXPECT_EQ(store.GetInt("HardestLevelUnlock", -1), 30) << "rows after a bad value still apply";
  EXPECT_EQ(store.GetInt("PinNumber", -1), 0);
  EXPECT_EQ(store.GetInt("Ad_Open_Game", -1), 1) << "the earlier value stays";
  EXPECT_FALSE(store.HasKey("ActiveSpecialLevel"));
  // This order is neither that of the list above nor alphabetical, so Apply walks its own table of
  // rows and looks each one up in the fetched object.
  EXPECT_EQ(o.skipped, (std::vector<std::string>{"Ad_Quillfern_Level_Show", "ActiveSpecialLevel2", "Ad_Open_Game"}));
  EXPECT_FALSE(store.HasKey("blacklist_ads_level")) << "a key the server did not send is left alone";
}

TEST_F(Remote, NumbersAndVersionsAtTheirLimits) {
  struct Case {
    const char* value;
    bool storedAsNumber;
  } numbers[] = {{"45", true}, {"-3", true}, {"2147483647", true}, {"2147483648", false}, {" 1", false}, {"1.5", false}, {"+1", false}};
  // The whole text must be a decimal number that fits in 32 signed bits: 2147483647 is stored and
  // 2147483648 is not. A leading space, a plus sign or a fraction is also refused.
  for (const Case& k : numbers) {
    // A new store for each value, or the key written by an earlier case would make a refused one
    // look stored.
    store = eng::KeyValueStore::InMemory();
    RemoteSettings::Apply(json{{"ChallengeLevelUnlock", k.value}}, store);
    EXPECT_EQ(store.HasKey("HardestLevelUnlock"), k.storedAsNumber) << k.value;
  }
  // A version has two to four parts split by dots, each made of digits; an empty part or a letter
  // fails it.
  for (auto [v, ok] : std::vector<std::pair<const char*, bool>>{{"1.0", true}, {"1.0.0.7", true}, {"1", false}, {"1.0.0.0.1", false}, {"1..0", false}, {"1.a", false}}) {
    EXPECT_EQ(IsVersionText(v), ok) << v;
  }
}

// AnalyticsManager keeps its state in statics, so it is reset on both sides of a test. TearDown
// detaches the output file before the folder is deleted and drops the store pointer before the
// store is destroyed.
struct Analytics : ::testing::Test {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  std::filesystem::path dir = sftest::FreshFolder("events");
  void SetUp() override {
    SetPrefs(&store);
    AnalyticsManager::Reset();
    AnalyticsManager::SetOutput(dir / "events.jsonl");
  }
  void TearDown() override {
    AnalyticsManager::SetOutput({});
    AnalyticsManager::Reset();
    SetPrefs(nullptr);
    std::filesystem::remove_all(dir);
  }
  // Reads the file while the manager still has it as its output, so an event must be on disk by
  // the time its log call returns. A line that is not valid JSON throws and fails the test.
  std::vector<json> Lines() {
    std::ifstream in(dir / "events.jsonl");
    std::vector<json> out;
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
};

TEST_F(Analytics, LevelStartNamesAndTheSpecialRound) {
  // With the current level at 402, Normal levels up to and including 402 count as replays, so both
  // 100 and 402 get the replay name.
  PrefInfo1::Get().SetCurrentLevel(402, GameMode::Normal);
  struct Case {
    int level;
    GameMode mode;
    int round;
    std::vector<std::string> names;
  } cases[] = {
      {100, GameMode::Normal, 0, {"level__replay_100"}},
      {402, GameMode::Normal, 0, {"level__replay_402"}},
      {5, GameMode::Coin, 0, {"level_Coin_005"}},
      {3, GameMode::Challenge, 0, {"level_Challenge_003"}},
      {12, GameMode::Special, 0, {"level_Special_012_0", "level_Special_012"}},
      {12, GameMode::Special, 2, {"level_Special_012_2", "level_Special_012"}},
  };
  for (const Case& k : cases) {
    AnalyticsManager::Reset();
    AnalyticsManager::LogLevel(k.level, k.mode, k.round);
    EXPECT_EQ(AnalyticsManager::events(), k.names) << k.level;
  }
  // Assigning into the same object keeps the address given to SetPrefs valid while dropping the
  // saved level. The current level is then 0, so level 7 is a first play.
  store = eng::KeyValueStore::InMemory();
  AnalyticsManager::Reset();
  AnalyticsManager::LogLevel(7, GameMode::Normal);
  EXPECT_EQ(AnalyticsManager::events(), std::vector<std::string>{"level_007"}) << "first play";
}

TEST_F(Analytics, EventsAreWrittenAsJsonLinesWithTheirParameters) {
  PrefInfo1::Get().SetCurrentLevel(9, GameMode::Normal);
  AnalyticsManager::LogEvent("premium_show");
  AnalyticsManager::LogEventAdCount("WATCHAD_POPUP_INTERCOUNT", 4);
  AnalyticsManager::LogEventPromote("promote");
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "premium_show");
  // An event without parameters still carries an empty object, so readers of the file can rely on
  // the field.
  EXPECT_EQ(lines[0]["params"], json::object());
  EXPECT_EQ(lines[1]["params"], json({{"ad_count", 4}}));
  // The logged level is one above the stored current level: 9 + 1 = 10.
  EXPECT_EQ(lines[2]["params"], json({{"Level", 10}}));
  EXPECT_EQ(AnalyticsManager::waitingUpload(), 0u) << "nothing is queued for upload without a server";
}

TEST(ThirdParty, EmptyKeysMeanNoCalls) {
  // The keys are statics that another test may have filled, so they are emptied before Start is
  // called.
  SocialManager::appId.clear();
  AttributionManager::key.clear();
  SocialManager::Start();
  AttributionManager::Start();
  EXPECT_FALSE(SocialManager::started());
  EXPECT_FALSE(AttributionManager::started());
  AttributionManager::key = "AbCdEfGhIjKlMnOpQrStUv";
  AttributionManager::Start();
  EXPECT_TRUE(AttributionManager::started());
  AttributionManager::key.clear();
  AttributionManager::Start();
}

}  // namespace

namespace {

TEST(DeviceServices, VibrationHonoursTheSwitchAndLinksMustBeHttps) {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  game::SetPrefs(&store);
  auto owned = std::make_unique<eng::DesktopDevice>(eng::DesktopDevice::Options{.openLinks = false});
  // Ownership moves to SetDevice below; this plain pointer is for the checks and must not be used
  // after SetDevice(nullptr).
  auto* device = owned.get();
  eng::SetDevice(std::move(owned));
  game::Vibrate();
  store.SetInt("Vibration", 0);
  game::Vibrate();
  store.SetInt("Vibration", 1);
  game::Vibrate();
  // Three calls, two vibrations: a missing key counts as on, 0 suppresses the second call, and 1
  // turns it on again.
  EXPECT_EQ(device->vibrations(), 2);
  for (auto [url, ok] : std::vector<std::pair<const char*, bool>>{
           {"https://store.example/app/org.slatefable.game", true}, {"http://store.example/", false},
           {"file:///etc/passwd", false}, {"https://a.example/ x", false}, {"javascript:alert(1)", false}}) {
    // With openLinks off, an accepted link still returns true, so the result tells whether the
    // address passed the check, not whether anything was opened. A space rejects even an https
    // address.
    EXPECT_EQ(device->OpenLink(url), ok) << url;
  }
  // The four refused links came later and must not replace the last accepted one.
  EXPECT_EQ(device->lastLink(), "https://store.example/app/org.slatefable.game");
  eng::SetDevice(nullptr);
  game::SetPrefs(nullptr);
}

TEST(DeviceServices, TheInstallIdIsKeptPrivatelyInItsFolderAndTheClockCanBeSet) {
  const auto dir = sftest::FreshFolder("device");
  const std::string id = eng::InstallId(dir);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(eng::InstallId(dir), id) << "the same folder, the same id";
  EXPECT_NE(eng::InstallId(sftest::FreshFolder("device2")), id);
  // The mask leaves out special bits such as set-user-id, so the comparison covers the plain
  // permissions: read and write for the owner, nothing for group or others.
  EXPECT_EQ(std::filesystem::status(dir / "install-id").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto start = *game::ParseDate("2024-05-01 12:00:00");
  eng::DesktopDevice clocked({.now = start});
  EXPECT_EQ(clocked.Now(), start) << "no runtime: the clock stands at its start";
  std::filesystem::remove_all(dir);
}

}  // namespace
