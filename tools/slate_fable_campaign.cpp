// Plays the whole campaign the way a player would, from a fresh data folder: the loading
// screen, home, PLAY, every shipped normal level in order by its stored winning script, the
// bonus coin level the level-complete panel offers, the waits the game asks for (on a clock
// of our own, moved on instead of waited out), then every challenge and special level from
// the mode menu. It reports coins, stars and chapters at the end and fails when any level
// does not win where the flow leads.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/core/runtime.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/device.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/data_dir.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/assets.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/services.hpp"
#include "game/sim/checker.hpp"
#include "game/ui/ingame/hint_demo.hpp"
#include "game/ui/menus/chapter_menu.hpp"
#include "game/ui/menus/level_list.hpp"
#include "game/ui/menus/notices.hpp"

namespace fs = std::filesystem;
using game::GameMode;

namespace {

// The device's wall clock, which the player can move on: a wait the game asks for passes
// at once instead of in hours.
class CampaignDevice : public eng::DesktopDevice {
 public:
  using eng::DesktopDevice::DesktopDevice;
  WallTime Now() override { return eng::DesktopDevice::Now() + skipped; }
  // A player with a network: the online modes open.
  bool Reachable() override { return true; }
  std::chrono::seconds skipped{0};
};

struct Played {
  GameMode mode;
  int level;
  std::string outcome;
  int stars = 0;
};

GameMode ModeOf(const std::string& name) {
  for (auto m : {GameMode::Normal, GameMode::Challenge, GameMode::Special, GameMode::Coin})
    if (name == game::ModeName(m)) return m;
  return GameMode::Normal;
}

std::vector<int> Shipped(GameMode m) {
  std::vector<int> out;
  for (int n = 1; n <= game::Controller::GetTotalLevel(m); ++n)
    if (game::LevelIsShipped(m, n)) out.push_back(n);
  return out;
}

class Player {
 public:
  Player(eng::Runtime& rt, CampaignDevice& device, bool verbose) : rt_(rt), device_(device), verbose_(verbose) {}

  // The whole campaign; false when it could not be played to its end.
  bool Run() {
    eng::Trace::SetSink([this](const eng::Json& e) { Heard(e); });
    for (GameMode m : {GameMode::Normal, GameMode::Challenge, GameMode::Special}) wanted_[m] = Shipped(m);
    bool ok = PlayNormal();
    ok = PlayModes() && ok;
    ok = LookAtChapters() && ok;
    eng::Trace::SetSink(nullptr);
    return ok;
  }

  const std::vector<Played>& played() const { return played_; }
  const std::vector<std::string>& problems() const { return problems_; }
  const std::map<GameMode, std::vector<int>>& wanted() const { return wanted_; }
  int waits() const { return waits_; }
  int adsWatched() const { return adsWatched_; }
  int freePins() const { return freePins_; }
  int unlocks() const { return unlocks_; }
  std::chrono::seconds waitedPremium() const { return waitedPremium_; }
  std::chrono::seconds waited() const { return device_.skipped; }
  uint64_t frames() const { return rt_.clock.frame; }

 private:
  void Frame() { rt_.Frame(eng::Time::kHeadlessFrame); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // A press and lift on the widget at `path` if it is shown, and its press animation.
  bool Tap(const std::string& path) {
    auto at = eng::UiSystem::Get().LocateWidget(path);
    if (!at) return false;
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Down, *at);
    Frame();
    eng::Input::Get().QueuePointer(eng::Input::PointerAction::Up, *at);
    Frames(30);
    return true;
  }
  bool Shown(const std::string& path) const { return eng::UiSystem::Get().LocateWidget(path).has_value(); }

  // Every level start gets the level's stored win, its frames counted from that start as
  // when the script is played from the command line.
  void Heard(const eng::Json& e) {
    const std::string event = e.value("event", std::string());
    if (event == "level_start") {
      inLevel_ = true;
      current_ = {ModeOf(e.value("mode", std::string())), e.value("level", 0), "", 0};
      eng::InputScript stored;
      if (auto err = stored.LoadFile(game::WinScriptPath(current_.mode, current_.level)); !err.empty()) {
        problems_.push_back(Name(current_) + ": no stored win (" + err + ")");
        script_.reset();
        return;
      }
      const uint64_t base = eng::Time::playFrame();
      script_ = std::make_unique<eng::InputScript>(stored.ShiftedBy(base));
      scriptEnd_ = script_->lastFrame();
      script_->Attach(eng::Input::Get());
    } else if (event == "level_end" && inLevel_) {
      inLevel_ = false;
      eng::Input::Get().beforeFrame = nullptr;
      Played p = current_;
      p.outcome = e.value("outcome", std::string());
      p.stars = e.value("stars", 0);
      played_.push_back(p);
      if (verbose_) std::cout << Name(p) << " " << p.outcome << " " << p.stars << " stars\n";
      if (p.outcome != "won") problems_.push_back(Name(p) + ": " + p.outcome + " in the flow");
    }
  }

