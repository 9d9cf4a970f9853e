#pragma once
// HTTP requests made from the main thread, sent on worker threads, answered on the main
// thread at the start of a later frame (the services phase), never from a worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/runtime.hpp"

namespace eng::net {

// What came back. `status` is 0 whenever `failure` is not None.
struct Answer {
  enum class Failure { None, Offline, TimedOut, TooLarge, Network, NotConfigured };
  int status = 0;
  std::string body;  // at most HttpClient::kMaxBody bytes; empty on a failure
  Failure failure = Failure::None;
  bool answered() const { return failure == Failure::None; }
};
const char* FailureName(Answer::Failure f);

struct Request {
  std::string method = "GET";  // "GET" or "POST"
  std::string path;            // from the base address, starting with '/'; checked by the caller
  std::string body;            // sent as application/json when not empty
  std::string bearer;          // token for Authorization; never logged above debug
  std::vector<std::pair<std::string, std::string>> headers;  // more headers (If-Match)
};

class HttpClient {
 public:
  // A request is answered within this many seconds of being made, whatever the server does.
  static constexpr double kTimeoutSeconds = 4.0;
  // A longer answer is not read on: the request fails as TooLarge.
  static constexpr size_t kMaxBody = 256 * 1024;
  // Every request carries "SF-Protocol: kProtocol".
  static constexpr int kProtocol = 1;

  struct Options {
    std::string baseUrl;    // "http://127.0.0.1:3001"; empty: every request fails NotConfigured
    bool offline = false;   // every request fails at once (Offline)
    bool sync = false;      // Deliver waits for earlier requests: deterministic headless runs
    int workers = 4;        // requests sent at the same time; the rest wait their turn
    double timeoutSeconds = kTimeoutSeconds;
  };
  using Callback = std::function<void(const Answer&)>;

  explicit HttpClient(Options o);
  // Stops the workers (aborting requests in flight); callbacks not yet run never run.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Main thread. `cb` runs in a later Deliver(), never inside Send. A request with an owner
  // whose owner is destroyed before the answer is handed over is dropped without a call.
  void Send(Request r, Callback cb);
  void Send(Request r, Callback cb, Handle<Object> owner);

  // Main thread, once a frame: hands over every answer that has arrived (and a TimedOut for
  // every request past its time), in the order the requests were made. With `sync` it first
  // waits until every earlier request is answered or timed out. Returns how many callbacks ran.
  int Deliver();
  // Delivers until nothing is in flight or `seconds` of real time have passed (the end of a
  // run, so that the last reports leave); answers that come later are dropped.
  void Drain(double seconds);

  int inFlight() const { return static_cast<int>(pending_.size()); }
  bool configured() const { return !opts_.baseUrl.empty(); }
  const Options& options() const { return opts_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Job {
    uint64_t id;
    Request request;
    TimePoint deadline;
  };
  struct Pending {
    Callback cb;
    Handle<Object> owner;
    bool hasOwner = false;
    TimePoint deadline;
  };
  // An answer on its way from a worker to the main thread.
  struct Done {
    uint64_t id;
    Answer answer;
    Done* next;
  };
  void Work();
  Answer Perform(const Job& job);
  void Finish(uint64_t id, Answer a);
  // Moves what the workers finished into `into` (main thread; takes no lock).
  void Collect(std::map<uint64_t, Answer>& into);
  // Hands the requests made so far to the workers. Unless `wait` (or `sync`), a frame does not
  // wait for a worker that holds the lock: the requests then leave on the next frame.
  void FlushOutbox(bool wait);

  Options opts_;
  uint64_t nextId_ = 1;
  // Requests not yet handed to the workers: those made by callbacks while Deliver hands answers
  // over leave together after the last callback, so that a frame takes the workers' lock once
  // for all of them.
  bool delivering_ = false;
  std::vector<Job> outbox_;  // main thread only
  std::map<uint64_t, Pending> pending_;  // main thread only
  std::deque<std::pair<uint64_t, Answer>> early_;  // failed at once, handed over next Deliver

  std::mutex mutex_;
  std::condition_variable workCv_, doneCv_;
  std::deque<Job> queue_;
  // Finished answers, newest first, pushed by the workers and taken whole by the main thread:
  // handing answers over never waits for a worker.
  std::atomic<Done*> done_{nullptr};
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// The engine's part in the frame: hands over the installed client's answers in the services
// phase. One per runtime; the client lives as long as the runtime.
class NetSubsystem : public Subsystem {
 public:
  void ServicesPhase() override {
    if (client) client->Deliver();
  }
  std::unique_ptr<HttpClient> client;
};

// The running runtime's client, or null when none was installed.
HttpClient* Client();
// Installs `c` as the running runtime's client (replacing any earlier one).
void Install(std::unique_ptr<HttpClient> c);

}  // namespace eng::net
