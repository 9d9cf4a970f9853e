#pragma once
// The home screen: the play button that plays whatever comes next, and the ways to the
// chapters, the modes and the shop.
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/panel.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/level_map.hpp"

namespace eng {
class Text;
class SkeletonAnimation;
}  // namespace eng

namespace game {

class MenuObjects;
class ChallengeButtonManager;
class LevelButtonManager;
class VersionUpdate;

class HomeController : public Panel, public ICleanable {
  SF_COMPONENT(HomeController)
 public:
  static inline HomeController* Instance = nullptr;
  // The level the play button starts (set by the random replay too).
  LevelDataPtr levelData = MakeLevelData(0, GameMode::Normal);
  int levelMax = 1;
  eng::Handle<eng::Text> currentLevelText;
  eng::Handle<eng::GameObject> top;  // the upper part of the home screen
  eng::Handle<eng::GameObject> midPanel;
  eng::Handle<eng::GameObject> homeButton;
  std::vector<eng::Handle<eng::GameObject>> settingButtons;
  eng::Handle<MenuObjects> menuObj;
  eng::Handle<eng::SkeletonAnimation> groupAni;
  eng::Handle<ChallengeButtonManager> challengeButtonManager;
  eng::Handle<LevelButtonManager> levelButtonmanager;
  eng::Handle<VersionUpdate> versionUpdate;

  void Awake() override { Init(); }
  // The stored "Version" goes to the update notice once the home screen exists.
  void Start() override;
  void OnDestroy() override;
  void OnDisable() override;
  void Init() override { Instance = this; }
  void Clean() override {}
  void Show();
  void Hide();
  void SetUp() override;
  void displayTop();
  // Hides the upper part of the home screen (the level-play controller does on a switch).
  static void HideTop();
  void OnClickShopBtn();
  void OnClickSettingButton();
  // Asks the watch-ad gate first; it plays on once the gate opens.
  void OnClickPlayNowBtn();
  // What the play button starts: a bonus level that is due, or the next normal level.
  void PlayNowChoice();
  void OnPlayNow();
  void OnPlayNowSpecialLevel(int level);
  void ActiveLevel();
  void PlayChallenge(GameMode mode);
  void PlayChallenge2() { PlayChallenge(GameMode::Special); }
  void OpenChallenge();
  void ChangeSkin();
  void OpenStore();
  void OnBack() override;

 private:
  // Makes the level's map the one in play and hands it to the controller.
  void Start(LevelDataPtr data);
};

// The play button: acts at the end of its press.
class ButtonPlayNow : public AnimatedButton {
  SF_COMPONENT(ButtonPlayNow)
 protected:
  void Action() override;
};

// What the play button offers.
struct PlayChoice {
  enum class Kind { Normal, Bonus, Random } kind = Kind::Normal;
  int level = 1;  // the normal level, or the coin level of a bonus
};
// N: the stored current normal level + 1, at most the last level.
int NextNormalLevel();
// The coin level that belongs to the next normal level n when n is a bonus point, else 0.
int BonusLevelAt(int n, int firstBonusLevel);
// The coin level whose bonus point is open at n (not yet won or skipped), else 0.
int OpenBonusLevelAt(int n, int firstBonusLevel);
// The label and choice of the play button for the stored progress.
PlayChoice HomeChoice(int firstBonusLevel, bool specialLevelOn);
std::string HomeLabel(int firstBonusLevel);

}  // namespace game
