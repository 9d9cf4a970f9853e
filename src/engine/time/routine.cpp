/*
 * Runs coroutines cooperatively, keeping one heap entry for each started routine. Resuming an
 * entry publishes it in g_running, and the wait the coroutine then awaits stores its handle and
 * condition back into that entry. The frame and physics passes test those conditions, resume what
 * is ready and finish with Sweep, which drops stopped entries. Delayed calls sit in a separate
 * list with its own pass.
 */
#include "engine/time/routine.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/runtime.hpp"

namespace eng {

// root owns the outermost coroutine frame, while leaf is the innermost suspended one, which
// differs when a routine awaits a child. hasOwner tells an owner that has gone from no owner at
// all.
struct Scheduler::Entry {
  uint64_t id = 0;
  Routine root;
  std::coroutine_handle<> leaf;
  WaitState wait;
  Handle<Component> owner;
  bool hasOwner = false;
  bool stopped = false;
  bool running = false;
};

namespace {
Scheduler::Entry* g_running = nullptr;
}

// Because the exception is swallowed here, the coroutine still reaches its final suspend, and a
// parent awaiting it continues as after a normal end.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::Error("routine failed: {}", e.what());
  } catch (...) {
    log::Error("routine failed");
  }
}

namespace detail {
void SuspendCurrent(std::coroutine_handle<> h, WaitState w) {
  if (!g_running) {
    log::Error("a wait was awaited outside a started routine");
    return;
  }
  g_running->leaf = h;
  g_running->wait = std::move(w);
}
}  // namespace detail

namespace Wait {
WaitAwaiter NextFrame() {
  WaitState w;
  w.kind = WaitKind::NextFrame;
  // ResumeFrame demands a stamp below its own frame, so a wait made in frame 7 ends in frame 8 at
  // the earliest, even when made during the pass of frame 7. The timed and predicate waits carry
  // the same stamp, so Seconds(0) also waits a frame.
  w.frame = Runtime::Get().clock.frame;
  return {std::move(w)};
}
WaitAwaiter PhysicsStep() {
  WaitState w;
  w.kind = WaitKind::PhysicsStep;
  return {std::move(w)};
}
WaitAwaiter Seconds(float s) {
  WaitState w;
  w.kind = WaitKind::GameSeconds;
  w.until = Runtime::Get().clock.gameTime + s;
  w.frame = Runtime::Get().clock.frame;
  return {std::move(w)};
}
WaitAwaiter RealSeconds(float s) {
  WaitState w;
  w.kind = WaitKind::RealSeconds;
  w.until = Runtime::Get().clock.realTime + s;
  w.frame = Runtime::Get().clock.frame;
  return {std::move(w)};
}
WaitAwaiter Until(std::function<bool()> pred) {
  WaitState w;
  w.kind = WaitKind::Until;
  w.predicate = std::move(pred);
  w.frame = Runtime::Get().clock.frame;
  return {std::move(w)};
}
}  // namespace Wait

bool RoutineHandle::running() const { return id_ && Runtime::Get().scheduler.IsRunning(id_); }

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() { Clear(); }

// Nests when a routine starts another, hence the saved g_running. The old wait is cleared before
// resuming because the coroutine writes its next one during the call.
void Scheduler::Resume(Entry& e) {
  Entry* prev = g_running;
  g_running = &e;
  e.running = true;
  e.wait = {};
  auto leaf = e.leaf;
  leaf.resume();
  e.running = false;
  g_running = prev;
  if (e.root.done()) e.stopped = true;
}

RoutineHandle Scheduler::Start(Routine r, Component* owner) {
  if (!r.valid()) return {};
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->leaf = r.handle();
  e->root = std::move(r);
  e->owner = Handle<Component>(owner);
  e->hasOwner = owner != nullptr;
  // Stays valid if the routine starts others and entries_ reallocates, since the vector holds only
  // pointers.
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  uint64_t id = ref.id;
  Resume(ref);
  if (ref.stopped && !ref.running) ref.root.Reset();
  return RoutineHandle(id);
}

