// The network module against a server on loopback that misbehaves on purpose.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/core/object.hpp"
#include "engine/net/http_client.hpp"

using eng::net::Answer;
using eng::net::HttpClient;
using Failure = eng::net::Answer::Failure;
using Clock = std::chrono::steady_clock;

namespace {

// Answers /ok/N with N, /slow after 6 s (in small steps, so the test can stop it), /cut with
// a body shorter than its declared length, /text with a 200 that is not JSON, /big with
// 300 KiB, /stream with 300 KiB of chunks of no declared length.
struct BadServer {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  int port = 0;
  BadServer() {
    server.Get(R"(/ok/(\d+))", [](const httplib::Request& q, httplib::Response& r) { r.set_content(q.matches[1].str(), "text/plain"); });
    server.Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
      for (int i = 0; i < 600 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      r.set_content("{}", "application/json");
    });
    server.Get("/cut", [](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write("{\"pass\":", 8);
        return false;
      });
    });
    server.Get("/text", [](const httplib::Request&, httplib::Response& r) { r.set_content("<html>busy</html>", "text/html"); });
    server.Get("/big", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(300 * 1024, 'x'), "text/plain"); });
    server.Get("/stream", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 300 * 1024) {
          sink.done();
          return true;
        }
        std::string chunk(16 * 1024, 'y');
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~BadServer() {
    stopping = true;
    server.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

struct Net : ::testing::Test {
  BadServer bad;
  eng::Runtime rt;

  // Delivers until `done` or the time runs out; returns the seconds it took.
  double Until(HttpClient& c, const std::function<bool()>& done, double seconds = 6) {
    const auto t0 = Clock::now();
    while (!done() && std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
      c.Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
  Answer Fetch(HttpClient& c, const std::string& path) {
    std::optional<Answer> got;
    c.Send({"GET", path, "", ""}, [&](const Answer& a) { got = a; });
    Until(c, [&] { return got.has_value(); });
    EXPECT_TRUE(got.has_value()) << path;
    return got.value_or(Answer{});
  }
};

TEST_F(Net, AnswersComeOnlyFromDeliverOnTheMainThreadInTheOrderAsked) {
  HttpClient c({.baseUrl = bad.url(), .workers = 4});
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 1; i <= 8; ++i)
    c.Send({"GET", "/ok/" + std::to_string(i), "", ""}, [&, i](const Answer& a) {
      EXPECT_EQ(a.status, 200);
      EXPECT_EQ(a.body, std::to_string(i));
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(order.empty()) << "nothing is called until the frame hands answers over";
  Until(c, [&] { return order.size() == 8; });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (auto t : threads) EXPECT_EQ(t, std::this_thread::get_id());
}

TEST_F(Net, BadAnswersFailTheWayTheyShould) {
  HttpClient c({.baseUrl = bad.url()});
  struct Case {
    const char* path;
    Failure failure;
    int status;
  } cases[] = {
      {"/cut", Failure::Network, 0},      // shorter than declared
      {"/big", Failure::TooLarge, 0},     // declared over 256 KiB
      {"/stream", Failure::TooLarge, 0},  // over 256 KiB with no length given
      {"/text", Failure::None, 200},      // an answer; reading it is the caller's business
  };
  for (const Case& k : cases) {
    Answer a = Fetch(c, k.path);
    EXPECT_EQ(a.failure, k.failure) << k.path << ": " << eng::net::FailureName(a.failure);
    EXPECT_EQ(a.status, k.status) << k.path;
    EXPECT_LE(a.body.size(), HttpClient::kMaxBody) << k.path;
  }
}

// The time-out is four seconds and can only be made shorter; the slow answer is cut off at a
// shorter one, so that the test does not wait the four seconds out.
TEST_F(Net, ASlowAnswerTimesOutAtItsTimeOut) {
  EXPECT_EQ(HttpClient::Options{}.timeoutSeconds, 4.0);
  EXPECT_EQ(HttpClient({.baseUrl = bad.url(), .timeoutSeconds = 60}).options().timeoutSeconds, 4.0);
  HttpClient c({.baseUrl = bad.url(), .timeoutSeconds = 0.6});
  std::optional<Answer> got;
  const auto t0 = Clock::now();
  c.Send({"GET", "/slow", "", ""}, [&](const Answer& a) { got = a; });
  Until(c, [&] { return got.has_value(); }, 8);
  const double took = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->failure, Failure::TimedOut);
  EXPECT_GE(took, 0.55);
  EXPECT_LT(took, 1.2);
}

TEST_F(Net, OfflineFailsAtOnceAndSyncAnswersOnTheNextFrame) {
  HttpClient off({.baseUrl = bad.url(), .offline = true, .sync = true});
  std::optional<Answer> got;
  off.Send({"GET", "/ok/1", "", ""}, [&](const Answer& a) { got = a; });
  EXPECT_FALSE(got);
  const auto t0 = Clock::now();
  off.Deliver();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->failure, Failure::Offline);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 0.5) << "nothing to wait for";

  HttpClient none({});
  got.reset();
  none.Send({"GET", "/ok/1", "", ""}, [&](const Answer& a) { got = a; });
  none.Deliver();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->failure, Failure::NotConfigured);

  HttpClient sync({.baseUrl = bad.url(), .sync = true});
  got.reset();
  sync.Send({"GET", "/ok/7", "", ""}, [&](const Answer& a) { got = a; });
  sync.Deliver();
  ASSERT_TRUE(got) << "a synchronous run has its answer on the very next frame";
  EXPECT_EQ(got->body, "7");
}

