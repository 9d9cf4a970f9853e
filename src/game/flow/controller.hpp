#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/level/catalogue.hpp"

namespace eng {
class Text;
class ParticleSystem;
}  // namespace eng

namespace game {

class MenuController;
class LevelButtonManager;
class ChallengeButtonManager;
class HomeController;
class GameController;
class GameUI;
class ShopPanel;
class SettingPanel;
class GameOverPanel;
class WinGamePanel;
class PausePanel;
class SkipConfirm;
class Get3StarController;
class Exit;
class WifiPanel;
class WatchAdPanel;
class GiftPanel;
class SpecialLevelPanel;
class MessageController;
class MessagePanel;
class RatePanel;
class NotiNextChapter;
class NotiBuyChapter;
class NotiComingSoon;

// Navigation states held in Controller::current and Controller::prev.
enum class screen : int32_t {
  shop = 0, home, menuchap, menulevel, game, pause, gameover, win, quit, endchapter, message,
  get3star, adsOffLine, setting, adpanel, comingsoon, wifi, specialpanel, skip, gift, challengemenu
};
const char* ScreenName(screen s);

// The application controller: owns every screen, the navigation state and the back key,
// and decides what follows a level.
class Controller : public eng::Component {
  SF_COMPONENT(Controller)
 public:
  static inline Controller* Instance = nullptr;
  static constexpr std::array<int32_t, kTotalMode> totalLevelList{402, 10, 20, 30};
  static constexpr int TOTAL_MODE = kTotalMode;
  static constexpr float LEVEL_WAIT_TIME = 0.2f;
  static constexpr int versionCode = 1;
  static constexpr double dailyWaitTime = 0.05, remindPlayTime = 1440, remindPlayTime2 = 4320;
  static constexpr bool TEST_MODE = false;
  // Set by --dev before the scene is built: the test switch starts on and the developer keys
  // (the capture tool) answer. Without it neither can be reached in a release build.
  static inline bool developer = false;
  static inline const std::string storeLink = "https://store.example/slate-fable";
  static inline const std::string storeLink_IOS = "https://store.example/ios/slate-fable";
  static inline const std::string storeDeveloperLink = "https://store.example/dev/slate-studio";
  static inline const std::string storeDeveloper_IOS = "https://store.example/ios/dev/slate-studio";
  static inline const std::string fanpageLink = "https://social.example/slate-fable";
  // The installed app's version, compared with the newest one the remote settings name.
  static inline const std::string appVersion = "1.0.0";
  static int GetVersionCode() { return versionCode; }
  static int GetTotalLevel(GameMode mode) { return totalLevelList[static_cast<size_t>(mode)]; }
  static std::string convertLv(int level);

  // Screens and panels.
  eng::Handle<MenuController> menuController;
  eng::Handle<LevelButtonManager> menuLevelController;
  eng::Handle<ChallengeButtonManager> challengeButtonManager;
  eng::Handle<HomeController> homeController;
  eng::Handle<GameController> gameController;
  eng::Handle<GameUI> gameUI;
  eng::Handle<ShopPanel> shopPanel;
  eng::Handle<SettingPanel> settingPanel;
  eng::Handle<GameOverPanel> gameOverPanel;
  eng::Handle<WinGamePanel> winGamePanel;
  eng::Handle<PausePanel> pausePanel;
  eng::Handle<SkipConfirm> skipConfirm;
  eng::Handle<eng::GameObject> continuePanel;
  eng::Handle<Get3StarController> get3StarPanel;
  eng::Handle<Exit> quitPanel;
  eng::Handle<WifiPanel> wifiPanel;
  eng::Handle<WatchAdPanel> watchAdPanel;
  eng::Handle<GiftPanel> giftPanel;
  eng::Handle<SpecialLevelPanel> specialLevelPanel;
  eng::Handle<MessageController> messagePanel;
  eng::Handle<RatePanel> ratePanel;
  eng::Handle<NotiNextChapter> notiNextChapter;
  eng::Handle<NotiBuyChapter> notiBuyChapter;
  eng::Handle<NotiComingSoon> notiComingSoon;
  eng::Handle<MessagePanel> nextLevelMessage;  // a note before the next level
  eng::Handle<MessageController> notiNoAdsAvail;
  eng::Handle<MessageController> restoreSuccess;
  eng::Handle<eng::GameObject> tutlv1;
  eng::Handle<eng::GameObject> pleaseWaitPanel;
  // Child 0: the menu top bar; child 1: the home top bar.
  eng::Handle<eng::GameObject> topUI;
  eng::Handle<eng::Text> coinText;
  eng::Handle<eng::ParticleSystem> snowPS;

