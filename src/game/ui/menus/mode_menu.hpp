#pragma once
// The mode menu: a button per extra mode with its progress, gated on normal levels cleared.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/panel.hpp"
#include "game/level/catalogue.hpp"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

class ModeButton;

class ChallengeButtonManager : public Panel {
  SF_COMPONENT(ChallengeButtonManager)
 public:
  static inline ChallengeButtonManager* Instance = nullptr;
  std::vector<eng::Handle<ModeButton>> buttons;
  // Answers whether the device is online; the desktop is taken to be.
  static inline std::function<bool()> isOnline;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Show();
  void Hide();
  void Active() override;
  void ToHome();
  void OnBack() override { ToHome(); }
  void ShowLevelList(int mode);
};

class ModeButton : public AnimatedButton {
  SF_COMPONENT(ModeButton)
 public:
  GameMode mode = GameMode::Challenge;
  eng::Handle<eng::Text> levelText;
  eng::Handle<eng::Image> progressImg;
  eng::Handle<eng::GameObject> completeMark;
  eng::Handle<eng::GameObject> lockMark;  // shown while the normal levels needed are not cleared

  void SetUp();
  void PlayNow();

 protected:
  void Action() override { PlayNow(); }
};

// Normal levels a player must clear before the extra modes open ("HardestLevelUnlock").
int HardestLevelUnlock();
// Coin levels come out of order (after every 15th normal level, through special bonus pins),
// so each opens on its own: once won or skipped, or once the player has passed the normal level
// it follows. Those past the last one the campaign leads to open one by one, each when the one
// before it is won or skipped; the test switch opens all.
bool CoinLevelOpen(int n);
// The last coin level the campaign leads to (26 with 402 normal levels).
int LastBonusCoinLevel();
int CoinLevelsDone();
// What a locked coin level asks for.
std::string CoinLevelLockLine(int n);
// True once per install, when `wonLevel` is the normal level that opens the extra modes;
// stored as "ModesOpenTold" so the news comes once.
bool TakeModesOpenNews(int wonLevel);

}  // namespace game
