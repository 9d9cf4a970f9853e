/*
 * Decides which extra modes and coin levels are open, and runs the mode page that leads to them.
 * Gated answers for a whole mode and CoinLevelOpen for a single coin level, both from stored
 * progress, with the test switch overriding the locks. Show refreshes the buttons before the page
 * appears. A press goes through PlayNow to ShowLevelList, which checks the connection, then the
 * gate, and only then hides the page and hands the mode's levels to the level list.
 */
#include "game/ui/menus/mode_menu.hpp"

#include <algorithm>

#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/ui/menus/home_controller.hpp"
#include "game/ui/menus/level_list.hpp"

namespace game {

// Read from the preferences on each call and not cached, with 45 as the default and 0 to kMaxLevel
// as the range.
int HardestLevelUnlock() { return PrefInfo::GetRanged("HardestLevelUnlock", 45, 0, PrefInfo::kMaxLevel); }

namespace {
bool TestSwitch() { return Controller::Instance && Controller::Instance->isTest; }
// Any state above 0 passes, while CoinLevelsDone counts state 2 alone.
bool CoinPassed(int n) { return PrefInfo1::Get().GetStateLevel(n, GameMode::Coin) > 0; }
// The coin row opens with the first coin level, not with the extra modes.
bool Gated(GameMode mode) {
  if (mode == GameMode::Coin) return !CoinLevelOpen(1);
  // Reaching the threshold is enough: with 45, a player at 44 is locked out and one at 45 gets in.
  return !TestSwitch() && PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) < HardestLevelUnlock();
}
}  // namespace

int LastBonusCoinLevel() {
  const auto* c = Controller::Instance;
  // Asks which coin level the final normal level leads to, capped by the coin levels that exist.
  // Without a controller there is no schedule, hence 0.
  return c ? std::min(c->CoinLevelReachedAt(Controller::GetTotalLevel(GameMode::Normal)), Controller::GetTotalLevel(GameMode::Coin)) : 0;
}

bool CoinLevelOpen(int n) {
  // Comes before the test switch, so even that cannot open a level that does not exist.
  if (n < 1 || n > Controller::GetTotalLevel(GameMode::Coin)) return false;
  if (TestSwitch() || CoinPassed(n)) return true;
  const auto* c = Controller::Instance;
  if (!c) return false;
  // Beyond the campaign's last coin level they form a chain: if that is 26, then 27 needs 26 and
  // 28 needs 27.
  if (n > LastBonusCoinLevel()) return CoinPassed(n - 1);
  const int reached = std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal), Controller::GetTotalLevel(GameMode::Normal));
  // Levels are compared with the highest coin level reached so far: if that is 2, then 1 and 2 are
  // open and 3 is not.
  return reached >= c->firstBonusLevel && c->CoinLevelReachedAt(reached) >= n;
}

std::string CoinLevelLockLine(int n) {
  const auto* c = Controller::Instance;
  // The lower bound keeps the line from asking for coin level 0 when n is 1.
  if (!c || n > LastBonusCoinLevel()) return "WIN COIN LEVEL " + std::to_string(std::max(1, n - 1)) + " FIRST";
  return "WIN LEVEL " + std::to_string(c->LevelReachingCoinLevel(n)) + " FIRST";
}

int CoinLevelsDone() {
  int done = 0;
  for (int n = 1; n <= Controller::GetTotalLevel(GameMode::Coin); ++n) done += PrefInfo1::Get().GetStateLevel(n, GameMode::Coin) == 2;
  return done;
}

bool TakeModesOpenNews(int wonLevel) {
  constexpr const char* kTold = "ModesOpenTold";
  // The exact match keeps wins beyond the threshold quiet, and the stored flag keeps a replay of
  // that level from repeating the news.
  if (wonLevel != HardestLevelUnlock() || Prefs().GetInt(kTold, 0) != 0) return false;
  Prefs().SetInt(kTold, 1);
  return true;
}

const eng::ComponentType& ChallengeButtonManager::Type() {
  static eng::ComponentType& t = eng::Describe<ChallengeButtonManager>("ChallengeButtonManager")
                                     .Field("buttons", &ChallengeButtonManager::buttons)
                                     .type();
  return t;
}

void ChallengeButtonManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ChallengeButtonManager::Show() {
  if (auto* c = Controller::Instance) c->ShowTopUI(true);
  // Done while the page is still hidden, so it never opens with old progress or locks.
  for (auto& b : buttons)
    if (auto* m = b.get()) m->SetUp();
  Active();
}

void ChallengeButtonManager::Active() {
  if (auto* c = Controller::Instance) c->current = screen::challengemenu;
  Panel::Active();
}

