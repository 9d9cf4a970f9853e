// The run's trace, and the engine's hands-off parts that outside checks rely on: the app
// loop's audio clock, scripted taps that miss, layer names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/app.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/object.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"

namespace {

using namespace eng;

// Collects events in memory instead of a file. The callback holds a pointer to this object, so a
// Sink must stay where it was built while tracing runs, and its destructor closes the trace so
// that no later event reaches a dead one.
struct Sink {
  std::vector<Json> lines;
  Sink() {
    Trace::SetSink([this](const Json& j) { lines.push_back(j); });
  }
  ~Sink() { Trace::Close(); }
  // Returns copies in the order the events arrived, so tests can index them by position.
  std::vector<Json> Of(const std::string& event) const {
    std::vector<Json> out;
    for (auto& l : lines)
      if (l["event"] == event) out.push_back(l);
    return out;
  }
};

TEST(Trace, OffItBuildsNothingOnItWritesOneLinePerEventWithItsFrame) {
  int built = 0;
  // Tracing has not been turned on here, so the builder must not run at all: an event that is off
  // costs no JSON.
  Trace::Event("x", [&] {
    ++built;
    return Json::object();
  });
  EXPECT_EQ(built, 0);

  Runtime rt;
  // Two frames before the file opens make the first event carry frame 2, so a counter that started
  // with the trace would be caught.
  rt.Frame(Time::kHeadlessFrame);
  rt.Frame(Time::kHeadlessFrame);
  const std::string path = (std::filesystem::path(testing::TempDir()) / "trace_test.jsonl").string();
  ASSERT_TRUE(Trace::Open(path));
  Trace::Event("first", Json{{"a", 1}});
  rt.Frame(Time::kHeadlessFrame);
  Trace::Event("second", [&] {
    ++built;
    return Json{{"b", "two"}};
  });
  Trace::Close();
  EXPECT_EQ(built, 1);
  std::ifstream in(path);
  std::string one, two, three;
  ASSERT_TRUE(std::getline(in, one) && std::getline(in, two));
  // The failed third read is what proves that each event wrote exactly one line.
  EXPECT_FALSE(std::getline(in, three));
  EXPECT_EQ(Json::parse(one), (Json{{"frame", 2}, {"event", "first"}, {"a", 1}}));
  EXPECT_EQ(Json::parse(two), (Json{{"frame", 3}, {"event", "second"}, {"b", "two"}}));
  // A file in a directory that does not exist cannot be opened, and the failed attempt must leave
  // tracing off.
  EXPECT_FALSE(Trace::Open((std::filesystem::path(testing::TempDir()) / "no" / "such" / "dir.jsonl").string()));
  EXPECT_FALSE(Trace::On());
}

TEST(Trace, StoreWritesSoundsAndTimeScaleChangesAreEvents) {
  Runtime rt;
  Sink sink;
  KeyValueStore store = KeyValueStore::InMemory();
  store.SetInt("Coin", 15);
  store.SetInt("Coin", 15);  // the same value writes nothing
  store.SetString("Name", "ann");
  store.DeleteKey("Name");
  Time::SetTimeScale(0);
  // Setting the scale it already has is no change, so these three calls give two events, to 0 and
  // then to 1.
  Time::SetTimeScale(0);
  Time::SetTimeScale(1);
  AudioClip clip("beep", 1, std::vector<int16_t>(4410, 0));
  Audio::Get().SetEffectsVolume(0.5f);
  // The event reports the volume after mixing: 0.5 for effects times 0.8 for this call is 0.4.
  Audio::Get().PlayEffect(&clip, 0.8f);
  Audio::Get().PlayMusic(&clip, false);
  Audio::Get().StopMusic();

  auto stores = sink.Of("store");
  ASSERT_EQ(stores.size(), 3u);
  EXPECT_EQ(stores[0]["key"], "Coin");
  EXPECT_EQ(stores[0]["value"], 15);
  EXPECT_EQ(stores[1]["value"], "ann");
  EXPECT_EQ(stores[2]["deleted"], true);
  auto scales = sink.Of("time_scale");
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_EQ(scales[0]["to"], 0.0);
  EXPECT_EQ(scales[1]["to"], 1.0);
  auto sounds = sink.Of("sound");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]["clip"], "beep");
  EXPECT_EQ(sounds[0]["channel"], "effects");
  EXPECT_NEAR(sounds[0]["volume"].get<double>(), 0.4, 1e-6);
  EXPECT_EQ(sounds[1]["channel"], "music");
  // The effects volume is reached through a global accessor, so it is put back for the tests that
  // follow.
  Audio::Get().SetEffectsVolume(1);
}

// The app loop hands each frame's time to the audio back end, so the silent one ends a track
// when a device would.
TEST(AppAudio, TheLoopKeepsTheMusicClock) {
  AppOptions o;
  o.headless = true;
  o.frames = 70;  // a little over a second
  App app(o);
  Audio::Install(nullptr);
  AudioClip clip("short", 1, std::vector<int16_t>(44100, 0));  // one second
  Audio::Get().PlayMusic(&clip, false);
  EXPECT_TRUE(Audio::Get().IsMusicPlaying());
  app.Run();
  EXPECT_FALSE(Audio::Get().IsMusicPlaying());
  EXPECT_EQ(Audio::Get().CurrentMusic(), nullptr);
}

TEST(InputScriptTaps, ATapThatFindsNoWidgetIsAnErrorAndPressesNothing) {
  Runtime rt;
  Input& in = Input::Get();
  // Stands in for the UI: one path has a place on screen and every other path is reported as not
  // found.
  InputScript::locateWidget = [](const std::string& path) -> std::optional<Vec2> {
    if (path == "Main/Here") return Vec2{10, 20};
    return std::nullopt;
  };
  Sink sink;
  InputScript script;
  ASSERT_EQ(script.Parse("1 tap Main/Gone\n3 tap Main/Here\n"), "");
  script.Attach(in);
  int downs = 0, ups = 0;
  // Five frames cover the failed tap of frame 1 and the good one of frame 3 with its release.
  // Summing the per-frame flags shows the failed tap added no press.
  for (int f = 0; f < 5; ++f) {
    rt.Frame(Time::kHeadlessFrame);
    downs += Input::GetMouseButtonDown(0);
    ups += Input::GetMouseButtonUp(0);
  }
  EXPECT_EQ(script.errors(), 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  auto errors = sink.Of("script_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["path"], "Main/Gone");
  // The locator is a static member and would stay set for later tests. The frame hook is cleared
  // before the script it was attached for goes out of scope.
  InputScript::locateWidget = nullptr;
  in.beforeFrame = nullptr;
}

TEST(LayerNames, ANameOutlivesTheCallThatReadsIt) {
  // Copied into a string of its own, because layer 30 is redefined below and this name is needed
  // again to restore it.
  const std::string before(Layers::LayerToName(30));
  Layers::Define(30, "A layer whose name is longer than any short string");
  // The view is read after the call has returned, so it must point at storage that lasts. A name
  // too long for a string's inline buffer makes a view of a temporary show up.
  std::string_view name = Layers::LayerToName(30);
  EXPECT_EQ(name, "A layer whose name is longer than any short string");
  EXPECT_EQ(Layers::LayerToName(0), "Default");
  EXPECT_EQ(Layers::LayerToName(40), "");
  Layers::Define(30, before);
}

}  // namespace
