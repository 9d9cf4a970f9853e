#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/handle.hpp"

namespace eng {

class Component;

// A resumable routine (C++20 coroutine) stepped by the engine. Write it as a function
// returning Routine and `co_await` one of the waits below. It runs up to its first wait
// when started. Awaiting another Routine runs it to completion before continuing.
class Routine {
 public:
  struct promise_type;
  using handle_type = std::coroutine_handle<promise_type>;

  struct promise_type {
    std::coroutine_handle<> continuation;
    Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(handle_type h) noexcept {
        auto c = h.promise().continuation;
        return c ? c : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(handle_type h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }
  void Reset() { if (h_) { h_.destroy(); h_ = {}; } }
  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  handle_type handle() const { return h_; }

  // co_await a child routine: it starts at once and the caller continues when it ends.
  struct ChildAwaiter {
    Routine& child;
    bool await_ready() const noexcept { return !child.h_ || child.h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
      child.h_.promise().continuation = parent;
      return child.h_;
    }
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() & { return {*this}; }
  ChildAwaiter operator co_await() && { return {*this}; }

 private:
  handle_type h_;
};

enum class WaitKind { None, NextFrame, PhysicsStep, GameSeconds, RealSeconds, Until };

// What the innermost frame of a running routine waits for.
struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;
  uint64_t frame = 0;
  std::function<bool()> predicate;
};

namespace detail {
void SuspendCurrent(std::coroutine_handle<> h, WaitState w);
}

struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { detail::SuspendCurrent(h, std::move(state)); }
  void await_resume() const noexcept {}
};

namespace Wait {
WaitAwaiter NextFrame();                 // resumes next frame, after the per-frame work
WaitAwaiter PhysicsStep();               // resumes at the next physics step
WaitAwaiter Seconds(float s);            // game time: stands still at time scale 0
WaitAwaiter RealSeconds(float s);        // real time: runs on while paused
WaitAwaiter Until(std::function<bool()> pred);
}  // namespace Wait

class Scheduler;

// Identifies a started routine; stopping an ended routine does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  bool valid() const { return id_ != 0; }
  bool running() const;
 private:
  uint64_t id_ = 0;
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  // owner may be null for routines that belong to no component.
  RoutineHandle Start(Routine r, Component* owner);
  void Stop(uint64_t id);
  void StopOwnedBy(const Component* owner);
  bool IsRunning(uint64_t id) const;
  void ResumePhysicsStep();
  void ResumeFrame(double gameTime, double realTime, uint64_t frame);
  void Clear();
  size_t count() const;

  void AddDelayedCall(Component* owner, std::function<void()> fn, double atGameTime);
  void CancelDelayedCalls(const Component* owner);
  void RunDelayedCalls(double gameTime);

  struct Entry;
 private:
  void Resume(Entry& e);
  void Sweep();
  std::vector<std::unique_ptr<Entry>> entries_;
  uint64_t nextId_ = 1;
  struct Delayed {
    Handle<Component> owner;
    bool hasOwner;
    std::function<void()> fn;
    double at;
    uint64_t seq;
  };
  std::vector<Delayed> delayed_;
  uint64_t delayedSeq_ = 0;
};

// Calls fn at the next frame's routine step, owned by no component: how answers of outside
// services reach the game on the main loop rather than inside their caller.
void CallNextFrame(std::function<void()> fn);

}  // namespace eng
