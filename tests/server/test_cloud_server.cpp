// Accounts, link codes and saves on the reference server, on both back ends.
#include <gtest/gtest.h>

#include "api.hpp"
#include "server_fixture.hpp"
#include "store.hpp"

using nlohmann::json;

namespace {

// Only totalLevel differs from one record to the next, so reading that number back tells which
// upload the server kept.
json Record(int level) { return json{{"date", "1/2/27"}, {"userID", "x"}, {"totalLevel", level}, {"dataArray", json::array({0, 5})}}; }

}  // namespace

// Device a's upload comes first because the table needs one account with a save and one without.
// Device b gets 403 for both "device-a" and "nobody", so the status does not tell a stranger which
// accounts have saves. Only b's own empty slot is answered 404.
TEST_P(ServerTest, NoTokenIs401AndAnotherAccountIs403WhetherOrNotItsSaveExists) {
  Device a = Register("device-a"), b = Register("device-b");
  ASSERT_EQ(Upload(a, "device-a", Record(7), 0)->status, 200);
  struct Case {
    const char* what;
    std::function<httplib::Result()> call;
    // Each call is a lambda run later by the loop, in table order. It captures the devices by
    // reference, so a and b have to stay alive until the loop ends.
    int status;
  } cases[] = {
      {"look-up without a token", [&] { return Get(SavePath("device-a")); }, 401},
      {"upload without a token", [&] { return Upload(Device{"device-a", "", ""}, "device-a", Record(1), 1); }, 401},
      {"who am I without a token", [&] { return Get("/v1/me"); }, 401},
      {"a link code without a token", [&] { return Post("/v1/link/code", "{}"); }, 401},
      {"b reads a's save", [&] { return Get(SavePath("device-a"), b.token); }, 403},
      {"b reads an account with no save", [&] { return Get(SavePath("nobody"), b.token); }, 403},
      {"b overwrites a's save", [&] { return Upload(b, "device-a", Record(0), 1); }, 403},
      {"b writes to an account with no save", [&] { return Upload(b, "nobody", Record(0), 0); }, 403},
      {"b's own save, none yet", [&] { return Get(SavePath("device-b"), b.token); }, 404},
      {"a path segment out of bounds", [&] { return Get("/datas/user/" + std::string(65, 'a') + "/game/g", b.token); }, 400},
      {"an upload over the cap", [&] { return Post("/datas", std::string(256 * 1024 + 1, ' '), b.token); }, 413},
      {"an upload whose data is not a record", [&] {
         // The token, the user_id and the If-Match of 0 all fit b, which has no save yet, so 401,
         // 403 and 409 are ruled out. "[1,2]" is valid JSON but an array, so the 400 is about its
         // shape and not its syntax.
         return http->Post("/datas", httplib::Headers{{"Authorization", "Bearer " + b.token}, {"If-Match", "0"}},
                           json{{"game_id", kGame}, {"user_id", "device-b"}, {"data", "[1,2]"}}.dump(), "application/json");
       }, 400},
  };
  for (const Case& k : cases) {
    auto r = k.call();
    // A Result is empty when no answer came back, and the next line dereferences it, so this has
    // to stop the test first.
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what << ": " << r->body;
  }
  // The refused uploads carried levels 0 and 1, so finding level 7 here shows that none of them
  // was written.
  auto mine = Get(SavePath("device-a"), a.token);
  ASSERT_TRUE(mine);
  ASSERT_EQ(mine->status, 200);
  json d = json::parse(mine->body);
  EXPECT_FALSE(d.contains("message")) << "a look-up answer is read as data, not as a message";
  // The record is JSON inside a JSON string: the outer "data" is the save document, and the inner
  // one is text that needs a second parse.
  EXPECT_EQ(json::parse(d["data"]["data"].get<std::string>())["totalLevel"], 7);
  EXPECT_EQ(Me(a), json({{"id", "device-a"}, {"name", "Player device-a"}}));
}