void ChallengeButtonManager::Hide() {
  if (visible()) Deactive();
}

void ChallengeButtonManager::ToHome() {
  Hide();
  if (auto* c = Controller::Instance) c->OnClickButtonHome();
  else if (auto* h = HomeController::Instance) h->Show();
}

void ChallengeButtonManager::ShowLevelList(int modeValue) {
  auto* c = Controller::Instance;
  // The number is cast to a mode and later indexes the catalogue, so anything outside the range is
  // dropped first.
  if (modeValue < 0 || modeValue >= kTotalMode) return;
  const GameMode mode = static_cast<GameMode>(modeValue);
  // With no check installed the device counts as online.
  const bool online = !isOnline || isOnline();
  // Taken down before any of the outcomes below, so the waiting panel does not cover the wifi
  // panel, the message or the list.
  if (c && c->pleaseWaitPanel) c->pleaseWaitPanel->SetActive(false);
  if (!online) {
    // A null controller gives a null panel, so c can be used inside.
    if (auto* w = c ? c->wifiPanel.get() : nullptr) {
      w->SetUp();
      c->current = screen::wifi;
    }
    return;
  }
  if (Gated(mode)) {
    auto* m = c ? c->messagePanel.get() : nullptr;
    if (m && mode == GameMode::Coin)
      m->SetUp("COIN MODE", "WIN LEVEL " + std::to_string(c->firstBonusLevel) + "\nTO OPEN THE FIRST COIN LEVEL", nullptr);
    else if (m)
      m->SetUp("CHALLENGE",
               "FINISH <color=#EC232C>" + std::to_string(HardestLevelUnlock()) +
                   " LEVELS</color>\nIN NORMAL MODE\nTO PLAY THIS MODE",
               nullptr);
    return;
  }
  Hide();
  if (c) c->ShowTopUI(true);
  auto* levels = LevelButtonManager::Instance;
  // The home screen's own list wins over the global instance when it has one.
  if (auto* h = HomeController::Instance; h && h->levelButtonmanager) levels = h->levelButtonmanager.get();
  if (levels) {
    const Catalogue& cat = DataLoader::Instance ? DataLoader::Instance->loadedData : SharedCatalogue();
    // The mode's number is its slot in the catalogue. A slot the loader left empty is filled from
    // the shared catalogue.
    DataPtr d = cat[static_cast<size_t>(mode)] ? cat[static_cast<size_t>(mode)] : SharedCatalogue()[static_cast<size_t>(mode)];
    levels->SetUp(d, mode);
  }
  if (auto* h = HomeController::Instance) h->Hide();
}

const eng::ComponentType& ModeButton::Type() {
  static eng::ComponentType& t = eng::Describe<ModeButton>("ModeButton", &AnimatedButton::Type())
                                     .Field("mode", &ModeButton::mode, 0, 3)
                                     .Field("levelText", &ModeButton::levelText)
                                     .Field("progressImg", &ModeButton::progressImg)
                                     .Field("completeMark", &ModeButton::completeMark)
                                     .Field("lockMark", &ModeButton::lockMark)
                                     .type();
  return t;
}

void ModeButton::SetUp() {
  const int total = Controller::GetTotalLevel(mode);
  // The coin mode's stored current level is the last one won, not a count: they come out of order.
  const int done = std::min(mode == GameMode::Coin ? CoinLevelsDone() : PrefInfo1::Get().GetCurrentLevel(mode), total);
  if (auto* t = levelText.get()) t->text = std::to_string(done) + "/" + std::to_string(total);
  // A mode without levels gives 0 instead of dividing by zero; 13 of 26 gives 0.5.
  const float fill = total > 0 ? static_cast<float>(done) / total : 0;
  if (auto* i = progressImg.get()) i->fillAmount = fill;
  // done is capped at total, so fill reaches 1 exactly when all levels are done.
  if (auto* g = completeMark.get()) g->SetActive(fill >= 1);
  const bool gated = Gated(mode);
  if (auto* g = lockMark.get()) g->SetActive(gated);
  // The lock's line takes the progress bar's place.
  if (auto* t = levelText.get()) t->gameObject()->SetActive(!gated);
  if (auto* i = progressImg.get(); i && i->gameObject()->parent()) i->gameObject()->parent()->SetActive(!gated);
}

void ModeButton::PlayNow() {
  if (Gated(mode)) Refuse(gameObject(), "");  // the message box says why
  // Called for a locked mode as well, because ShowLevelList tests the gate again and shows the
  // message.
  if (auto* m = ChallengeButtonManager::Instance) m->ShowLevelList(static_cast<int>(mode));
}

}  // namespace game
