// The reference server under 64 clients on loopback (counts, tracking, and cloud-save uploads
// and look-ups on SQLite and on PostgreSQL: requests a second, median and p99 latency), and
// the game's frame with 20 requests in flight against none.
// Before timing, each benchmark checks that the answers it counts are the right ones.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "api.hpp"
#include "engine/net/http_client.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/cloud/server.hpp"
#include "game/services/cloud/cloud_record.hpp"
#include "store.hpp"

#include "../tests/helpers/postgres_db.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Also the size of the server's thread pool, so each client's open connection can have a worker of
// its own.
constexpr int kClients = 64;
constexpr const char* kGame = "org.slatefable.game";

// A complete server in this process: store, API, HTTP listener and its thread, with its files in a
// directory named after the process id. When PostgreSQL cannot be had, the constructor returns
// early, port stays 0 and ready() is false; callers must check that before using api or store,
// which may be null.
struct LoopbackServer {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sf-bench-" + std::to_string(::getpid()));
  std::unique_ptr<sftest::PostgresDatabase> pg;
  std::unique_ptr<sfs::SaveStore> store;
  std::unique_ptr<sfs::Api> api;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  explicit LoopbackServer(bool postgres = false) {
    std::filesystem::create_directories(dir);
    if (postgres) {
      if (sftest::PostgresBase().empty()) return;
      pg = std::make_unique<sftest::PostgresDatabase>();
      if (!pg->ok()) return;
      store = sfs::OpenStore(pg->url());
    } else {
      store = sfs::OpenSqliteStore((dir / "bench.db").string());
    }
    sfs::ApiOptions o;
    o.ratePerSecond = 0;  // every client is on 127.0.0.1
    o.authPerSecond = 0;
    api = std::make_unique<sfs::Api>(*store, o);
    // A worker stays with a keep-alive connection until it closes. Hammer holds all 64 open before
    // it starts the clock, so with fewer workers some clients would wait for others to let go.
    http.new_task_queue = [] { return new httplib::ThreadPool(kClients); };
    // Far above the 201 requests the busiest client makes on one connection (one to connect, 200
    // timed), so the server does not close it midway and no reconnect gets into the latencies.
    http.set_keep_alive_max_count(100000);
    http.set_tcp_nodelay(true);
    api->Mount(http);
    // Binding before the thread starts makes the port known here without any hand-over. The wait
    // below then ensures that the server is accepting before the constructor returns.
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // The thread was never started if the constructor returned early.
    if (thread.joinable()) {
      http.stop();
      thread.join();
    }
    // Released only once no request can be running, and in reverse order of building: the API was
    // given the store, and the store may live in the database that pg holds.
    api.reset();
    store.reset();
    pg.reset();
    std::filesystem::remove_all(dir);
  }
  bool ready() const { return port > 0; }
  // Registers the device, then trades the secret it receives for a token. It calls the API
  // directly, without HTTP, so it needs no connection. An answer lacking the expected field ends
  // in a JSON exception, not in an empty token.
  std::string Token(const std::string& device) {
    auto reg = api->Handle({"POST", "/v1/devices", nlohmann::json{{"device_id", device}}.dump(), "", "", "b"});
    auto secret = nlohmann::json::parse(reg.body)["secret"].get<std::string>();
    auto tok = api->Handle({"POST", "/v1/auth/token", nlohmann::json{{"device_id", device}, {"secret", secret}}.dump(), "", "", "b"});
    return nlohmann::json::parse(tok.body)["token"].get<std::string>();
  }
};

// Each server starts on first use and then serves all later benchmarks, so what one stores is
// still there for the next. Asking for PostgreSQL starts the SQLite server as well.
LoopbackServer& Server(bool postgres = false) {
  static LoopbackServer sqlite;
  if (!postgres) return sqlite;
  static LoopbackServer pg(true);
  return pg;
}