// The last argument of Upload is the revision the caller last saw, 0 for none. An accepted upload
// adds one, so the first one here turns 0 into 1.
TEST_P(ServerTest, AStaleUploadIs409AndTheNewerRevisionIsKept) {
  Device a = Register("device-a");
  auto first = Upload(a, "device-a", Record(3), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(json::parse(first->body), json({{"message", "Save data successfully!"}, {"revision", 1}}));
  struct Case {
    const char* what;
    // An empty optional is the case with no If-Match, answered 428. It is not the same as 0, which
    // claims that no save was seen and conflicts with revision 1.
    std::optional<int64_t> seen;
    int status;
  } cases[] = {{"a second device that saw nothing", 0, 409}, {"a revision from the future", 5, 409}, {"no If-Match at all", std::nullopt, 428}};
  for (const Case& k : cases) {
    auto r = Upload(a, "device-a", Record(0), k.seen);
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what;
    if (k.status == 409) {
      EXPECT_EQ(json::parse(r->body)["revision"], 1) << "the answer names the revision to look at";
    }
  }
  auto kept = json::parse(Get(SavePath("device-a"), a.token)->body)["data"];
  EXPECT_EQ(kept["__v"], 1);
  EXPECT_EQ(json::parse(kept["data"].get<std::string>())["totalLevel"], 3) << "the stale uploads changed nothing";
  // Writing on from the revision seen keeps the last ten.
  for (int seen = 1; seen <= 11; ++seen) ASSERT_EQ(Upload(a, "device-a", Record(seen), seen)->status, 200);
  // The stored revisions are read through a second store opened on the running server's own
  // database.
  auto store = sfs::OpenStore(GetParam() == "postgresql" ? pg->url() : server->db().string());
  std::vector<int64_t> want;
  // The loop above quotes 1 to 11 and so creates revisions 2 to 12. With ten kept, the oldest left
  // is 12 - 10 + 1 = 3, and revisions 1 and 2 are gone.
  for (int64_t r = 3; r <= 12; ++r) want.push_back(r);
  EXPECT_EQ(store->SaveRevisions("device-a", kGame), want);
}

TEST_P(ServerTest, ALinkedDeviceReadsTheAccountsSave) {
  Device a = Register("device-a"), b = Register("device-b"), c = Register("device-c");
  ASSERT_EQ(Upload(a, "device-a", Record(9), 0)->status, 200);
  auto made = Post("/v1/link/code", "{}", a.token);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->status, 201);
  const std::string code = json::parse(made->body)["code"];
  EXPECT_EQ(code.size(), 8u);
  auto lower = code;
  // std::tolower is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the cast to unsigned char first.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(Post("/v1/link", json{{"code", lower}}.dump(), b.token)->status, 200) << "typed in lower case";
  // b still uses the token it got before linking, and that token now answers for a's account.
  EXPECT_EQ(Me(b)["id"], "device-a");
  auto seen = Get(SavePath("device-a"), b.token);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->status, 200);
  EXPECT_EQ(Get(SavePath("device-b"), b.token)->status, 403) << "b's old account is no longer b's";
  // b used the lower-case spelling and c tries the original one, so the 409 also shows that both
  // spellings are one code.
  EXPECT_EQ(Post("/v1/link", json{{"code", code}}.dump(), c.token)->status, 409) << "a code is used once";
  EXPECT_EQ(Get(SavePath("device-a"), c.token)->status, 403);
  // The revision belongs to the account and not to the device: b quotes 1, which a's upload
  // created.
  EXPECT_EQ(Upload(b, "device-a", Record(10), 1)->status, 200) << "b writes on from the revision it saw";
}

namespace {

// The handler over a store of the test's back end, with a clock the test moves.
struct CloudApi : ::testing::TestWithParam<std::string> {
  // Null on SQLite. It is declared before the store and the handler, so it is destroyed after
  // them.
  std::unique_ptr<sftest::PostgresDatabase> pg;
  // Stays empty on PostgreSQL, which is how TearDown knows there is no folder to remove.
  std::filesystem::path dir;
  std::unique_ptr<sfs::SaveStore> store;
  std::unique_ptr<sfs::Api> api;
  // In seconds. The handler reads it through a lambda, so adding to it moves the server's time
  // without waiting.
  int64_t now = 1'800'000'000;

