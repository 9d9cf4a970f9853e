#pragma once
// The menu screens the application controller moves between.
#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"
#include "game/level/catalogue.hpp"
#include "game/level/level_map.hpp"

namespace game {

// The home screen: the play button, the way to the chapters and the modes.
class HomeController : public Panel, public ICleanable {
  SF_COMPONENT(HomeController)
 public:
  static inline HomeController* Instance = nullptr;
  // The level the play button starts (set by the random replay too).
  LevelDataPtr levelData = MakeLevelData(0, GameMode::Normal);
  eng::Handle<eng::GameObject> top;  // the upper part of the home screen

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Clean() override {}
  void Show() { Active(); }
  void Hide() { Deactive(); }
  void SetUp() override;
  void displayTop();
  // Hides the upper part of the home screen (the level-play controller does on a switch).
  static void HideTop();
  void OnClickShopBtn();
  void OnClickPlay();
};

// The chapter menu.
class MenuController : public Panel, public ICleanable {
  SF_COMPONENT(MenuController)
 public:
  static inline MenuController* Instance = nullptr;
  eng::Handle<eng::GameObject> listChapter;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Clean() override {}
  void Show() { Active(); }
  void Hide() { Deactive(); }
  void SetUp(bool toMenu);
};

// A chapter's level list.
class LevelButtonManager : public Panel {
  SF_COMPONENT(LevelButtonManager)
 public:
  static inline LevelButtonManager* Instance = nullptr;
  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Hide() { Deactive(); }
  void Active() override;
};

// The mode menu (challenge, special, coin).
class ChallengeButtonManager : public Panel {
  SF_COMPONENT(ChallengeButtonManager)
 public:
  static inline ChallengeButtonManager* Instance = nullptr;
  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Show();
};

// "Coming soon" after the last level of a mode.
class NotiComingSoon : public PanelInterface {
  SF_COMPONENT(NotiComingSoon)
 public:
  GameMode mode = GameMode::Normal;
  void SetUp(GameMode m);
  void ClosePanel() override { Hide(); }
  void Close() { Hide(); }
  void OnClickHome();
};

// Premium chapter offer and the notice of the next chapter.
class NotiBuyChapter : public PanelInterface {
  SF_COMPONENT(NotiBuyChapter)
 public:
  void ClosePanel() override { Hide(); }
  void Close() { Hide(); }
};
class NotiNextChapter : public PanelInterface {
  SF_COMPONENT(NotiNextChapter)
 public:
  void ClosePanel() override { Hide(); }
  void Close() { Hide(); }
};

// The special-level offer of the home screen.
class SpecialLevelPanel : public PanelInterface {
  SF_COMPONENT(SpecialLevelPanel)
 public:
  void ClosePanel() override { Hide(); }
};

struct MenuScreens {
  HomeController* home = nullptr;
  MenuController* chapters = nullptr;
  LevelButtonManager* levels = nullptr;
  ChallengeButtonManager* modes = nullptr;
  NotiComingSoon* comingSoon = nullptr;
  NotiBuyChapter* buyChapter = nullptr;
  NotiNextChapter* nextChapter = nullptr;
  SpecialLevelPanel* specialLevel = nullptr;
  eng::GameObject* snow = nullptr;  // the home screen's falling snow
};
// Pages go on `pages` (under the in-game screens), notices on `popups` (over them).
MenuScreens BuildMenuScreens(eng::GameObject* pages, eng::GameObject* popups);

}  // namespace game