  static std::string Name(const Played& p) { return game::ModeFolder(p.mode) + ":" + std::to_string(p.level); }

  // What the player does about whatever stands between a won level and the next one.
  // True when something was done.
  bool Interstitials() {
    // The game asks for a break: the player waits it out.
    if (auto* c = game::Controller::Instance; c && c->watchAdPanel && c->watchAdPanel->visible()) {
      const int left = c->watchAdPanel->SecondsLeft();
      if (left <= 0) {
        // Its free waits are used up: the player watches the advertisement it asks for.
        c->watchAdPanel->WatchAd();
        for (int i = 0; i < 600 && c->watchAdPanel->visible(); ++i) Frames(1);
        if (c->watchAdPanel->visible()) {
          problems_.push_back("the keep-playing gate stays closed after its advertisement was watched");
          stuck_ = true;
        }
        ++adsWatched_;
        return true;
      }
      device_.skipped += std::chrono::seconds(left + 1);
      ++waits_;
      Frames(10);
      return true;
    }
    // A premium chapter's count-down: the player leaves the app and comes back when it is
    // over, and the device tells the notice so.
    if (auto* n = game::NotiBuyChapter::Instance; n && n->visible()) {
      if (game::PremiumWaitSeconds(n->chap) < 0) {
        problems_.push_back("premium chapter " + std::to_string(n->chap) + " has no waiting time");
        stuck_ = true;
        return true;
      }
      Frames(60);
      if (!n->visible()) return true;
      n->OnApplicationPause(true);
      const auto away = std::chrono::seconds(static_cast<long long>(std::ceil(std::max(0.0f, n->totalTime))) + 1);
      device_.skipped += away;
      waitedPremium_ += away;
      n->OnApplicationPause(false);
      n->OnApplicationFocus(true);
      ++waits_;
      Frames(10);
      return true;
    }
    for (const char* path : {"Main/Popups/RatePanel/Card/CloseButton", "Main/Popups/NextLevelMessage/Card/OkButton",
                             "Main/Popups/NotiNextChapter/Card/StartButton", "Main/Popups/GiftPanel/Card/CloseButton"})
      if (Tap(path)) return true;
    return false;
  }

  // Frames until the level in play ends, with a limit well past its script.
  bool PlayOut() {
    while (inLevel_) {
      Frame();
      if (eng::Time::playFrame() > scriptEnd_ + 3600) {
        problems_.push_back(Name(current_) + ": no outcome 60 s after its script");
        eng::Input::Get().beforeFrame = nullptr;
        inLevel_ = false;
        // The player gives up on it: the back key leaves the level for its menu.
        game::Controller::Instance->timeBack = 0;
        eng::Input::Get().QueueKey(eng::Key::Escape, true);
        Frame();
        eng::Input::Get().QueueKey(eng::Key::Escape, false);
        Frames(30);
        return false;
      }
    }
    return true;
  }