// Runs `perClient` requests from each of kClients keep-alive clients at once; returns the
// latencies in microseconds, or an empty list when an answer was not the expected one.
template <typename Fn>
std::vector<double> Hammer(int perClient, Fn request, double& seconds, int port = Server().port) {
  // One list per client: each thread appends only to its own, so no lock is needed while timing.
  std::vector<std::vector<double>> lat(kClients);
  std::atomic<bool> wrong{false};
  // With go, forms a starting gate: clients count themselves in and spin until the main thread has
  // seen all 64 and opens it.
  std::atomic<int> connected{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      // A slow answer counts in p99; only a lost one is an error.
      cli.set_read_timeout(30, 0);
      // Connected before the clock starts: 64 connects at once overflow the listen queue,
      // and its one-second retry would measure the kernel, not the server.
      if (!cli.Get("/v1/meta")) wrong = true;
      // Counted even when the first request failed; otherwise the main thread would wait for this
      // client forever.
      ++connected;
      while (!go) std::this_thread::yield();
      for (int i = 0; i < perClient; ++i) {
        const auto a = Clock::now();
        // A wrong answer only sets the flag and the client carries on, so the threads always run
        // to their end and can be joined.
        if (!request(cli, c, i)) wrong = true;
        lat[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
      }
    });
  while (connected < kClients) std::this_thread::yield();
  // Taken before the gate opens, so no request can start ahead of the clock.
  const auto t0 = Clock::now();
  go = true;
  for (auto& t : threads) t.join();
  seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (wrong) return {};
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  // Report picks its percentiles by position and needs ascending order.
  std::sort(all.begin(), all.end());
  return all;
}

// Expects sorted latencies in microseconds and gives milliseconds. An empty list is how Hammer and
// its callers say that a check failed, and it becomes a benchmark error.
void Report(benchmark::State& state, const std::vector<double>& lat, double seconds) {
  if (lat.empty()) {
    state.SkipWithError("an answer was not the expected one");
    return;
  }
  state.counters["requests_per_s"] = static_cast<double>(lat.size()) / seconds;
  state.counters["median_ms"] = lat[lat.size() / 2] / 1000;
  // For 64 * 200 = 12800 requests this is element 12672. The index stays below the size for any
  // list that is not empty.
  state.counters["p99_ms"] = lat[lat.size() * 99 / 100] / 1000;
  state.counters["max_ms"] = lat.back() / 1000;
}

