/*
 * Gives each parameterised test a running server, a database behind it and an HTTP client, then
 * offers helpers that build the requests and unpack the answers. SetUp calls Launch, and a test
 * may call Launch again to start over with other server arguments on a fresh database. A usual
 * path is Register, which yields a Device with its token, followed by calls that pass that Device
 * on. Helpers that parse a body record a test failure on a wrong status and return an empty value
 * instead of throwing.
 */
#pragma once
// One slate-fable-server on loopback per test, on the back end the test is instantiated with,
// spoken to over HTTP as the game and a stranger would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "../helpers/server_process.hpp"
#include "game/services/cloud/server.hpp"

namespace sftest {

using nlohmann::json;

inline constexpr const char* kGame = "org.slatefable.game";

struct Device {
  std::string id, secret, token;
};

}  // namespace sftest

// Every server test runs once on each back end: "sqlite" and "postgresql" (the latter on
// the cluster the test script starts; skipped when none runs).
struct ServerTest : ::testing::TestWithParam<std::string> {
  using Device = sftest::Device;
  using json = nlohmann::json;
  static constexpr const char* kGame = sftest::kGame;
  // Members are destroyed in reverse order: the client, then the server, then the database it was
  // using.
  std::unique_ptr<sftest::PostgresDatabase> pg;
  std::unique_ptr<sftest::ServerProcess> server;
  std::unique_ptr<httplib::Client> http;

  void Launch(std::vector<std::string> extra = {}) {
    // The old server stops first, so that its PostgreSQL database is no longer in use when
    // pg.reset() drops it.
    server.reset();
    // Left empty for "sqlite", which makes ServerProcess use server.db in its own folder.
    std::string db;
    if (GetParam() == "postgresql") {
      pg.reset();
      pg = std::make_unique<sftest::PostgresDatabase>();
      ASSERT_TRUE(pg->ok()) << "cannot make a database on " << sftest::PostgresBase();
      db = pg->url();
    }
    server = std::make_unique<sftest::ServerProcess>(std::move(extra), db);
    ASSERT_TRUE(server->running());
    http = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    http->set_read_timeout(4, 0);
  }
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so Launch is not reached and the pointers stay null.
    if (GetParam() == "postgresql" && sftest::PostgresBase().empty()) GTEST_SKIP() << "no PostgreSQL cluster (SF_TEST_POSTGRES)";
    Launch();
  }

  httplib::Result Post(const std::string& path, const std::string& body, const std::string& token = "") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return http->Post(path.c_str(), h, body, "application/json");
  }
  // Registers the id, then trades the secret for a token. On a failure the fields not yet obtained
  // stay empty, so a later request with this Device carries no usable token.
  Device Register(const std::string& id) {
    Device d{id, "", ""};
    auto r = Post("/v1/devices", json{{"device_id", id}}.dump());
    EXPECT_TRUE(r && r->status == 201);
    if (!r || r->status != 201) return d;
    d.secret = json::parse(r->body)["secret"];
    auto t = Post("/v1/auth/token", json{{"device_id", id}, {"secret", d.secret}}.dump());
    EXPECT_TRUE(t && t->status == 200);
    if (t && t->status == 200) d.token = json::parse(t->body)["token"];
    return d;
  }
  int Track(const Device& d, int levelId, bool passed, const std::string& userId = "") {
    auto r = Post("/api/tracking", game::Server::TrackingBody(userId.empty() ? d.id : userId, kGame, levelId, passed), d.token);
    // 0 stands for no HTTP answer at all, such as a refused connection or a timeout.
    return r ? r->status : 0;
  }
  httplib::Result Get(const std::string& path, const std::string& token = "") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return http->Get(path.c_str(), h);
  }
  static std::string SavePath(const std::string& user) { return "/datas/user/" + user + "/game/" + kGame; }
  // Uploads `record` for `user` with the revision last seen (none: no If-Match header).
  httplib::Result Upload(const Device& d, const std::string& user, const json& record, std::optional<int64_t> seen) {
    httplib::Headers h{{"Authorization", "Bearer " + d.token}};
    if (seen) {
      // An entity tag is quoted in HTTP: revision 3 is sent as "3" with its quotes.
      std::string tag = "\"";
      tag += std::to_string(*seen);
      tag += '"';
      h.emplace("If-Match", tag);
    }
    // The record is JSON text inside a JSON string, so a reader has to parse twice.
    const std::string body = json{{"game_id", kGame}, {"user_id", user}, {"data", record.dump()}}.dump();
    return http->Post("/datas", h, body, "application/json");
  }
  json Me(const Device& d) {
    auto r = Get("/v1/me", d.token);
    EXPECT_TRUE(r && r->status == 200);
    return r && r->status == 200 ? json::parse(r->body) : json();
  }
  json Counts(int levelId) {
    auto r = http->Get(("/api/tracking/game/" + std::string(kGame) + "/level/" + std::to_string(levelId)).c_str());
    EXPECT_TRUE(r && r->status == 200);
    return r && r->status == 200 ? json::parse(r->body) : json();
  }
};


