#pragma once
// The chapter menu: a card per chapter of the normal mode with its lock, stars and cleared
// levels, and a summary of the whole mode.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"
#include "game/level/level_map.hpp"
#include "game/ui/menus/button_framework.hpp"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

inline constexpr int kLevelsPerChapter = 12;
inline constexpr int kStarsPerChapter = 36;
inline constexpr int kChaptersPerPage = 6;

class ChapterButton;

class MenuController : public Panel, public ICleanable {
  SF_COMPONENT(MenuController)
 public:
  static inline MenuController* Instance = nullptr;
  int currentChapter = 1;
  eng::Handle<ButtonManager> buttonManager;
  eng::Handle<eng::GameObject> listChapter;
  eng::Handle<eng::GameObject> listChapterButton;
  eng::Handle<eng::Text> starText, levelText;
  eng::Handle<eng::GameObject> bestStarObj, bestLevelObj;
  eng::Handle<eng::Image> starImg, levelImg;

  void Awake() override;
  void OnDestroy() override;
  void Init() override { Instance = this; }
  void Clean() override {}
  void Show() { Active(); }
  void Hide();
  using Panel::SetUp;
  void SetUp(bool toMenu);
  void ToHome();
  void OnBack() override { ToHome(); }
  void CheckForUpdate(const std::string& version);
};

class ChapterButtonManager : public ButtonManager {
  SF_COMPONENT(ChapterButtonManager)
 public:
  int page = 1;  // page of the grid shown, 1-based
  eng::Handle<eng::Text> pageText;
  eng::Handle<eng::GameObject> nextPageButton, prevPageButton;

  void Init() override;
  void SetUp(DataPtr d) override;
  void SetUp(DataPtr d, int difficulty);
  void ReCheckPremium();
  void Show(bool toMenu);
  void OnSelected(ButtonAbstract* button) override;
  // The grid's pages: six cards each.
  int PageCount() const;
  void ShowPage(int p);
  void NextPage() { ShowPage(page + 1); }
  void PreviousPage() { ShowPage(page - 1); }
  ChapterButton* Button(int chapter) const;
};

class ChapterButton : public ButtonAbstract {
  SF_COMPONENT(ChapterButton)
 public:
  int chapter = 1;
  int totalStar = 0, totalLevel = 0;
  bool isLock = true;
  bool isCurrentPremium = false;

  eng::Handle<eng::Image> preview;
  eng::Handle<eng::Text> chapterNameText, starText, levelText;
  eng::Handle<eng::GameObject> bgLock;
  eng::Handle<eng::Image> bgChapterImg;
  eng::Handle<eng::GameObject> lockImg;
  eng::Color colorLock{0.55f, 0.57f, 0.68f, 1}, colorUnLock{1, 1, 1, 1};
  eng::Handle<eng::GameObject> buttonUnLockNow;
  eng::Handle<eng::Image> chapterImg;
  std::string normalSprite, currentSprite, unlockSprite;
  eng::Handle<eng::GameObject> currentPremiumChapterImg;
  eng::Handle<eng::GameObject> bestImg;

  using ButtonAbstract::SetUp;
  void SetUp(DataPtr d, int chapterNumber, int totalFinishedLevel, int chapterState, bool displayPremiumChapter);
  void GetStarInChaper();
  void DisplayUnlock();
  void OnClickButtonUnLock();
  void Select() { OnSelected(); }
};

// The first premium chapter ("chapter_premium_start2").
int PremiumStartChapter();
// Gives every chapter its state once, and opens the normal chapters the player has reached;
// premium chapters stay closed until their clock or a button opens them.
void RefreshChapterStates();
// Opens a chapter and shows it open on a chapter menu that is up.
void UnlockChapter(int chapter);

}  // namespace game
