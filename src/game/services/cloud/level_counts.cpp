/*
 * Matches asynchronous count answers to the callbacks that asked for them. GetUserPass files a
 * callback under a ticket and hands the source a reply that only queues text; Pump later joins the
 * two and runs the callbacks on its caller's thread. Requests and answers share one mutex, and
 * Reset makes replies from an earlier generation fall away.
 */
#include "game/services/cloud/level_counts.hpp"

#include <deque>
#include <map>
#include <mutex>

#include "engine/core/runtime.hpp"

namespace game {

namespace {

// Without a configured server nothing is known about any level.
class NoServer : public LevelCounts::Source {
 public:
  // Replies inside the call, which works because GetUserPass calls Request without holding the
  // mutex.
  void Request(int, GameMode, std::function<void(std::string)> reply) override { reply(""); }
};

struct State {
  std::mutex mutex;  // answers may come from a worker thread
  std::unique_ptr<LevelCounts::Source> source = std::make_unique<NoServer>();
  uint64_t nextTicket = 1;
  uint64_t generation = 0;
  std::map<uint64_t, LevelCounts::Callback> waiting;
  std::deque<std::pair<uint64_t, std::string>> arrived;
};

State& St() {
  static State s;
  return s;
}

// Hands the answers over at the start of every frame of the runtime that asked.
class CountsPump : public eng::Subsystem {
 public:
  void ServicesPhase() override { LevelCounts::Pump(); }
};

// Answers longer than this are not counts.
constexpr size_t kMaxAnswer = 64;

}  // namespace

std::string LevelCounts::CacheKey(int level, GameMode mode) {
  return "UserPass" + std::to_string(level) + "_" + std::to_string(static_cast<int>(mode));
}

// Challenge level 5 stays 5 and level 5 of another mode becomes 90005, which keeps the two apart
// on the server.
int LevelCounts::LevelId(int level, GameMode mode) { return mode == GameMode::Challenge ? level : level + 90000; }

std::string LevelCounts::GetUserPass(int level, GameMode mode, Callback act) {
  // Without a runtime no pump is requested, so answers wait until someone calls Pump directly.
  if (eng::Runtime::Exists()) eng::Runtime::Get().Sub<CountsPump>();
  State& s = St();
  uint64_t ticket, generation;
  Source* source;
  {
    std::lock_guard lock(s.mutex);
    ticket = s.nextTicket++;
    generation = s.generation;
    s.waiting.emplace(ticket, std::move(act));
    source = s.source.get();
  }
  source->Request(LevelId(level, mode), mode, [ticket, generation](std::string text) {
    State& st = St();
    std::lock_guard lock(st.mutex);
    // Tested under the lock, so a Reset cannot slip in between this check and the queueing below.
    if (generation != st.generation) return;
    if (text.size() > kMaxAnswer) text = "0/0";
    st.arrived.emplace_back(ticket, std::move(text));
  });
  return "";
}

int LevelCounts::Pump() {
  State& s = St();
  std::deque<std::pair<uint64_t, std::string>> batch;
  std::vector<std::pair<Callback, std::string>> calls;
  {
    std::lock_guard lock(s.mutex);
    batch.swap(s.arrived);
    for (auto& [ticket, text] : batch) {
      auto it = s.waiting.find(ticket);
      if (it == s.waiting.end()) continue;  // answered twice: the first answer counts
      calls.emplace_back(std::move(it->second), std::move(text));
      s.waiting.erase(it);
    }
  }
  // Runs without the lock, so a callback may call GetUserPass, which takes the same mutex. An
  // answer queued that way waits for the next Pump.
  for (auto& [fn, text] : calls)
    if (fn) fn(text);
  return static_cast<int>(calls.size());
}

int LevelCounts::pending() {
  std::lock_guard lock(St().mutex);
  return static_cast<int>(St().waiting.size());
}

void LevelCounts::SetSource(std::unique_ptr<Source> source) {
  std::lock_guard lock(St().mutex);
  // Null becomes a NoServer, so GetUserPass can use the source without testing it.
  St().source = source ? std::move(source) : std::make_unique<NoServer>();
}

void LevelCounts::Reset() {
  std::lock_guard lock(St().mutex);
  St().waiting.clear();
  St().arrived.clear();
  // Tickets are not restarted, so a new request never shares a number with a dropped one.
  ++St().generation;
}

}  // namespace game
