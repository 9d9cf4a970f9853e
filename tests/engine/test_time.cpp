#include <gtest/gtest.h>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

using namespace eng;

namespace {

class Host : public Component {
  SF_COMPONENT(Host)
};
const ComponentType& Host::Type() {
  static ComponentType& t = Describe<Host>("TestHost").type();
  return t;
}

struct TimeTest : ::testing::Test {
  Runtime rt;
  Host* host = nullptr;
  void SetUp() override { host = rt.scene.CreateObject("H")->AddComponent<Host>(); }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) rt.Frame(dt);
  }
};

Routine Steps(std::vector<std::string>& log) {
  log.push_back("begin");
  co_await Wait::NextFrame();
  log.push_back("frame");
  co_await Wait::Seconds(0.5f);
  log.push_back("half");
}

TEST_F(TimeTest, RoutineRunsToFirstWaitWhenStarted) {
  std::vector<std::string> log;
  host->StartCoroutine(Steps(log));
  EXPECT_EQ(log, std::vector<std::string>{"begin"});
  Frames(1);
  EXPECT_EQ(log.size(), 2u);
  Frames(29);  // 0.483 s
  EXPECT_EQ(log.size(), 2u);
  Frames(2);
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(TimeTest, DeactivationStopsRoutinesOfItsComponents) {
  std::vector<std::string> log;
  auto h = host->StartCoroutine(Steps(log));
  EXPECT_TRUE(h.running());
  host->gameObject()->SetActive(false);
  EXPECT_FALSE(h.running());
  host->gameObject()->SetActive(true);
  Frames(60);
  EXPECT_EQ(log, std::vector<std::string>{"begin"});
}

Routine Waiter(bool& game, bool& real) {
  co_await Wait::RealSeconds(0.3f);
  real = true;
}
Routine GameWaiter(bool& game) {
  co_await Wait::Seconds(0.3f);
  game = true;
}

TEST_F(TimeTest, TimeScaleZeroFreezesGameTimeAndPhysicsButNotRealTime) {
  bool game = false, real = false;
  int steps = 0;
  host->StartCoroutine(Waiter(game, real));
  host->StartCoroutine(GameWaiter(game));
  auto counter = [](int& n) -> Routine {
    for (;;) {
      co_await Wait::PhysicsStep();
      ++n;
    }
  };
  host->StartCoroutine(counter(steps));
  Time::SetTimeScale(0);
  Frames(30);
  EXPECT_TRUE(real);
  EXPECT_FALSE(game);
  EXPECT_EQ(steps, 0);
  EXPECT_DOUBLE_EQ(Time::time(), 0.0);
  Time::SetTimeScale(1);
  Frames(30);
  EXPECT_TRUE(game);
  EXPECT_EQ(steps, 25);  // 0.5 s at 50 steps a second
}

TEST_F(TimeTest, FrameTimeIsCappedAtAThirdOfASecond) {
  rt.Frame(5.0f);
  EXPECT_NEAR(Time::time(), 1.0 / 3.0, 1e-6);
}

// A window's frames are as long as the display and the load make them: play frames, which
// scripts are timed on, count game time at full speed in 1/60 s, and the frame after a level's
// set-up (a restart of the fixed steps) counts as one such frame however long it took.
TEST_F(TimeTest, PlayFramesCountGameTimeAndASetUpFrameCountsAsOne) {
  struct Case {
    const char* what;
    float firstFrame, frame;  // seconds: the frame after the restart, then each one after
    int frames;
    uint64_t playFrames;
    double realTime;
  };
  const Case cases[] = {
      {"headless frames", 1.0f / 60, 1.0f / 60, 12, 12, 12.0 / 60},
      {"a 30 Hz window", 1.0f / 30, 1.0f / 30, 12, 23, 23.0 / 60},
      {"a set-up of half a second, then 60 Hz", 0.5f, 1.0f / 60, 12, 12, 12.0 / 60},
      {"a set-up of half a second, then 30 Hz", 0.5f, 1.0f / 30, 7, 13, 13.0 / 60},
  };
  for (const Case& c : cases) {
    Frames(3);
    Time::RestartFixedSteps();
    const uint64_t from = Time::playFrame();
    const double real = Time::unscaledTime();
    rt.Frame(c.firstFrame);
    Frames(c.frames - 1, c.frame);
    EXPECT_EQ(Time::playFrame() - from, c.playFrames) << c.what;
    EXPECT_NEAR(Time::unscaledTime() - real, c.realTime, 1e-6) << c.what;
  }
}

Routine Child(std::vector<int>& out) {
  out.push_back(1);
  co_await Wait::NextFrame();
  out.push_back(2);
}
Routine Parent(std::vector<int>& out) {
  co_await Child(out);
  out.push_back(3);
}

TEST_F(TimeTest, AwaitingAChildRoutineContinuesAfterIt) {
  std::vector<int> out;
  host->StartCoroutine(Parent(out));
  EXPECT_EQ(out, std::vector<int>{1});
  Frames(1);
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
}

TEST_F(TimeTest, DelayedCallsAndTweens) {
  int calls = 0;
  host->Invoke([&] { ++calls; }, 0.1f);
  auto* go = host->gameObject();
  bool done = false;
  Tweens::MoveLocal(go->transform(), {10, 0, 0}, 0.5f)->SetEase(Ease::Linear).OnComplete([&] { done = true; });
  Frames(6);  // 0.1 s
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(go->transform().localPosition().x, 2.0f, 1e-3);
  Frames(30);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 10.0f);
  // A tween on a destroyed object just stops.
  auto t = Tweens::Scale(go->transform(), {3, 3, 3}, 1);
  rt.scene.Destroy(go);
  Frames(2);
  EXPECT_FALSE(t->active());
}