// Requests made by callbacks leave together once the frame has handed its answers over, and
// a synchronous run still has each answer on the next frame.
TEST_F(Net, RequestsMadeInCallbacksLeaveAndAreAnsweredInOrder) {
  for (bool sync : {false, true}) {
    HttpClient c({.baseUrl = bad.url(), .sync = sync, .workers = 2});
    std::vector<std::string> bodies;
    std::function<void(int)> ask = [&](int i) {
      c.Send({"GET", "/ok/" + std::to_string(i), "", ""}, [&, i](const Answer& a) {
        bodies.push_back(a.body);
        if (i < 4) ask(i + 1);
        if (i == 1) ask(100);
      });
    };
    ask(1);
    if (sync) {
      std::vector<int> left;
      for (int frame = 0; frame < 4; ++frame) {
        c.Deliver();
        left.push_back(c.inFlight());
      }
      EXPECT_EQ(left, (std::vector<int>{2, 1, 1, 0}));
    }
    Until(c, [&] { return c.inFlight() == 0; });
    // Unsynchronized, an answer that comes sooner is handed over sooner.
    if (!sync) std::sort(bodies.begin(), bodies.end());
    const std::vector<std::string> want = sync ? std::vector<std::string>{"1", "2", "100", "3", "4"}
                                               : std::vector<std::string>{"1", "100", "2", "3", "4"};
    EXPECT_EQ(bodies, want) << "sync " << sync;
  }
}

TEST_F(Net, ARequestWhoseOwnerIsGoneIsDroppedQuietly) {
  HttpClient c({.baseUrl = bad.url(), .sync = true});
  auto* kept = new eng::GameObject("Kept");
  auto* gone = new eng::GameObject("Gone");
  int keptCalls = 0, goneCalls = 0;
  c.Send({"GET", "/ok/1", "", ""}, [&](const Answer&) { ++keptCalls; }, eng::Handle<eng::Object>(kept));
  c.Send({"GET", "/ok/2", "", ""}, [&](const Answer&) { ++goneCalls; }, eng::Handle<eng::Object>(gone));
  delete gone;
  c.Deliver();
  EXPECT_EQ(keptCalls, 1);
  EXPECT_EQ(goneCalls, 0);
  EXPECT_EQ(c.inFlight(), 0);
  delete kept;
}

TEST_F(Net, ClosingTheClientWithRequestsInFlightCallsNothing) {
  int calls = 0;
  const auto t0 = Clock::now();
  {
    HttpClient c({.baseUrl = bad.url()});
    for (int i = 0; i < 3; ++i) c.Send({"GET", "/slow", "", ""}, [&](const Answer&) { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(calls, 0);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 2.0) << "shutting down does not wait for the server";
}

}  // namespace
