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
  // Slow motion: the share of real time that game time and physics get on top of the time
  // scale (1 = full speed, 0.5 = half), in [0.05, 1]. Below 1 the game runs only on the
  // frames that complete a play frame (below), and the frames between only draw. The game's
  // own time-scale changes (freeze, pause) keep working under it.
  static float speed();
  static void SetSpeed(float s);
  // Frames counted in game time at full speed: a 1/60 s frame counts one at speed 1, one every
  // second frame at 0.5; a 1/30 s frame of a window counts two. Still counting while the time
  // scale stops the game. Input scripts are timed on it, so a script plays the same game at
  // any speed and any frame rate.
  static uint64_t playFrame();
  static bool inPhysicsStep();
  static float physicsAlpha();       // fraction of a step left in the accumulator (for drawing)
  // Drops the part of a step already gained: the next physics step comes a whole fixed step
  // of game time from now, as on the first frame of a run. Play frames restart whole too, and
  // the next frame counts as one headless frame at most, however long the set-up took.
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
  float speed = 1.0f;
  // Frames of 1/60 s at full speed since start; exact in halves and quarters.
  double playFrames = 0;
  double heldRealTime = 0;  // real seconds of slow-motion frames that only drew
  // The next frame follows a restart of the fixed steps (a level's set-up): the time that frame
  // took building, loading or opening the window is no time of play.
  bool restarted = false;
  uint64_t playFrame() const { return static_cast<uint64_t>(playFrames + 1e-9); }
  bool inPhysicsStep = false;
};

}  // namespace eng