TEST(TweenPath, CatmullRomPassesThroughWaypoints) {
  std::vector<Vec3> pts{{0, 0, 0}, {1, 2, 0}, {3, 0, 0}};
  for (auto type : {PathType::Linear, PathType::CatmullRom}) {
    EXPECT_EQ(Tweens::SamplePath(pts, 0, type), pts[0]);
    Vec3 mid = Tweens::SamplePath(pts, 0.5f, type);
    EXPECT_NEAR(mid.x, 1, 1e-5);
    EXPECT_NEAR(mid.y, 2, 1e-5);
    EXPECT_EQ(Tweens::SamplePath(pts, 1, type), pts[2]);
  }
  EXPECT_NEAR(Evaluate(Ease::OutBack, 1), 1, 1e-5);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

}  // namespace

TEST_F(TimeTest, DelayedCallsStopWhenTheirObjectIsDeactivated) {
  int calls = 0;
  host->Invoke([&] { ++calls; }, 0.1f);
  host->Invoke([&] { ++calls; }, 0.2f);
  host->gameObject()->SetActive(false);
  Frames(30);
  EXPECT_EQ(calls, 0);
  // Active again, it starts afresh: only calls made now run.
  host->gameObject()->SetActive(true);
  host->Invoke([&] { ++calls; }, 0.1f);
  Frames(30);
  EXPECT_EQ(calls, 1);
}

// Slow motion: two frames at half speed play what one plays at full speed, on every clock the
// game reads (physics steps, game time, frames of routines, play frames), a stopped time
// scale included; the frame between only draws.
TEST(SlowMotion, HalfSpeedPlaysOneFrameOfFullSpeedEveryTwoFrames) {
  struct Seen {
    int steps = 0, resumes = 0;
    double gameTime = 0;
    uint64_t playFrame = 0;
    bool operator==(const Seen&) const = default;
  };
  auto play = [](float speed, float timeScale, int frames) {
    Runtime r;
    Seen seen;
    Time::SetSpeed(speed);
    Time::SetTimeScale(timeScale);
    auto* h = r.scene.CreateObject("H")->AddComponent<Host>();
    h->StartCoroutine([](Seen& s) -> Routine {
      for (;;) {
        co_await Wait::NextFrame();
        ++s.resumes;
      }
    }(seen));
    h->StartCoroutine([](Seen& s) -> Routine {
      for (;;) {
        co_await Wait::PhysicsStep();
        ++s.steps;
      }
    }(seen));
    for (int i = 0; i < frames; ++i) r.Frame(1.0f / 60);
    seen.gameTime = Time::time();
    seen.playFrame = Time::playFrame();
    return seen;
  };
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    for (int n : {1, 7, 60, 61}) {
      EXPECT_EQ(play(0.5f, scale, 2 * n), play(1, scale, n)) << n << " frames";
      // The odd frame belongs to the next play frame, which has not played yet.
      EXPECT_EQ(play(0.5f, scale, 2 * n + 1), play(1, scale, n)) << n << " frames and a half";
    }
  }
}
