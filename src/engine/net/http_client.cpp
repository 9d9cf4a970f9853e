#include "engine/net/http_client.hpp"

#include <httplib.h>

#include <algorithm>
#include <utility>

#include "engine/core/log.hpp"

namespace eng::net {

const char* FailureName(Answer::Failure f) {
  switch (f) {
    case Answer::Failure::None: return "none";
    case Answer::Failure::Offline: return "offline";
    case Answer::Failure::TimedOut: return "timed out";
    case Answer::Failure::TooLarge: return "answer too large";
    case Answer::Failure::Network: return "no answer";
    case Answer::Failure::NotConfigured: return "no server configured";
  }
  return "?";
}

// Requests being sent, so that a time-out or shutdown can cut their sockets.
struct HttpClient::Shared {
  std::map<uint64_t, httplib::Client*> running;
};

HttpClient::HttpClient(Options o) : opts_(std::move(o)), shared_(std::make_unique<Shared>()) {
  if (opts_.timeoutSeconds <= 0 || opts_.timeoutSeconds > kTimeoutSeconds) opts_.timeoutSeconds = kTimeoutSeconds;
  if (!configured() || opts_.offline) return;
  const int n = std::clamp(opts_.workers, 1, 32);
  for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    for (auto& [id, c] : shared_->running) c->stop();
  }
  workCv_.notify_all();
  for (auto& t : threads_) t.join();
  for (Done* d = done_.exchange(nullptr); d;) delete std::exchange(d, d->next);
}

void HttpClient::Send(Request r, Callback cb) { Send(std::move(r), std::move(cb), Handle<Object>()); }

void HttpClient::Send(Request r, Callback cb, Handle<Object> owner) {
  const uint64_t id = nextId_++;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(opts_.timeoutSeconds));
  spdlog::debug("http {} {} #{}", r.method, r.path, id);
  pending_.emplace(id, Pending{std::move(cb), owner, owner.get() != nullptr, deadline});
  if (!configured() || opts_.offline) {
    Answer a;
    a.failure = opts_.offline ? Answer::Failure::Offline : Answer::Failure::NotConfigured;
    early_.emplace_back(id, std::move(a));
    return;
  }
  outbox_.push_back(Job{id, std::move(r), deadline});
  if (!delivering_) FlushOutbox(false);
}

void HttpClient::Work() {
  for (;;) {
    Job job;
    bool more = false;
    {
      std::unique_lock lock(mutex_);
      workCv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      more = !queue_.empty();
    }
    // Workers wake each other for the rest of a batch: the frame that queued it wakes one.
    if (more) workCv_.notify_one();
    Finish(job.id, Perform(job));
  }
}

void HttpClient::Finish(uint64_t id, Answer a) {
  auto* d = new Done{id, std::move(a), done_.load(std::memory_order_relaxed)};
  while (!done_.compare_exchange_weak(d->next, d, std::memory_order_release, std::memory_order_relaxed)) {
  }
  // A waiter checks for answers under the lock: passing through it here means none can have
  // checked before the push and gone to sleep after the notification.
  { std::lock_guard lock(mutex_); }
  doneCv_.notify_all();
}

void HttpClient::Collect(std::map<uint64_t, Answer>& into) {
  for (Done* d = done_.exchange(nullptr, std::memory_order_acquire); d;) {
    into.emplace(d->id, std::move(d->answer));
    delete std::exchange(d, d->next);
  }
}

Answer HttpClient::Perform(const Job& job) {
  Answer a;
  const auto left = job.deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) {
    a.failure = Answer::Failure::TimedOut;
    return a;
  }
  // The socket waits count whole milliseconds, cut short: rounded up and one more, a wait
  // that runs out ends past the deadline and reads as a time-out, never as a network failure.
  const auto usec = (std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 2) * 1000;
  httplib::Client cli(opts_.baseUrl);
  if (!cli.is_valid()) {
    a.failure = Answer::Failure::Network;
    return a;
  }
  cli.set_connection_timeout(usec / 1000000, usec % 1000000);
  cli.set_read_timeout(usec / 1000000, usec % 1000000);
  cli.set_write_timeout(usec / 1000000, usec % 1000000);
  cli.set_keep_alive(false);
  cli.set_tcp_nodelay(true);
  cli.set_follow_location(false);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      a.failure = Answer::Failure::Network;
      return a;
    }
    shared_->running[job.id] = &cli;
  }

  httplib::Request req;
  req.method = job.request.method;
  req.path = job.request.path;
  req.headers.emplace("SF-Protocol", std::to_string(kProtocol));
  req.headers.emplace("Accept", "application/json");
  if (!job.request.bearer.empty()) req.headers.emplace("Authorization", "Bearer " + job.request.bearer);
  for (auto& [k, v] : job.request.headers) req.headers.emplace(k, v);
  if (!job.request.body.empty()) {
    req.headers.emplace("Content-Type", "application/json");
    req.body = job.request.body;
  }
  bool tooLarge = false, late = false;
  std::string body;
  req.content_receiver = [&](const char* data, size_t len, uint64_t, uint64_t) {
    if (body.size() + len > kMaxBody) {
      tooLarge = true;
      return false;
    }
    body.append(data, len);
    // A server that trickles its answer is cut off at the deadline too.
    if (std::chrono::steady_clock::now() > job.deadline) {
      late = true;
      return false;
    }
    return true;
  };
  req.response_handler = [&](const httplib::Response& r) {
    // A declared length over the limit is refused before any of it is read.
    auto it = r.headers.find("Content-Length");
    if (it != r.headers.end() && it->second.size() < 20 && std::strtoull(it->second.c_str(), nullptr, 10) > kMaxBody) {
      tooLarge = true;
      return false;
    }
    return true;
  };
  httplib::Response res;
  httplib::Error err = httplib::Error::Success;
  const bool ok = cli.send(req, res, err);
  {
    std::lock_guard lock(mutex_);
    shared_->running.erase(job.id);
  }
  if (tooLarge) a.failure = Answer::Failure::TooLarge;
  else if (late || std::chrono::steady_clock::now() > job.deadline) a.failure = Answer::Failure::TimedOut;
  else if (!ok) a.failure = Answer::Failure::Network;
  if (!ok && !tooLarge) spdlog::debug("http #{} {}", job.id, httplib::to_string(err));
  if (a.failure != Answer::Failure::None) return a;
  a.status = res.status;
  a.body = std::move(body);
  return a;
}