  // Home, PLAY, and on through every normal level the flow leads to.
  bool PlayNormal() {
    if (!WaitFor([&] { return Shown("Main/Pages/Home/PlayButton"); }, 600, "the home screen")) return false;
    Tap("Main/Pages/Home/PlayButton");
    for (;;) {
      if (!WaitFor([&] { return inLevel_ || Shown("Main/Popups/NotiComingSoon/Card/CloseButton"); }, 2400,
                   "the next level")) return false;
      if (!inLevel_) break;  // the last shipped level is done
      // A level that gives no outcome ends the normal chain; the modes are still played.
      if (!PlayOut()) return true;
      const Played& last = played_.back();
      if (last.outcome != "won") {
        // A level that does not win ends the normal chain; the modes are still played.
        Frames(200);
        Tap("Main/InGame/GameOverPanel/Card/HomeButton");
        return true;
      }
      // At a chapter's end the player looks at the chapter menu, where the next one opens
      // (a premium one after its count-down), then plays on from home.
      const bool chapterEnd = last.mode == GameMode::Normal && last.level % game::kLevelsPerChapter == 0 &&
                              last.level < wanted_[GameMode::Normal].back();
      if (chapterEnd && !Shown("Main/InGame/WinGamePanel/Card/SpecialLevelButton")) {
        if (!OpenChapter(last.level / game::kLevelsPerChapter + 1)) return false;
        continue;
      }
      if (!OnFromWinPanel()) return false;
    }
    Tap("Main/Popups/NotiComingSoon/Card/CloseButton");
    return true;
  }

  // The level-complete panel's buttons come after the celebration. A bonus coin level is
  // taken, and the free pin skin while it is free; one that wants an advertisement is
  // turned down.
  bool OnFromWinPanel() {
    const std::string card = "Main/InGame/WinGamePanel/Card/";
    auto any = [&] {
      for (const char* b : {"SpecialLevelButton", "NextButton", "NoThankButton"})
        if (Shown(card + b)) return true;
      return Shown(card + "FreePinButton") && game::Prefs().GetInt("FirstPin", 0) == 0;
    };
    if (!WaitFor(any, 900, "the level-complete panel")) return false;
    Frames(20);
    if (game::Prefs().GetInt("FirstPin", 0) == 0 && Tap(card + "FreePinButton")) {
      ++freePins_;
      return true;
    }
    for (const char* b : {"SpecialLevelButton", "NextButton", "NoThankButton"})
      if (Tap(card + b)) return true;
    problems_.push_back("the level-complete panel's buttons went before they could be pressed");
    return false;
  }

  // From the mode menu, each shipped challenge and special level in turn.
  bool PlayModes() {
    for (auto [mode, card] : {std::pair{GameMode::Challenge, "HardMode"}, std::pair{GameMode::Special, "StarMode"}}) {
      for (int n : wanted_[mode]) {
        if (!OpenModeList(card)) return false;
        if (!ShowPageOf(n)) return false;
        const std::string button = "Main/Pages/MenuLevel/Buttons/Level" + std::to_string((n - 1) % game::kLevelsPerPage + 1) + "/Face";
        if (!Tap(button) || !WaitFor([&] { return inLevel_; }, 120, "level " + std::to_string(n) + " from its list"))
          return false;
        PlayOut();
        Frames(150);
        // Back to the list the level came from, whatever panel ended it.
        for (const char* home : {"Main/InGame/WinGamePanel/Card/HomeButton", "Main/InGame/GameOverPanel/Card/HomeButton"})
          if (WaitFor([&] { return Shown(home); }, 600, "")) {
            Tap(home);
            break;
          }
      }
    }
    return true;
  }

  // From the level-complete panel to the chapter menu and chapter `chapter`'s level list,
  // then home and PLAY.
  bool OpenChapter(int chapter) {
    if (!WaitFor([&] { return Shown("Main/InGame/WinGamePanel/Card/HomeButton"); }, 900, "the level-complete panel")) return false;
    Frames(60);
    Tap("Main/InGame/WinGamePanel/Card/HomeButton");
    if (!WaitFor([&] { return Shown("Main/Pages/Home/ChapterButton"); }, 600, "the home screen's chapters")) return false;
    Tap("Main/Pages/Home/ChapterButton");
    const std::string card = "Main/Pages/MenuChapter/ListChapter/Buttons/Chapter" + std::to_string(chapter) + "/Card";
    auto& p = game::PrefInfo1::Get();
    const bool locked = p.GetChapterState(chapter) != 0;
    if (!Tap(card)) {
      problems_.push_back("the chapter menu shows no chapter " + std::to_string(chapter));
      return false;
    }
    if (locked && !WaitFor([&] { return p.GetChapterState(chapter) == 0; }, 600, "chapter " + std::to_string(chapter) + " to open"))
      return false;
    if (locked) ++unlocks_;
    Frames(30);
    if (locked) Tap(card);
    auto* list = game::LevelButtonManager::Instance;
    if (!list || !list->visible()) {
      problems_.push_back("chapter " + std::to_string(chapter) + " opens no level list");
      return false;
    }
    game::Controller::Instance->OnClickButtonHome();
    Frames(30);
    if (!WaitFor([&] { return Shown("Main/Pages/Home/PlayButton"); }, 600, "the home screen")) return false;
    Tap("Main/Pages/Home/PlayButton");
    return true;
  }