  screen current = screen::shop;
  screen prev = screen::home;
  float timeBack = 0;
  eng::Random replayPicks;  // see RandomReplay
  float delayBack = 0.3f;
  bool canBack = true;
  bool isPausing = false;
  bool specialLevel = true;
  int firstBonusLevel = 15;
  LevelDataPtr lastNormalData;
  LevelDataPtr lastSelectedLevelData;
  LevelDataPtr lastSelectLevelData;
  LevelDataPtr levelDataTest;
  bool activeCoinEffect = false;
  bool canShowUpdate = false;
  int currentPremiumChapter = 0;
  std::string placePremium;
  int chapterTotal = ChapterCount();
  bool isTest = false;
  std::vector<int> tutorialLevelList;
  GameMode currentGameMode = GameMode::Normal;
  int countGame = 0;

  void Awake() override;
  // The start of a run, once the main scene holds every screen: the home screen.
  void StartRun();
  void OnDestroy() override;
  // The back key (Escape on the desktop), read every frame.
  void Update() override;

  // Level start and flow.
  void ActiveGame(LevelDataPtr levelData);
  void PrepareGame(LevelDataPtr levelData);
  // Starts the level in play again; `offerAd` false skips the interstitial (a hint's restarts).
  void Retry(bool offerAd = true);
  void NextLevel();
  void PlayRandom();
  void ActiveSpecialLevel();
  void ActiveCoinLevel();
  int GetStarInChaper(int chapter);
  bool IsExistInArray(int value, const std::vector<int>& array);

  // Moves between screens.
  void OnClickButtonHome();
  void DelayHomeMenu();
  void PrepareHome(bool toHome);
  eng::Routine OnClickChapterBtn();
  void PrepareMenu(bool toMenu);
  void GameToLevel();
  void LevelToChap();
  void OnClickPauseButton();
  eng::Routine OnClickPlusCoin();
  void On3StarRewarded();
  void SetUpPremiumChapter();
  eng::Routine EnableBuyChapter();
  eng::Routine EnableNextChapter();
  // The premium chapters whose unlock time has passed are opened.
  void LoadChapter();

  // The top bar's coin counter shows the stored coins.
  void RefreshCoins();
  // Shows the menu top bar (child 0 of topUI) or the home top bar (child 1).
  void SetTopBar(bool menu);
  void ShowTopUI(bool menu);
  // The back key's action for the current screen, as if it had just been pressed.
  void HandleBack();
  // The coming-soon notice of a mode over the menu top bar: what a level that cannot be
  // played yet leads to.
  void ShowComingSoon(GameMode mode) { ComingSoon(mode, true); }
  // A normal level to replay, drawn from the playable ones from 30 (or the last, when fewer)
  // on; null when none is. Drawn from a source of its own: every level start restarts the
  // play's source, which would pick the same level after the same play every time.
  LevelDataPtr RandomReplay();
  // The coin level that winning normal level n leads to, or 0: none is due, bonus levels are
  // switched off, or the one due cannot be played yet.
  int BonusLevelAfter(int n) const;
  // The coin level a bonus leads to once the player has reached normal level `reached`.
  int CoinLevelReachedAt(int reached) const;
  // The first normal level whose pass reaches coin level `coin` (its inverse).
  int LevelReachingCoinLevel(int coin) const;
  static constexpr int kBonusEvery = 15;  // normal levels between two bonus coin levels

 private:
  eng::Routine ActiveGameRoutine(LevelDataPtr levelData);
  void RatePrompt();
  void ComingSoon(GameMode mode, bool setCurrent);
  void PrepareFirstOf(GameMode mode);
  // Ends the level on screen, if any: its routines, cutting, and its live copy.
  void LeaveLevel();
  // Goes on from a won or skipped level to the next one of its mode, or to the notice.
  void Following(const LevelDataPtr& played);
};

// What a level button does before the controller takes over: the level's map object active,
// the level-play controller pointed at it, `prev` set, then ActiveGame.
void PlayLevel(LevelDataPtr levelData, screen from);

// Comma-separated decimal levels; anything else in the list is skipped.
std::vector<int> ParseLevelList(const std::string& text);
// Compares dotted versions of two to four numbers: -1, 0 or 1; nullopt when one does not read.
std::optional<int> CompareVersions(const std::string& a, const std::string& b);

}  // namespace game
