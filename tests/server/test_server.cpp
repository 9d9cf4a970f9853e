// The reference server on loopback, spoken to over HTTP as the game and a stranger would.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "game/services/cloud/server.hpp"
#include "server_fixture.hpp"
#include "store.hpp"

using nlohmann::json;

namespace {
constexpr const char* kGame = sftest::kGame;
}  // namespace

// The ServerTest cases in test_cloud_server.cpp have no instantiation of their own and rely on
// this one. The lambda makes the back end's name the end of each test name.
INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

namespace {

TEST_P(ServerTest, MetaAnswersProtocolOneAndEveryAnswerCarriesTheHeader) {
  auto r = http->Get("/v1/meta");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body)["protocols"], json::array({1}));
  EXPECT_EQ(r->get_header_value("SF-Protocol"), "1");
  // The request above sent no SF-Protocol header and was accepted, so the header is optional, but
  // a version other than the supported one is refused.
  auto other = http->Get("/v1/meta", httplib::Headers{{"SF-Protocol", "2"}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 400) << "a protocol the server does not speak";
  auto missing = http->Get("/v1/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // Error answers carry the header as well, even for a path that does not exist.
  EXPECT_EQ(missing->get_header_value("SF-Protocol"), "1");
}

TEST_P(ServerTest, TrackingNeedsTheTokenOfTheReportingDevice) {
  Device a = Register("device-a"), b = Register("device-b");
  ASSERT_FALSE(a.token.empty());
  EXPECT_EQ(Track(Device{a.id, "", ""}, 1, false), 401) << "no token";
  EXPECT_EQ(Track(Device{a.id, "", "0123456789abcdef"}, 1, false), 401) << "a made-up token";
  // The fourth argument is the device named in the report. A valid token for another device gives
  // 403, while a missing or unknown token gives 401.
  EXPECT_EQ(Track(a, 1, false, b.id), 403) << "a's token reporting for b";
  EXPECT_EQ(Track(a, 1, false), 200);
  // Registration is once per id, and the secret is checked.
  auto again = Post("/v1/devices", json{{"device_id", "device-a"}}.dump());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 409);
  // b's secret is a real one, so the 401 shows that the secret is checked against the device it
  // was issued to.
  auto wrong = Post("/v1/auth/token", json{{"device_id", "device-a"}, {"secret", b.secret}}.dump());
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
}

// Reports count once per device, level and type. Three opens from a and one from b make 2, and two
// passes from b make 1.
TEST_P(ServerTest, ARepeatedReportIsCountedOnce) {
  Device a = Register("device-a"), b = Register("device-b");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Track(a, 90004, false), 200);
  EXPECT_EQ(Track(b, 90004, false), 200);
  EXPECT_EQ(Track(b, 90004, true), 200);
  EXPECT_EQ(Track(b, 90004, true), 200);
  json c = Counts(90004);
  EXPECT_EQ(c["message"], "Tracking game level pass/open!");
  EXPECT_EQ(c["open"], 2);
  EXPECT_EQ(c["pass"], 1);
  EXPECT_EQ(Counts(4)["open"], 0) << "challenge level 4 is another level";
}

// Each bad input is sent with a's valid token, so the refusals are about the input. Levels 0 and
// 11 lie just outside the low range, and 90403 is one past the last normal level.
TEST_P(ServerTest, InputOutsideItsBoundsIsRefused) {
  sftest::Device a = Register("device-a");
  struct Case {
    const char* what;
    std::string path, body;
    int status;
  } cases[] = {
      {"level 0", "/api/tracking", game::Server::TrackingBody("device-a", kGame, 0, false), 400},
      {"level 11", "/api/tracking", game::Server::TrackingBody("device-a", kGame, 11, false), 400},
      {"level 90403", "/api/tracking", game::Server::TrackingBody("device-a", kGame, 90403, false), 400},
      {"a game id with a slash", "/api/tracking", game::Server::TrackingBody("device-a", "a/b", 1, false), 400},
      {"an unknown type", "/api/tracking", R"({"user_id":"device-a","game_id":"g","level":1,"type":"won"})", 400},
      {"not JSON", "/api/tracking", "{\"user_id\":", 400},
      {"too deep", "/api/tracking", std::string(50, '[') + std::string(50, ']'), 400},
      {"a device id of 65 letters", "/v1/devices", json{{"device_id", std::string(65, 'a')}}.dump(), 400},
      {"a device id of dots", "/v1/devices", json{{"device_id", ".."}}.dump(), 400},
      {"a body over 256 KiB", "/api/tracking", std::string(256 * 1024 + 1, ' '), 413},
  };
  for (const Case& k : cases) {
    auto r = Post(k.path, k.body, a.token);
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what;
  }
  // Level numbers in a path are checked as text too: "1x" is not cut down to 1, and a long
  // zero-padded 1 is refused although its value is in range. "%2e%2e" is ".." in percent-encoding
  // and is refused as a game id.
  for (const char* path : {"/api/tracking/game/g/level/90403", "/api/tracking/game/g/level/-1", "/api/tracking/game/g/level/1x",
                           "/api/tracking/game/%2e%2e/level/1", "/api/tracking/game/g/level/00000000000000000001"}) {
    auto r = http->Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 400) << path;
  }
  EXPECT_EQ(Counts(90402)["open"], 0) << "the last normal level is in range";
}

