#pragma once
// A main scene with nothing in play, for dropping pieces of a level straight into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/prefab.hpp"
#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/ui/menus/home_controller.hpp"

namespace game {

struct Playground : ::testing::Test {
  eng::KeyValueStore store;
  std::unique_ptr<eng::Runtime> rt;
  void SetUp() override {
    SetPrefs(&store);
    rt = std::make_unique<eng::Runtime>();
    SetUpMainScene(*rt);
    // Pieces are dropped straight into play: the home screen the run opens on steps aside.
    if (auto* home = HomeController::Instance) home->Hide();
  }
  void TearDown() override {
    rt.reset();
    SetPrefs(nullptr);
  }
  eng::GameObject* Load(const std::string& json) {
    auto r = eng::LoadPrefab(json, "inline.json", nullptr, rt->scene);
    EXPECT_TRUE(r.root) << r.error;
    return r.root;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(1.0f / 60);
  }
};

// Pieces of a level loaded under one root, and input played from the next frame on.
struct PieceWorld : Playground {
  eng::GameObject* Load(const std::string& children) {
    return Playground::Load(R"({"format":1,"root":{"name":"W","children":[)" + children + "]}}");
  }
  void Play(const std::string& text, int frames) {
    eng::InputScript s;
    ASSERT_EQ(s.Parse(text), "");
    // Kept: the input calls back into it on every later frame.
    script = std::make_unique<eng::InputScript>();
    for (auto e : s.events()) {
      e.frame += eng::Runtime::Get().clock.frame;
      script->Add(e);
    }
    script->Attach(eng::Input::Get());
    Frames(frames);
  }
  std::unique_ptr<eng::InputScript> script;
};

}  // namespace game