  // The chapter menu, where the chapters the campaign reached open.
  bool LookAtChapters() {
    game::Controller::Instance->OnClickButtonHome();
    Frames(30);
    if (!WaitFor([&] { return Shown("Main/Pages/Home/ChapterButton"); }, 600, "the home screen's chapters")) return false;
    Tap("Main/Pages/Home/ChapterButton");
    return true;
  }

  bool OpenModeList(const char* card) {
    auto* list = game::LevelButtonManager::Instance;
    if (list && list->visible()) {
      game::Controller::Instance->OnClickButtonHome();
      Frames(30);
    }
    if (!Shown("Main/Pages/ModeMenu/" + std::string(card))) {
      if (!WaitFor([&] { return Shown("Main/Pages/Home/Mid/ModeButton"); }, 600, "the home screen's modes")) return false;
      Tap("Main/Pages/Home/Mid/ModeButton");
    }
    if (!Tap("Main/Pages/ModeMenu/" + std::string(card))) {
      problems_.push_back(std::string("the mode menu shows no ") + card);
      return false;
    }
    list = game::LevelButtonManager::Instance;
    if (!list || !list->visible()) {
      problems_.push_back(std::string(card) + " opens no level list");
      return false;
    }
    return true;
  }

  bool ShowPageOf(int n) {
    auto* list = game::LevelButtonManager::Instance;
    const int page = (n - 1) / game::kLevelsPerPage + 1;
    for (int guard = 0; guard < 8 && list->currentPage != page; ++guard)
      Tap(list->currentPage < page ? "Main/Pages/MenuLevel/NextPage" : "Main/Pages/MenuLevel/PrevPage");
    if (list->currentPage == page) return true;
    problems_.push_back("the level list does not reach the page of level " + std::to_string(n));
    return false;
  }

  // Frames until `done`, handling what comes in between; false (and a problem named `what`)
  // after `limit` frames of nothing done.
  template <class F>
  bool WaitFor(F done, int limit, const std::string& what) {
    for (int idle = 0; idle < limit; ++idle) {
      if (done()) return true;
      if (Interstitials()) {
        if (stuck_) return false;
        idle = 0;
        continue;
      }
      Frame();
    }
    if (!what.empty()) problems_.push_back("stuck waiting for " + what + " (screen " + std::to_string(static_cast<int>(game::Controller::Instance->current)) + ")");
    return false;
  }

