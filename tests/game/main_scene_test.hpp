#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/runtime.hpp"
#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"

// A test that drives the real main scene headless, its progress in an in-memory store.
struct MainSceneTest : ::testing::Test {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  std::unique_ptr<eng::Runtime> rt;
  game::Controller* c = nullptr;
  game::GameController* gc = nullptr;

  // The run-wide services start each test empty and read and write `store`.
  void ResetServices() {
    game::SetPrefs(&store);
    game::MasterControl::Reset();
    game::AnalyticsManager::Reset();
  }
  // A new runtime holding the whole main scene; with `scriptHooks`, taps by widget path work.
  void BuildScene(bool scriptHooks) {
    rt.reset();
    rt = std::make_unique<eng::Runtime>();
    game::SetUpMainScene(*rt);
    if (scriptHooks) eng::InstallUiScriptHooks();
    c = game::Controller::Instance;
    gc = game::GameController::Instance;
    ASSERT_TRUE(c && gc);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(eng::Time::kHeadlessFrame);
  }
  // A finger down and up on the widget at `path` (from the scene root, needs the script
  // hooks), and the press animation played out. False when no widget is shown there.
  bool TapWidget(const std::string& path) {
    auto at = eng::InputScript::locateWidget ? eng::InputScript::locateWidget(path) : std::nullopt;
    if (!at) return false;
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Down, *at);
    Frames(1);
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Up, *at);
    Frames(20);
    return true;
  }
};
