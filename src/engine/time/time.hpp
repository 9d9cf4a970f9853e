#pragma once
#include <cstdint>

namespace eng {

// Game and real clocks of the running engine. Game time advances by the scaled frame
// time; real time by the unscaled one.
struct Time {
  static constexpr float kFixedStep = 0.02f;
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;
  static constexpr float kHeadlessFrame = 1.0f / 60.0f;

  static float deltaTime();          // scaled frame time (the fixed step inside a physics step)
  static float unscaledDeltaTime();
  static float fixedDeltaTime() { return kFixedStep; }
  static double time();              // game time since start
  static double unscaledTime();      // real time since start
  static float timeScale();
  static void SetTimeScale(float s);
  static uint64_t frameCount();
  static bool inPhysicsStep();
  static float physicsAlpha();       // fraction of a step left in the accumulator (for drawing)
  // Drops the part of a step already gained: the next physics step comes a whole fixed step
  // of game time from now, as on the first frame of a run.
  static void RestartFixedSteps();
};

struct Clock {
  float timeScale = 1.0f;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  double gameTime = 0;
  double realTime = 0;
  double accumulator = 0;
  uint64_t frame = 0;
  bool inPhysicsStep = false;
};

}  // namespace eng
