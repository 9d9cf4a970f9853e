#pragma once
// The in-game heads-up display. The panels over a level are declared with it, so that the
// flow and level-play code reach every in-game screen through this one header.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "engine/time/tween.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/level_map.hpp"
#include "game/level/map_views.hpp"

namespace eng {
class Text;
class Image;
class GridLayoutGroup;
}  // namespace eng

namespace game {

class GameUI : public eng::Component, public ICleanable, public IRoundDisplay {
  SF_COMPONENT(GameUI)
 public:
  static inline GameUI* Instance = nullptr;
  // Logical width the round marks and their gaps span, in the holder's layout units.
  static constexpr float kMarkSpan = 376.2f;
  static constexpr float kMarkCell = 34;
  static constexpr float kSpecialMarkSpacing = 171.1f;

  LevelDataPtr levelData = MakeLevelData(0, GameMode::Normal);
  LevelDataPtr previousData = MakeLevelData(0, GameMode::Normal);
  eng::Handle<eng::Text> levelText;
  eng::Handle<eng::GameObject> roundObj;
  std::vector<eng::Handle<eng::GameObject>> levelMarks;
  eng::Handle<eng::GridLayoutGroup> levelMarkHolder;
  eng::Handle<eng::Image> progressBar;
  int currentChallengeRound = 0;
  int currentTotalRound = 0;
  std::string lockSprite = "round_mark_lock", unlockSprite = "round_mark_done", normalSprite = "round_mark";
  eng::Color red = eng::Color::Hex(0xFF6B6B);
  eng::Handle<eng::GameObject> starObj;
  std::vector<eng::Handle<eng::Image>> stars;
  std::string starSprite = "star", noStarSprite = "star_slot";
  std::vector<eng::Handle<eng::GameObject>> buttons;
  eng::Handle<eng::GameObject> replayBtn, timeObj, startTimerObj, specialLevelPopUp, bonusLevelPopUp;
  // The button set shown for this level (an index of `buttons`).
  int buttonSet = -1;
  // The level's name from its data, shown for a moment as the level starts.
  eng::Handle<eng::GameObject> levelNameObj;
  eng::Handle<eng::Text> levelNameText;
  static constexpr float kLevelNameSeconds = 2.2f;  // game seconds before it fades

  void Awake() override;
  void OnDestroy() override;
  // Sets the HUD up for a level; the level is now what the back key acts on.
  void SetUp(LevelDataPtr levelData);
  void Clean() override {}
  void Show() { Active(); }
  void Active();
  void Deactive();
  bool visible() const;

  // Shows `name` under the title, then fades it; an empty name hides it at once.
  void ShowLevelName(const std::string& name);

  // Round `r` (from 0) has been reached.
  void UpdateRound(int r) override;
  void CollectStar(int round);
  void AddStar(int total);
  void ResetStar() override;
  eng::GameObject* GetMarkSpecial(int index) const override;
  void ActiveBonusPopUp() override;
  // The skip button: a rewarded advertisement pays for the skip.
  void SkipLevelIngame();
  // Skips the level in play (one round of a special level) and stores what a skip stores.
  void OnRewardedSkip();
  // Horizontal gap between the marks of a challenge level with `startPoints` start points.
  static float MarkSpacing(int startPoints);

 private:
  eng::Routine DotEffect(int r, float target);
  eng::Routine StarPulse(int slot);
  void SetMark(int i, const std::string& sprite);
  eng::TweenPtr fadeName_;
  float namePlateAlpha_ = -1;  // the name plate's own alpha, read once
};

}  // namespace game

#include "game/ui/ingame/panels.hpp"
#include "game/ui/ingame/win_game_panel.hpp"

namespace game {

// The in-game screens of the main scene, built on `canvas` (the flying coins get their own
// overlay next to it, above the top bar).
struct InGameScreens {
  GameUI* hud = nullptr;
  WinGamePanel* win = nullptr;
  GameOverPanel* over = nullptr;
  PausePanel* pause = nullptr;
  SkipConfirm* skip = nullptr;
  Get3StarController* get3Star = nullptr;
};
InGameScreens BuildInGameScreens(eng::GameObject* canvas);
// Registers the component types and the art of the in-game screens.
void RegisterInGameTypes();

}  // namespace game