TEST_P(ServerTest, ACallerOverTheRateLimitIsAnswered429) {
  // Starts the server with a tight limit, where five calls may come at once and one more is
  // allowed each second.
  Launch({"--rate-limit", "1", "--rate-burst", "5"});
  int ok = 0, limited = 0;
  for (int i = 0; i < 12; ++i) {
    auto r = http->Get("/v1/meta");
    ASSERT_TRUE(r);
    (r->status == 429 ? limited : ok) += 1;
  }
  // Twelve quick calls should see about five accepted. The bound of 7 leaves room for two more
  // allowed during a slow run, and the other 12 - 7 = 5 must be refused.
  EXPECT_LE(ok, 7);
  EXPECT_GE(limited, 5);
}

TEST_P(ServerTest, ConfigSetReachesTheSettingsAnswerUnderItsRemoteName) {
  EXPECT_EQ(server->ConfigSet("HardestLevelUnlock", "30"), 0) << "the stored name is accepted";
  EXPECT_EQ(server->ConfigSet("PinNumber", "0"), 0);
  EXPECT_NE(server->ConfigSet("NoSuchSetting", "1"), 0);
  auto r = http->Get("/v1/config");
  ASSERT_TRUE(r);
  json s = json::parse(r->body)["settings"];
  // The comparison is exact, so the refused NoSuchSetting must not show up. HardestLevelUnlock
  // comes back as ChallengeLevelUnlock, and values stay text.
  EXPECT_EQ(s, json({{"ChallengeLevelUnlock", "30"}, {"PinNumber", "0"}}));
}

// Works on a SQLite file directly, without a server, and so is not run per back end.
TEST(ServerStore, MigratesOnceKeepsItsDataAndRefusesANewerSchema) {
  const auto dir = sftest::FreshFolder("store");
  const std::string file = (dir / "s.db").string();
  {
    auto s = sfs::OpenSqliteStore(file);
    EXPECT_EQ(s->SchemaVersion(), sfs::LatestSchemaVersion());
    EXPECT_TRUE(s->Track(kGame, 3, "d", "pass", 1));
    // Track returns true only when the report is new. The last argument differs here, and it is
    // still a repeat.
    EXPECT_FALSE(s->Track(kGame, 3, "d", "pass", 2));
  }
  {
    // The first store was closed at the end of its block, so the pass found here was read back
    // from the file.
    auto s = sfs::OpenSqliteStore(file);
    EXPECT_EQ(s->SchemaVersion(), sfs::LatestSchemaVersion());
    EXPECT_EQ(s->LevelCounts(kGame, 3).pass, 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // A row one above the newest known version makes the file look as if a later server had upgraded
  // it.
  const std::string newer = "INSERT INTO schema_version(version) VALUES(" + std::to_string(sfs::LatestSchemaVersion() + 1) + ")";
  EXPECT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // The raw connection is closed first, so that the exception below comes from the version and not
  // from a second open handle.
  sqlite3_close(db);
  EXPECT_THROW(sfs::OpenSqliteStore(file), std::runtime_error) << "a database of a newer server is left alone";
  std::filesystem::remove_all(dir);
}

}  // namespace