  eng::Runtime& rt_;
  CampaignDevice& device_;
  bool verbose_;
  std::map<GameMode, std::vector<int>> wanted_;
  std::vector<Played> played_;
  std::vector<std::string> problems_;
  std::unique_ptr<eng::InputScript> script_;
  uint64_t scriptEnd_ = 0;
  Played current_{GameMode::Normal, 0, "", 0};
  bool inLevel_ = false, stuck_ = false;
  int waits_ = 0, freePins_ = 0, unlocks_ = 0, adsWatched_ = 0;
  std::chrono::seconds waitedPremium_{0};
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Play the whole campaign from a fresh data folder as a player would"};
  std::string assets, dataDir, now = "2026-01-05 09:00:00";
  int premiumFrom = 0;
  bool verbose = false;
  cli.add_option("--assets", assets, "Data folder (default: the game's)");
  cli.add_option("--data-dir", dataDir, "The player's folder; must not hold a store yet (default: a temporary one, removed)");
  cli.add_option("--now", now, "Wall clock at the start, UTC, as YYYY-MM-DD HH:MM:SS");
  cli.add_option("--premium-from", premiumFrom, "First premium chapter (default: the game's)")->check(CLI::Range(2, 1000));
  cli.add_flag("--verbose", verbose, "A line for every level played");
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(spdlog::level::err);
  if (!assets.empty()) game::SetAssetDir(assets);
  const auto start = game::ParseDate(now);
  if (!start) {
    std::cerr << "--now must be YYYY-MM-DD HH:MM:SS\n";
    return 2;
  }
  const bool temporary = dataDir.empty();
  fs::path dir = temporary ? fs::temp_directory_path() / ("slate-fable-campaign-" + eng::RandomHex(6)) : fs::path(dataDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path storeFile = eng::ProfileStoreFile(dir, "profile");
  if (fs::exists(storeFile)) {
    std::cerr << dir.string() << " already holds a player's store; the campaign starts from a fresh one\n";
    return 2;
  }

  int code = 1;
  {
    eng::KeyValueStore store = eng::KeyValueStore::Open(storeFile);
    game::SetPrefs(&store);
    if (premiumFrom > 0) store.SetInt("chapter_premium_start2", premiumFrom);
    auto rt = std::make_unique<eng::Runtime>();
    game::ServicesOptions so;
    so.dataDir = dir;
    so.ownInstallId = true;
    so.openLinks = false;
    so.now = start;
    if (auto e = game::StartServices(*rt, so); !e.empty()) {
      std::cerr << e << '\n';
      return 2;
    }
    eng::DesktopDevice::Options d{.dataDir = dir, .useMachineId = false, .offline = false, .openLinks = false, .now = start};
    auto owned = std::make_unique<CampaignDevice>(d);
    CampaignDevice& device = *owned;
    eng::SetDevice(std::move(owned));
    game::MenuClock::Set([] { return eng::Device().Now(); });
    std::string adsError;
    // Rewarded advertisements load and play to their end (the gate asks for one once its
    // free waits are used up); interstitials never load.
    const fs::path adsFile = dir / "campaign-ads.txt";
    std::ofstream(adsFile) << "rewarded loaded 0.1\nrewarded finished 0.5\ninterstitial failed\nrepeat\n";
    game::MasterControl::Install(game::MakeAdsController("script:" + adsFile.string(), adsError));
    if (!adsError.empty()) {
      std::cerr << adsError << '\n';
      return 2;
    }

    game::PrepareRuntime(*rt);
    eng::SceneManager::Get().LoadScene("Loading");
    eng::InstallCameraConversions();
    eng::InstallUiScriptHooks();

    Player player(*rt, device, verbose);
    const bool finished = player.Run();

    // What the player holds at the end.
    auto& p = game::PrefInfo1::Get();
    int stars = 0, starsMax = 0, chapters = 0;
    for (int n : player.wanted().at(GameMode::Normal)) {
      stars += p.GetStar(n, GameMode::Normal);
      starsMax += 3;
    }
    const int chapterTotal = game::Controller::Instance ? game::Controller::Instance->chapterTotal : game::ChapterCount();
    for (int c = 1; c <= chapterTotal; ++c) chapters += p.GetChapterState(c) == 0 ? 1 : 0;
    std::map<GameMode, int> won, tried;
    for (const Played& l : player.played()) {
      ++tried[l.mode];
      won[l.mode] += l.outcome == "won" ? 1 : 0;
    }
    bool all = finished && player.problems().empty();
    for (GameMode m : {GameMode::Normal, GameMode::Challenge, GameMode::Special}) {
      const int want = static_cast<int>(player.wanted().at(m).size());
      std::cout << game::ModeFolder(m) << ": " << won[m] << " of " << want << " shipped levels won in the flow\n";
      all = all && won[m] == want;
    }
    std::cout << "coin (bonus levels the flow offered): " << won[GameMode::Coin] << " of " << tried[GameMode::Coin] << " won\n";
    std::cout << "coins " << game::PrefInfo::GetCoin() << ", stars " << stars << " of " << starsMax << " (normal), chapters open "
              << chapters << " of " << chapterTotal << " (" << player.unlocks() << " premium unlocked after "
              << player.waitedPremium().count() / 60 << " min of count-down)\n"
              << "waits " << player.waits() << " (" << player.waited().count() / 60 << " min moved on in all), free pins "
              << player.freePins() << ", advertisements watched " << player.adsWatched() << ", frames " << player.frames() << "\n";
    for (const std::string& s : player.problems()) std::cout << "FAILED " << s << "\n";
    std::cout << (all ? "campaign won" : "campaign FAILED") << std::endl;
    code = all ? 0 : 1;

    game::MasterControl::Reset();
    game::StopServices(*rt);
    game::MenuClock::Set(nullptr);
    rt.reset();
    store.Flush();
    game::SetPrefs(nullptr);
  }
  if (temporary) fs::remove_all(dir, ec);
  return code;
}