void Scheduler::Stop(uint64_t id) {
  for (auto& e : entries_)
    if (e->id == id) {
      // A routine stopping itself is only flagged, as its frame cannot be destroyed while
      // executing; Sweep frees it later. The entry stays in the list, so passes looping by index
      // are not disturbed.
      e->stopped = true;
      if (!e->running) e->root.Reset();
    }
}

void Scheduler::StopOwnedBy(const Component* owner) {
  if (!owner) return;
  for (auto& e : entries_)
    if (e->hasOwner && e->owner.get() == owner && !e->stopped) {
      e->stopped = true;
      if (!e->running) e->root.Reset();
    }
}

bool Scheduler::IsRunning(uint64_t id) const {
  for (auto& e : entries_)
    if (e->id == id) return !e->stopped;
  return false;
}

void Scheduler::ResumePhysicsStep() {
  // Routines started during the pass lie beyond n and wait for the next step.
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.stopped || e.wait.kind != WaitKind::PhysicsStep) continue;
    if (e.hasOwner && !e.owner) { e.stopped = true; continue; }
    Resume(e);
  }
  Sweep();
}

void Scheduler::ResumeFrame(double gameTime, double realTime, uint64_t frame) {
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.stopped) continue;
    if (e.hasOwner && !e.owner) { e.stopped = true; continue; }
    bool go = false;
    switch (e.wait.kind) {
      case WaitKind::NextFrame: go = e.wait.frame < frame; break;
      // The tolerance absorbs rounding in summed times: with until at 2.0, a gameTime of
      // 1.9999999995 counts as reached.
      case WaitKind::GameSeconds: go = e.wait.frame < frame && gameTime + 1e-9 >= e.wait.until; break;
      case WaitKind::RealSeconds: go = e.wait.frame < frame && realTime + 1e-9 >= e.wait.until; break;
      case WaitKind::Until: go = e.wait.frame < frame && (!e.wait.predicate || e.wait.predicate()); break;
      default: break;
    }
    if (go) Resume(e);
  }
  Sweep();
}

void Scheduler::Sweep() {
  for (auto& e : entries_)
    if (e->stopped && !e->running) e->root.Reset();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) { return e->stopped && !e->running; }),
                 entries_.end());
}

void Scheduler::Clear() {
  for (auto& e : entries_) e->root.Reset();
  entries_.clear();
  delayed_.clear();
}

size_t Scheduler::count() const {
  size_t n = 0;
  for (auto& e : entries_)
    if (!e->stopped) ++n;
  return n;
}

void Scheduler::AddDelayedCall(Component* owner, std::function<void()> fn, double at) {
  delayed_.push_back({Handle<Component>(owner), owner != nullptr, std::move(fn), at, delayedSeq_++});
}

void Scheduler::CancelDelayedCalls(const Component* owner) {
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [owner](const Delayed& d) { return d.hasOwner && d.owner.get() == owner; }),
                 delayed_.end());
}

void Scheduler::RunDelayedCalls(double gameTime) {
  // Calls due now, in the order they are due (then the order they were made).
  std::vector<Delayed> due;
  // Due calls are moved out before any runs, so fn may add or cancel calls without upsetting this
  // loop; one it adds waits for the next pass, even if already due.
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (gameTime + 1e-9 >= it->at) {
      due.push_back(std::move(*it));
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
    return a.at != b.at ? a.at < b.at : a.seq < b.seq;
  });
  for (auto& d : due) {
    // Tested just before each call, since an earlier one may have destroyed the owner.
    if (d.hasOwner && !d.owner) continue;
    d.fn();
  }
}

namespace {
// A member coroutine on purpose: clang 14 cannot build free-function coroutines under the
// fuzzing build's coverage instrumentation.
struct NextFrameCall {
  Routine Run(std::function<void()> fn) {
    co_await Wait::NextFrame();
    fn();
  }
};
}  // namespace

// Start runs the coroutine only as far as its wait, so fn is never called inside the caller; the
// coroutine frame holds fn until then.
void CallNextFrame(std::function<void()> fn) {
  if (!fn) return;
  static NextFrameCall call;
  Runtime::Get().scheduler.Start(call.Run(std::move(fn)), nullptr);
}

}  // namespace eng
