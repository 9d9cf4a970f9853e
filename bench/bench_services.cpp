// The reference server under 64 clients on loopback (counts and tracking: requests a second,
// median and p99 latency), and the game's frame with 20 requests in flight against none.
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
#include "store.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 64;
constexpr const char* kGame = "org.slatefable.game";

struct LoopbackServer {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sf-bench-" + std::to_string(::getpid()));
  std::unique_ptr<sfs::SaveStore> store;
  std::unique_ptr<sfs::Api> api;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  LoopbackServer() {
    std::filesystem::create_directories(dir);
    store = sfs::OpenSqliteStore((dir / "bench.db").string());
    sfs::ApiOptions o;
    o.ratePerSecond = 0;  // every client is on 127.0.0.1
    o.authPerSecond = 0;
    api = std::make_unique<sfs::Api>(*store, o);
    http.new_task_queue = [] { return new httplib::ThreadPool(kClients); };
    http.set_keep_alive_max_count(100000);
    http.set_tcp_nodelay(true);
    api->Mount(http);
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    http.stop();
    thread.join();
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::string Token(const std::string& device) {
    auto reg = api->Handle({"POST", "/v1/devices", nlohmann::json{{"device_id", device}}.dump(), "", "", "b"});
    auto secret = nlohmann::json::parse(reg.body)["secret"].get<std::string>();
    auto tok = api->Handle({"POST", "/v1/auth/token", nlohmann::json{{"device_id", device}, {"secret", secret}}.dump(), "", "", "b"});
    return nlohmann::json::parse(tok.body)["token"].get<std::string>();
  }
};

LoopbackServer& Server() {
  static LoopbackServer s;
  return s;
}

// Runs `perClient` requests from each of kClients keep-alive clients at once; returns the
// latencies in microseconds, or an empty list when an answer was not the expected one.
template <typename Fn>
std::vector<double> Hammer(int perClient, Fn request, double& seconds) {
  std::vector<std::vector<double>> lat(kClients);
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  const auto t0 = Clock::now();
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", Server().port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      for (int i = 0; i < perClient; ++i) {
        const auto a = Clock::now();
        if (!request(cli, c, i)) wrong = true;
        lat[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
      }
    });
  for (auto& t : threads) t.join();
  seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (wrong) return {};
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  return all;
}

void Report(benchmark::State& state, const std::vector<double>& lat, double seconds) {
  if (lat.empty()) {
    state.SkipWithError("an answer was not the expected one");
    return;
  }
  state.counters["requests_per_s"] = static_cast<double>(lat.size()) / seconds;
  state.counters["median_ms"] = lat[lat.size() / 2] / 1000;
  state.counters["p99_ms"] = lat[lat.size() * 99 / 100] / 1000;
}

void BM_ServerCounts(benchmark::State& state) {
  auto& s = Server();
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
BENCHMARK(BM_ServerCounts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServerTracking(benchmark::State& state) {
  auto& s = Server();
  std::vector<std::string> tokens;
  for (int c = 0; c < kClients; ++c) tokens.push_back(s.Token("bench-" + std::to_string(c)));
  for (auto _ : state) {
    double seconds = 0;
    auto lat = Hammer(20, [&](httplib::Client& cli, int c, int i) {
      const std::string body = game::Server::TrackingBody("bench-" + std::to_string(c), kGame, 90001 + i, i % 2 == 1);
      auto r = cli.Post("/api/tracking", httplib::Headers{{"Authorization", "Bearer " + tokens[static_cast<size_t>(c)]}}, body, "application/json");
      if (!r || r->status != 200) std::fprintf(stderr, "tracking: %s %d %s\n", r ? "status" : httplib::to_string(r.error()).c_str(), r ? r->status : 0, r ? r->body.c_str() : "");
      return r && r->status == 200;
    }, seconds);
    if (!lat.empty() && s.store->LevelCounts(kGame, 90001).open != kClients) lat.clear();
    Report(state, lat, seconds);
  }
}
BENCHMARK(BM_ServerTracking)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main scene's frames with `arg` requests kept in flight; counters give the longest and
// the mean frame in milliseconds.
void BM_FrameWithRequestsInFlight(benchmark::State& state) {
  const int inFlight = static_cast<int>(state.range(0));
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  game::SetPrefs(&store);
  eng::Runtime rt;
  game::SetUpMainScene(rt);
  eng::net::Install(std::make_unique<eng::net::HttpClient>(eng::net::HttpClient::Options{.baseUrl = "http://127.0.0.1:" + std::to_string(Server().port), .workers = 4}));
  auto* client = eng::net::Client();
  int answered = 0;
  std::function<void()> ask = [&] {
    client->Send({"GET", "/v1/meta", "", ""}, [&](const eng::net::Answer& a) {
      if (a.status == 200) ++answered;
      ask();
    });
  };
  for (int i = 0; i < inFlight; ++i) ask();
  for (int i = 0; i < 120; ++i) rt.Frame(1.0f / 60);  // past the start-up
  double longest = 0, total = 0;
  int frames = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    rt.Frame(1.0f / 60);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    longest = std::max(longest, ms);
    total += ms;
    ++frames;
  }
  if (inFlight > 0 && answered == 0) state.SkipWithError("no request was answered");
  if (client->inFlight() != inFlight) state.SkipWithError("requests in flight are not what was asked");
  state.counters["longest_ms"] = longest;
  state.counters["mean_ms"] = frames ? total / frames : 0;
  state.counters["answered"] = answered;
  eng::net::Install(nullptr);
  game::SetPrefs(nullptr);
}
BENCHMARK(BM_FrameWithRequestsInFlight)->Arg(0)->Arg(20)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
