// Text a player can read on a phone: every line shown on the built screens stays at least
// 14 px tall at 540x960 (28 px of the 1080x1920 layout), after best fit and size tags.
#include <gtest/gtest.h>

#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/assets.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/cloud/level_counts.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/ingame/panels.hpp"
#include "game/ui/ingame/win_game_panel.hpp"

using namespace game;

namespace {

constexpr float kSmallestText = 28;  // layout pixels: 14 px on a 540x960 screen

// Walks up through the parents and prepends each name, so the root comes first, as in
// "Main/Pages/Home/ChapterButton".
std::string PathOf(const eng::GameObject* go) {
  std::string p = go->name();
  for (const eng::GameObject* at = go->parent(); at; at = at->parent()) p = at->name() + "/" + p;
  return p;
}

// Each test gets a fresh main scene over an in-memory store, brings a screen up by taps or direct
// controller calls, runs frames, and then measures the text laid out at that moment. The store is
// declared before the runtime, so it is destroyed after it.
struct Legibility : ::testing::Test {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  std::unique_ptr<eng::Runtime> rt;

  void SetUp() override {
    // The preferences and the static services outlive a single test, so they are set before the
    // scene is built; otherwise it could start from a previous test's state.
    SetPrefs(&store);
    MasterControl::Reset();
    AnalyticsManager::Reset();
    LevelCounts::Reset();
    rt = std::make_unique<eng::Runtime>();
    SetUpMainScene(*rt);
    eng::InstallUiScriptHooks();
    ASSERT_TRUE(Controller::Instance && GameController::Instance);
    Frames(2);
  }
  void TearDown() override {
    // The scene goes first, while the preferences still point at a live store.
    rt.reset();
    SetPrefs(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(eng::Time::kHeadlessFrame);
  }
  // Presses and releases in separate frames, then runs 40 more for the screen to change. A path
  // that isn't found ends only this helper, not the calling test, which goes on with the screen it
  // already had.
  void Tap(const std::string& path) {
    auto at = eng::InputScript::locateWidget ? eng::InputScript::locateWidget(path) : std::nullopt;
    ASSERT_TRUE(at) << path;
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Down, *at);
    Frames(1);
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Up, *at);
    Frames(40);
  }
  // Each visible line under its minimum, as "path: size 'text'".
  std::vector<std::string> SmallLines() {
    std::vector<std::string> small;
    for (eng::Text* t : eng::CurrentScene().FindObjectsOfType<eng::Text>()) {
      if (!t->gameObject()->activeInHierarchy() || !t->enabled() || t->text.empty()) continue;
      // The size is taken per laid-out run, so one text can give several entries. Runs of spaces
      // alone are skipped, and a run of exactly 28 passes. The printed size is cut to a whole
      // number: 27.9 shows as 27.
      for (const eng::TextRun& run : t->Layout())
        if (run.text.find_first_not_of(' ') != std::string::npos && run.size < kSmallestText)
          small.push_back(PathOf(t->gameObject()) + ": " + std::to_string(static_cast<int>(run.size)) + " '" + run.text + "'");
    }
    return small;
  }
  void ExpectLegible(const char* screen) {
    // These failures don't stop the test, so one run reports every small line on each screen it
    // reaches.
    for (const std::string& line : SmallLines()) ADD_FAILURE() << screen << ": " << line;
  }
};

TEST_F(Legibility, EveryScreenOfTheMenusReadsAtPhoneSize) {
  auto& p = PrefInfo1::Get();
  for (int level = 1; level <= 15; ++level) {
    p.SaveStateLevel(level, GameMode::Normal, level == 3 ? 1 : 2);
    // Stars cycle 2, 3, 1 from level 1 on, so the level list shows all three counts.
    p.SetStarOfLevel(level, 1 + level % 3, GameMode::Normal);
  }
  p.SetCurrentLevel(15, GameMode::Normal);
  store.SetString("UserPass14_0", "12345/67890");
  // The tap paths start on the home page, so the test returns there before each new branch.
  Controller::Instance->OnClickButtonHome();
  Frames(40);
  ExpectLegible("home");
  Tap("Main/Pages/Home/ChapterButton");
  ExpectLegible("chapters");
  Tap("Main/Pages/MenuChapter/ListChapter/Buttons/Chapter2/Card");
  ExpectLegible("level list");
  Controller::Instance->OnClickButtonHome();
  Frames(40);
  Tap("Main/Pages/Home/Mid/ModeButton");
  ExpectLegible("modes");
  Tap("Main/Pages/ModeMenu/HardMode");
  ASSERT_TRUE(Controller::Instance->messagePanel->visible());
  ExpectLegible("the modes' lock message");
  Controller::Instance->messagePanel->OnClickClose();
  Controller::Instance->OnClickButtonHome();
  Frames(40);
  Tap("Main/Pages/Home/Mid/ShopButton");
  ASSERT_EQ(Controller::Instance->current, screen::shop);
  ExpectLegible("skins");
  Controller::Instance->OnClickButtonHome();
  Frames(40);
  Tap("Main/Top/TopUI/HomeTop/SettingButton");
  ASSERT_EQ(Controller::Instance->current, screen::setting);
  ExpectLegible("settings");
}

TEST_F(Legibility, TheHudAndTheGameOverPanelReadAtPhoneSize) {
  eng::InputScript lose;
  ASSERT_EQ(lose.LoadFile(AssetPath("levels/normal/002.lose.txt")), "");
  // The script is attached before the level starts, so its input is in place from the first frame
  // of play.
  lose.Attach(eng::Input::Get());
  StartLevel(GameMode::Normal, 2);
  Frames(30);
  ExpectLegible("hud");
  auto* over = GameOverPanel::Instance;
  // Stops as soon as the panel shows, and gives up after 900 frames; the assertion below then
  // reports the timeout.
  for (int i = 0; i < 900 && !over->visible(); ++i) Frames(1);
  ASSERT_TRUE(over->visible());
  Frames(60);
  ExpectLegible("game over");
}

TEST_F(Legibility, TheLevelCompletePanelReadsAtPhoneSize) {
  StartLevel(GameMode::Normal, 2);
  Frames(2);
  auto* gc = GameController::Instance;
  gc->star = 2;
  // Calls the win sequence directly instead of playing the level, so the star count has to be set
  // by hand first. The panel comes up only some time later, hence the 300 frames.
  gc->DisplayWinGame();
  Frames(300);
  ASSERT_TRUE(WinGamePanel::Instance->visible());
  ExpectLegible("level complete");
}

}  // namespace
