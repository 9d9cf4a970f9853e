#include "engine/core/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <cassert>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"

namespace eng {

namespace {
Runtime* g_current = nullptr;
// Live runtimes, newest last: the current one is the newest still alive, whatever order
// they are destroyed in.
std::vector<Runtime*>& Live() {
  static std::vector<Runtime*> live;
  return live;
}
}  // namespace

Runtime::Runtime() {
  Live().push_back(this);
  g_current = this;
}

Runtime::~Runtime() {
  // Tear-down code asks for "the" runtime: it must get this one, even when a newer one exists.
  g_current = this;
  for (auto& s : subsystems_) s->BeforeSceneClear();
  scene.Clear();
  scheduler.Clear();
  tweens.KillAll();
  while (!subsystems_.empty()) subsystems_.pop_back();
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  g_current = live.empty() ? nullptr : live.back();
}

Runtime& Runtime::Get() {
  assert(g_current && "no engine runtime");
  return *g_current;
}
bool Runtime::Exists() { return g_current != nullptr; }

void Runtime::Frame(float realDt) {
  Clock& c = clock;
  c.frame += 1;
  if (c.restarted) {
    // A window's first frame of a level carries the level's set-up: counted in full it would
    // eat the start freeze, so play and scripts would begin earlier than headless.
    realDt = std::min(realDt, Time::kHeadlessFrame);
    c.restarted = false;
  }
  const uint64_t playedBefore = c.playFrame();
  // Counted in game time at full speed, so a script or the hint's demonstration meets the same
  // moment of play whatever the display's rate or a slow frame; a headless frame is one.
  c.playFrames += static_cast<double>(std::min(realDt * c.speed, Time::kMaxFrameTime)) / Time::kHeadlessFrame;
  if (c.speed < 1) {
    // Slow motion runs the game only on frames that complete a play frame, each with the
    // real time since the last, so one of them gains what a frame at full speed gains: every
    // step, wait and per-frame habit of play falls as it would there. The frames between only
    // draw, bodies moved on by the time held back.
    c.heldRealTime += realDt;
    if (c.playFrame() == playedBefore) {
      for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->FrameEnd();
      return;
    }
    realDt = static_cast<float>(c.heldRealTime);
    c.heldRealTime = 0;
  }
  c.unscaledDeltaTime = realDt;
  c.realTime += realDt;
  float scaled = std::min(realDt * c.timeScale * c.speed, Time::kMaxFrameTime);
  if (scaled < 0) scaled = 0;

  // 1. platform events and input
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->FrameBegin();
  // 2. answers of services
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->ServicesPhase();

  // 3. physics steps
  scene.RunPendingStarts();
  c.accumulator += scaled;
  // Steps are counted in whole fixed steps; a tiny epsilon keeps 0.02 from missing by rounding.
  while (c.accumulator + 1e-9 >= Time::kFixedStep) {
    c.accumulator -= Time::kFixedStep;
    c.inPhysicsStep = true;
    c.deltaTime = Time::kFixedStep;
    scene.RunFixedUpdate();
    scheduler.ResumePhysicsStep();
    for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->PhysicsStep(Time::kFixedStep);
    for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->AfterPhysicsStep();
    c.inPhysicsStep = false;
  }
  if (c.accumulator < 0) c.accumulator = 0;

  // 4. per-frame work
  c.deltaTime = scaled;
  c.gameTime += scaled;
  scene.RunPendingStarts();
  scene.RunUpdate();

  // 5. routines and delayed calls
  scheduler.ResumeFrame(c.gameTime, c.realTime, c.frame);
  scheduler.RunDelayedCalls(c.gameTime);

  // 6. late work, tweens, animators
  scene.RunLateUpdate();
  tweens.Step(scaled, realDt);
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->LatePhase(scaled, realDt);

  // 7. deferred destroys
  scene.FlushDestroyed();

  // 8. render
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->FrameEnd();
}

// ---- Time ----
float Time::deltaTime() { return Runtime::Get().clock.deltaTime; }
float Time::unscaledDeltaTime() { return Runtime::Get().clock.unscaledDeltaTime; }
double Time::time() { return Runtime::Get().clock.gameTime; }
double Time::unscaledTime() { return Runtime::Get().clock.realTime; }
float Time::timeScale() { return Runtime::Get().clock.timeScale; }
void Time::SetTimeScale(float s) {
  float& scale = Runtime::Get().clock.timeScale;
  const float to = s < 0 ? 0 : s;
  if (to != scale) Trace::Event("time_scale", [&] { return Json{{"from", scale}, {"to", to}}; });
  scale = to;
}
uint64_t Time::frameCount() { return Runtime::Get().clock.frame; }
float Time::speed() { return Runtime::Get().clock.speed; }
void Time::SetSpeed(float s) {
  float& speed = Runtime::Get().clock.speed;
  const float to = std::clamp(s, 0.05f, 1.0f);
  if (to != speed) Trace::Event("speed", [&] { return Json{{"from", speed}, {"to", to}}; });
  speed = to;
}
uint64_t Time::playFrame() { return Runtime::Get().clock.playFrame(); }
bool Time::inPhysicsStep() { return Runtime::Get().clock.inPhysicsStep; }
float Time::physicsAlpha() {
  const Clock& c = Runtime::Get().clock;
  // Between slow motion's play frames the time held back moves the picture on.
  const double held = c.heldRealTime * c.timeScale * c.speed;
  return static_cast<float>(std::clamp((c.accumulator + held) / kFixedStep, 0.0, 1.0));
}

void Time::RestartFixedSteps() {
  Clock& c = Runtime::Get().clock;
  c.accumulator = 0;
  // A slow frame's part of a play frame is dropped too: a script timed from here meets the
  // same steps at any speed.
  c.playFrames = std::floor(c.playFrames + 1e-9);
  c.heldRealTime = 0;
  c.restarted = true;
}

Random& Random::Global() { return Runtime::Get().random; }

}  // namespace eng