void BM_ServerCounts(benchmark::State& state) {
  auto& s = Server();
  // Stores one open of level 3, which gives the look-ups a known answer to compare with: "open":1.
  s.store->Track(kGame, 3, "someone", "open", 0);
  const std::string path = std::string("/api/tracking/game/") + kGame + "/level/3";
  for (auto _ : state) {
    double seconds = 0;
    auto lat = Hammer(200, [&](httplib::Client& cli, int, int) {
      auto r = cli.Get(path.c_str());
      return r && r->status == 200 && r->body.find("\"open\":1") != std::string::npos;
    }, seconds);
    Report(state, lat, seconds);
  }
}
// One iteration is already a full run of 12800 requests. Real time is used because the work
// happens on other threads, which this thread's CPU time would miss.
BENCHMARK(BM_ServerCounts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServerTracking(benchmark::State& state) {
  auto& s = Server();
  std::vector<std::string> tokens;
  // Tokens are fetched up front, so that registering devices is not part of the timing.
  for (int c = 0; c < kClients; ++c) tokens.push_back(s.Token("bench-" + std::to_string(c)));
  for (auto _ : state) {
    double seconds = 0;
    auto lat = Hammer(20, [&](httplib::Client& cli, int c, int i) {
      // Each client goes through levels 90001 to 90020 once, with the flag set on every second
      // one.
      const std::string body = game::Server::TrackingBody("bench-" + std::to_string(c), kGame, 90001 + i, i % 2 == 1);
      auto r = cli.Post("/api/tracking", httplib::Headers{{"Authorization", "Bearer " + tokens[static_cast<size_t>(c)]}}, body, "application/json");
      if (!r || r->status != 200) std::fprintf(stderr, "tracking: %s %d %s\n", r ? "status" : httplib::to_string(r.error()).c_str(), r ? r->status : 0, r ? r->body.c_str() : "");
      return r && r->status == 200;
    }, seconds);
    // Status 200 alone does not prove that anything was stored. Each client reports level 90001
    // once, with i = 0, so the store must count exactly 64 opens; any other number turns the run
    // into an error.
    if (!lat.empty() && s.store->LevelCounts(kGame, 90001).open != kClients) lat.clear();
    Report(state, lat, seconds);
  }
}
BENCHMARK(BM_ServerTracking)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cloud saves on each back end (0: SQLite, 1: PostgreSQL): every client is a device of its
// own account; uploads write revision after revision of a record of 400 levels' progress,
// look-ups read the latest.
struct SaveClients {
  std::vector<std::string> tokens;
  std::string record;
  explicit SaveClients(LoopbackServer& s) {
    eng::KeyValueStore progress = eng::KeyValueStore::InMemory();
    for (int l = 1; l <= 400; ++l) {
      // Gives 1 to 3 stars: level 1 gets 2, level 2 gets 3, level 3 gets 1. With the state below,
      // the record is made from 800 values.
      progress.SetInt("StarLevel" + std::to_string(l), 1 + l % 3);
      progress.SetInt("LevelState" + std::to_string(l), 2);
    }
    record = game::RecordFromProgress(progress, "x", "1/2/27").ToJson().dump();
    for (int c = 0; c < kClients; ++c) tokens.push_back(s.Token("saver-" + std::to_string(c)));
  }
  std::string Body(int c) const {
    // The record is already serialized, so it travels as a string inside the JSON body, with its
    // quotes escaped. All clients send the same one under their own user id.
    return nlohmann::json{{"game_id", kGame}, {"user_id", "saver-" + std::to_string(c)}, {"data", record}}.dump();
  }
};

// Makes the clients of a server once and keeps them, so uploads and look-ups share the same
// devices and tokens. The key is the server's address, which is stable because the servers are
// statics.
std::unique_ptr<SaveClients>& Savers(LoopbackServer& s) {
  static std::map<LoopbackServer*, std::unique_ptr<SaveClients>> clients;
  auto& sc = clients[&s];
  if (!sc) sc = std::make_unique<SaveClients>(s);
  return sc;
}

// Picks the back end from the benchmark's argument. On null the error has already been set, and
// the caller only has to return.
LoopbackServer* SaveServer(benchmark::State& state) {
  const bool pg = state.range(0) == 1;
  LoopbackServer& s = Server(pg);
  if (!s.ready()) {
    state.SkipWithError("no PostgreSQL cluster: run under scripts/with-postgres.sh");
    return nullptr;
  }
  state.SetLabel(pg ? "postgresql" : "sqlite");
  return &s;
}

void BM_SaveUploads(benchmark::State& state) {
  LoopbackServer* s = SaveServer(state);
  if (!s) return;
  auto& sc = Savers(*s);
  // The revision each client last wrote, sent as If-Match. It starts at 0 and grows by one per
  // accepted upload, so the twentieth upload sends 19. Each thread touches only its own element.
  std::vector<int64_t> seen(kClients, 0);
  for (auto& r : seen) r = 0;
  for (auto _ : state) {
    double seconds = 0;
    auto lat = Hammer(20, [&](httplib::Client& cli, int c, int) {
      const httplib::Headers h{{"Authorization", "Bearer " + sc->tokens[static_cast<size_t>(c)]},
                               {"If-Match", std::to_string(seen[static_cast<size_t>(c)])}};
      auto r = cli.Post("/datas", h, sc->Body(c), "application/json");
      if (!r || r->status != 200) std::fprintf(stderr, "upload: %s %d %s\n", httplib::to_string(r.error()).c_str(), r ? r->status : 0, r ? r->body.substr(0, 120).c_str() : "");
      // A refused upload leaves the revision as it was and makes the whole run count as wrong.
      if (!r || r->status != 200) return false;
      ++seen[static_cast<size_t>(c)];
      return true;
    }, seconds, s->port);
    Report(state, lat, seconds);
  }
}
BENCHMARK(BM_SaveUploads)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveLookUps(benchmark::State& state) {
  LoopbackServer* s = SaveServer(state);
  if (!s) return;
  auto& sc = Savers(*s);
  {
    // One upload per client before the clock starts, so that the look-ups do not depend on the
    // upload benchmark having run first. The answers are not looked at here; a missing record
    // would show in the check on each look-up.
    for (int c = 0; c < kClients; ++c)
      s->api->Handle({"POST", "/datas", sc->Body(c), "Bearer " + sc->tokens[static_cast<size_t>(c)], "", "b", "0"});
  }
  for (auto _ : state) {
    double seconds = 0;
    auto lat = Hammer(50, [&](httplib::Client& cli, int c, int) {
      const std::string path = std::string("/datas/user/saver-") + std::to_string(c) + "/game/" + kGame;
      auto r = cli.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + sc->tokens[static_cast<size_t>(c)]}});
      return r && r->status == 200 && r->body.find("\"__v\"") != std::string::npos;
    }, seconds, s->port);
    Report(state, lat, seconds);
  }
}
BENCHMARK(BM_SaveLookUps)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main scene's frames with `arg` requests kept in flight; counters give the longest, the
// 99th-percentile and the mean frame in milliseconds. Between frames (not timed) the test
// waits a millisecond, as a real frame leaves the workers time, so that frames do hand
// answers over.
void BM_FrameWithRequestsInFlight(benchmark::State& state) {
  const int inFlight = static_cast<int>(state.range(0));
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  // The game keeps using this local store through the pointer, so it is taken back at the end,
  // before the store goes away.
  game::SetPrefs(&store);
  eng::Runtime rt;
  game::SetUpMainScene(rt);
  eng::net::Install(std::make_unique<eng::net::HttpClient>(eng::net::HttpClient::Options{.baseUrl = "http://127.0.0.1:" + std::to_string(Server().port), .workers = 4}));
  auto* client = eng::net::Client();
  int answered = 0;
  // Every answer sends the next request, whatever its status, so each first call becomes an
  // endless chain and the number in flight stays constant. The callbacks refer to locals of this
  // function.
  std::function<void()> ask = [&] {
    client->Send({"GET", "/v1/meta", "", ""}, [&](const eng::net::Answer& a) {
      if (a.status == 200) ++answered;
      ask();
    });
  };
  for (int i = 0; i < inFlight; ++i) ask();
  for (int i = 0; i < 120; ++i) rt.Frame(1.0f / 60);  // past the start-up
  std::vector<double> frames;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto a = Clock::now();
    rt.Frame(1.0f / 60);
    frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  // Guards against a good figure for the wrong reason: frames that never received an answer, or
  // chains that broke off, would measure an idle client.
  if (inFlight > 0 && answered == 0) state.SkipWithError("no request was answered");
  if (client->inFlight() != inFlight) state.SkipWithError("requests in flight are not what was asked");
  double total = 0;
  for (double f : frames) total += f;
  std::sort(frames.begin(), frames.end());
  state.counters["longest_ms"] = frames.empty() ? 0 : frames.back();
  // With 600 frames this is element 594 of the sorted list, so five frames are slower or equal.
  state.counters["p99_ms"] = frames.empty() ? 0 : frames[frames.size() * 99 / 100];
  state.counters["mean_ms"] = frames.empty() ? 0 : total / static_cast<double>(frames.size());
  state.counters["answered"] = answered;
  // Removes the client while ask and answered, which its callbacks use, still exist.
  eng::net::Install(nullptr);
  game::SetPrefs(nullptr);
}
// 0 is the baseline for 20. Compare the counters: the loop's own wall time also contains the sleep
// between frames.
BENCHMARK(BM_FrameWithRequestsInFlight)->Arg(0)->Arg(20)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
