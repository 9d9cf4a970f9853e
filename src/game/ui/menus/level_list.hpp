#pragma once
// The level list: the levels of one mode in pages of six, each with its lock, stars and the
// server's counts of winners and players.
#include <functional>
#include <string>

#include "engine/core/registry.hpp"
#include "game/level/level_map.hpp"
#include "game/ui/menus/button_framework.hpp"

namespace eng {
class Text;
class Image;
class Animator;
}  // namespace eng

namespace game {

inline constexpr int kLevelsPerPage = 6;

class LevelButtonManager : public ButtonManager {
  SF_COMPONENT(LevelButtonManager)
 public:
  static inline LevelButtonManager* Instance = nullptr;
  int currentPage = 1;
  GameMode mode = GameMode::Normal;
  eng::Handle<eng::Text> modeNameText;
  eng::Handle<eng::Text> nextChapterText, prevChapterText;
  // The progress bars: finished levels of the mode, and pins (hard mode) or stars.
  eng::Handle<eng::GameObject> levelProgressPanel, pinProgressPanel, starProgressPanel;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void Init() override;
  void SetUp(DataPtr d) override { ButtonManager::SetUp(std::move(d)); }
  void SetUp(DataPtr d, GameMode m);
  // Opens the list of the normal mode on the pages of a chapter.
  void ShowChapter(int chapter);
  void UpdateChapterInfo(int page, int totalStar, int levelPerPage, GameMode m);
  void NextChapter();
  void Previoushapter();
  void OnSelected(ButtonAbstract* button) override;
  // Coming back from a level: the page is drawn again with what was stored.
  void Active() override;
  void ToHome();
  void OnBack() { ToHome(); }
  int PageCount() const;

 private:
  void Title();
};

class LevelButton : public ButtonAbstract {
  SF_COMPONENT(LevelButton)
 public:
  int level = 0;
  GameMode mode = GameMode::Normal;
  bool isUnlocked = false, isSelected = false, isCurrentLevel = false;
  int current = -1;
  // No level file ships for it yet: shown as coming, not playable.
  bool isMissing = false;

  eng::Handle<eng::Text> levelText, winnerText, playingText, winnerText2, playingText2;
  eng::Handle<eng::Image> levelPanel;
  eng::Handle<eng::GameObject> lockImg, soonImg;
  eng::Handle<eng::GameObject> stars[3];
  // The player's own result in words ("WON", "SKIPPED", ...), and the plate of server counts,
  // shown only once there are counts.
  eng::Handle<eng::Text> resultText;
  eng::Handle<eng::GameObject> countsPanel, skippedMark;
  eng::Color skippedColor{1, 0.6f, 0.25f, 1};
  std::string selectedImg, normalImg, unFinishImg, lockLvImg;
  eng::Color levelTextFinishColor, winTextFinishColor, levelTextCurrentColor, winTextCurrentColor,
      levelTextLockColor, winTextLockColor;
  eng::Handle<eng::Animator> anim;

  void Init(ButtonManager* m) override;
  void SetUp(DataPtr d) override { ButtonAbstract::SetUp(std::move(d)); }
  void SetUp(DataPtr d, int l, int currentLevel, GameMode m);
  void UpdateText(const std::string& userPassText);
  void OnSelected() override;
  void Check();
  void Update() override;
  // The counts as shown now (they count up after an answer).
  int shownWinners() const { return static_cast<int>(winnerShown_); }
  int shownPlayers() const { return static_cast<int>(playerShown_); }

 private:
  void Colours(eng::Color level, eng::Color win);
  void ShowResult(bool open, int state, int earned);
  void ApplyCounts(const std::string& text, bool countUp);
  void ShowCounts();
  float winnerShown_ = 0, playerShown_ = 0;
  int winnerTarget_ = 0, playerTarget_ = 0;
  bool counting_ = false;
};

// The cached counts of a level ("UserPass" + level + "_" + mode number), "0/0" when none.
std::string CachedUserPass(int level, GameMode mode);

}  // namespace game