int HttpClient::Deliver() {
  if (pending_.empty()) return 0;
  // Requests share one time-out, so the oldest (the first by id) is the first to lapse.
  const auto now = std::chrono::steady_clock::now();
  const bool overdue = now >= pending_.begin()->second.deadline;
  // Most frames have nothing to hand over: no lock, no walk over the requests in flight.
  if (!opts_.sync && early_.empty() && !done_.load(std::memory_order_acquire) && !overdue) {
    FlushOutbox(false);
    return 0;
  }
  std::vector<std::pair<uint64_t, Answer>> batch(std::make_move_iterator(early_.begin()), std::make_move_iterator(early_.end()));
  early_.clear();
  std::map<uint64_t, Answer> arrived;
  Collect(arrived);
  // Only a synchronous run, or a request past its time, needs the workers' lock.
  if (opts_.sync || overdue) {
    if (opts_.sync) FlushOutbox(true);
    std::unique_lock lock(mutex_);
    if (opts_.sync) {
      // Every pending request was made before this frame: wait for each to end one way or
      // the other, so that a headless run sees its answers on the same frame every time.
      for (auto& [id, p] : pending_) {
        const uint64_t want = id;
        const bool failedAlready = std::any_of(batch.begin(), batch.end(), [&](auto& b) { return b.first == want; });
        if (!failedAlready)
          doneCv_.wait_until(lock, p.deadline, [&] {
            Collect(arrived);
            return arrived.count(want) != 0;
          });
      }
    }
    Collect(arrived);
    const auto late = std::chrono::steady_clock::now();
    for (auto& [id, p] : pending_) {
      if (late < p.deadline) break;
      const uint64_t lapsed = id;
      if (arrived.count(lapsed) || std::any_of(batch.begin(), batch.end(), [&](auto& b) { return b.first == lapsed; })) continue;
      Answer a;
      a.failure = Answer::Failure::TimedOut;
      batch.emplace_back(id, std::move(a));
      // Its worker is cut loose; whatever it gets later finds no one waiting.
      if (auto it = shared_->running.find(id); it != shared_->running.end()) it->second->stop();
      for (auto q = queue_.begin(); q != queue_.end(); ++q)
        if (q->id == id) {
          queue_.erase(q);
          break;
        }
      std::erase_if(outbox_, [&](const Job& j) { return j.id == lapsed; });
    }
  }
  // The answers and the locking done, the rest is the callers' own work.
  for (auto& d : arrived) batch.emplace_back(d.first, std::move(d.second));
  std::sort(batch.begin(), batch.end(), [](auto& a, auto& b) { return a.first < b.first; });
  int calls = 0;
  // Even should a callback throw, what the others asked for still leaves.
  struct Flush {
    HttpClient* c;
    bool outer;
    ~Flush() {
      if (!outer) return;
      c->delivering_ = false;
      c->FlushOutbox(false);
    }
  } flush{this, !delivering_};
  delivering_ = true;
  for (auto& [id, answer] : batch) {
    auto it = pending_.find(id);
    if (it == pending_.end()) continue;  // answered already (a time-out beat the worker)
    Pending p = std::move(it->second);
    pending_.erase(it);
    if (answer.answered()) spdlog::debug("http #{} answered {} ({} bytes)", id, answer.status, answer.body.size());
    else spdlog::debug("http #{} failed: {}", id, FailureName(answer.failure));
    if (p.hasOwner && !p.owner) continue;
    if (p.cb) {
      p.cb(answer);
      ++calls;
    }
  }
  return calls;
}

void HttpClient::FlushOutbox(bool wait) {
  if (outbox_.empty()) return;
  {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (wait || opts_.sync) lock.lock();
    else if (!lock.try_lock()) return;
    for (auto& job : outbox_) queue_.push_back(std::move(job));
  }
  outbox_.clear();
  workCv_.notify_one();
}

void HttpClient::Drain(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  while (!pending_.empty() && std::chrono::steady_clock::now() < until) {
    Deliver();
    if (pending_.empty()) break;
    std::unique_lock lock(mutex_);
    doneCv_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
                       [&] { return done_.load(std::memory_order_acquire) != nullptr; });
  }
}

HttpClient* Client() {
  if (!Runtime::Exists()) return nullptr;
  auto* s = Runtime::Get().FindSub<NetSubsystem>();
  return s ? s->client.get() : nullptr;
}

void Install(std::unique_ptr<HttpClient> c) { Runtime::Get().Sub<NetSubsystem>().client = std::move(c); }

}  // namespace eng::net