  // A skip or a failed assertion here leaves the handler null. GoogleTest then does not run the
  // test body but still calls TearDown, where resetting a null pointer does nothing.
  void SetUp() override {
    if (GetParam() == "postgresql") {
      if (sftest::PostgresBase().empty()) GTEST_SKIP() << "no PostgreSQL cluster (SF_TEST_POSTGRES)";
      pg = std::make_unique<sftest::PostgresDatabase>();
      ASSERT_TRUE(pg->ok());
      store = sfs::OpenStore(pg->url());
    } else {
      dir = sftest::FreshFolder("cloud-api");
      store = sfs::OpenStore("sqlite:" + (dir / "s.db").string());
    }
    sfs::ApiOptions o;
    // Both general rates are 0, so the 429 in the link test comes from the limit on link tries
    // alone.
    o.ratePerSecond = 0;
    o.authPerSecond = 0;
    o.now = [this] { return now; };
    api = std::make_unique<sfs::Api>(*store, o);
  }
  void TearDown() override {
    // The handler was built over the store, so it goes first, and the folder is removed only after
    // the database in it has been let go.
    api.reset();
    store.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // Registers the device, then trades its secret for a token. Use each device name once per test,
  // since a second registration is refused.
  std::string Token(const std::string& device) {
    auto reg = api->Handle({"POST", "/v1/devices", json{{"device_id", device}}.dump(), "", "", "t"});
    auto secret = json::parse(reg.body)["secret"].get<std::string>();
    auto tok = api->Handle({"POST", "/v1/auth/token", json{{"device_id", device}, {"secret", secret}}.dump(), "", "", "t"});
    return json::parse(tok.body)["token"].get<std::string>();
  }
  sfs::Reply Call(const std::string& method, const std::string& path, const std::string& body, const std::string& token) {
    return api->Handle({method, path, body, "Bearer " + token, "", "t"});
  }
};

INSTANTIATE_TEST_SUITE_P(Backends, CloudApi, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

TEST_P(CloudApi, LinkCodesAreSingleUseShortLivedAndRateLimited) {
  // Tokens outlive the test's clock moves.
  const std::string a = Token("device-a"), b = Token("device-b"), c = Token("device-c"), d = Token("device-d");
  // Asking for another code does not cancel the earlier one: fresh is still accepted after stale
  // has been issued.
  auto code = [&] { return json::parse(Call("POST", "/v1/link/code", "{}", a).body)["code"].get<std::string>(); };
  auto link = [&](const std::string& token, const std::string& text) {
    return Call("POST", "/v1/link", json{{"code", text}}.dump(), token).status;
  };
  const std::string fresh = code();
  const std::string stale = code();
  struct Case {
    const char* what;
    std::string token, code;
    // The advance is added before the call and stays in force for later rows. 601 is one second
    // past the ten minutes.
    int advance, status;
  } cases[] = {
      {"a wrong code", b, "ABCDEFGH", 0, 404},
      {"a code of another shape", b, "abc", 0, 404},
      {"the right code", b, fresh, 0, 200},
      {"the same code again", c, fresh, 0, 409},
      {"a code past its ten minutes", c, stale, 601, 410},
  };
  for (const Case& k : cases) {
    now += k.advance;
    EXPECT_EQ(link(k.token, k.code), k.status) << k.what;
  }
  // Five tries a minute: the sixth is refused even with a good code, and a minute later it goes.
  const std::string good = code();
  // Wrong codes use up tries. d has made none so far, because the table spent only those of b and
  // c.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(link(d, "ZZZZZZZZ"), 404) << "try " << i;
  EXPECT_EQ(link(d, good), 429);
  now += 61;
  EXPECT_EQ(link(d, good), 200);
  // Asking the store shows where each device ended up: d moved to a's account, while c, refused
  // twice, kept its own.
  EXPECT_EQ(store->AccountOf("device-d"), "device-a");
  EXPECT_EQ(store->AccountOf("device-c"), "device-c");
}

}  // namespace
