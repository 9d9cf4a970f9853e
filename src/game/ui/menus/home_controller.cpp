/*
 * Runs the home screen: chooses the level the play button leads to, labels the button to suit, and
 * opens the shop, settings, modes and quit panels. The play button passes through the ad panel to
 * PlayNowChoice, where HomeChoice picks a bonus, random or normal level, and the routes into a
 * level meet in Start(LevelDataPtr), which hides the screen and calls PlayLevel. Progress is read
 * afresh from PrefInfo1 on each choice. The visibility of midPanel decides which top buttons
 * displayTop shows.
 */
#include "game/ui/menus/home_controller.hpp"

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/skeleton_animation.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/i18n/language.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/ui/menus/level_list.hpp"
#include "game/ui/menus/menu_objects.hpp"
#include "game/ui/menus/mode_menu.hpp"
#include "game/ui/menus/notices.hpp"
#include "game/services/remote/version_update.hpp"
#include "game/ui/settings/setting_panel.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

namespace {
void SetShown(const eng::Handle<eng::GameObject>& h, bool on) {
  if (auto* g = h.get()) g->SetActive(on);
}
// Reads the object's own switch; an empty handle counts as hidden.
bool Shown(const eng::Handle<eng::GameObject>& h) { return h && h->activeSelf(); }
LevelDataPtr Level(GameMode m, int n) {
  const Catalogue& c = DataLoader::Instance ? DataLoader::Instance->loadedData : SharedCatalogue();
  // The fallback works per mode: a loader that lacks this mode's data still gets it from the
  // shared catalogue.
  const auto& d = c[static_cast<size_t>(m)] ? c[static_cast<size_t>(m)] : SharedCatalogue()[static_cast<size_t>(m)];
  // Out-of-range numbers are pulled to the first or last level, so callers may pass one past the
  // end.
  return d->Get(std::clamp(n, 1, Controller::GetTotalLevel(m)));
}
int FirstBonus() { return Controller::Instance ? Controller::Instance->firstBonusLevel : 15; }
bool NormalFinished() {
  const int total = Controller::GetTotalLevel(GameMode::Normal);
  return PrefInfo1::Get().GetStateLevel(total, GameMode::Normal) == 2;
}
}  // namespace

int NextNormalLevel() {
  // After the last level the result stays at the last one, so reaching the total does not prove it
  // was finished; callers pair it with NormalFinished.
  return std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1, Controller::GetTotalLevel(GameMode::Normal));
}

// Maps a normal level n to the bonus level offered before it, or 0 for none. With b = 15, level 16
// gives bonus 1, level 31 gives (31 - 16) / 15 + 1 = 2 and level 46 gives 3; numbers past the last
// Coin level give 0.
int BonusLevelAt(int n, int b) {
  int k = 0;
  if (n == b + 1) k = 1;
  else if (n > b + 1 && (n - b - 1) % 15 == 0) k = (n - b - 1) / 15 + 1;
  return k <= Controller::GetTotalLevel(GameMode::Coin) ? k : 0;
}

int OpenBonusLevelAt(int n, int b) {
  const int k = BonusLevelAt(n, b);
  // A bonus level that does not ship yet is passed over rather than offered and failed.
  if (k == 0 || PrefInfo1::Get().GetStateLevel(k, GameMode::Coin) != 0 || !LevelIsShipped(GameMode::Coin, k)) return 0;
  return k;
}

// Bonus comes before the other kinds, which lets a due bonus level interrupt the normal run.
// Random needs the last level to be both next and finished; while it is merely next, it is still
// played as a normal level.
PlayChoice HomeChoice(int b, bool specialLevelOn) {
  const int n = NextNormalLevel();
  if (specialLevelOn)
    if (int k = OpenBonusLevelAt(n, b)) return {PlayChoice::Kind::Bonus, k};
  if (n == Controller::GetTotalLevel(GameMode::Normal) && NormalFinished()) return {PlayChoice::Kind::Random, n};
  return {PlayChoice::Kind::Normal, n};
}

std::string HomeLabel(int b) {
  const int n = NextNormalLevel();
  if (OpenBonusLevelAt(n, b)) return Tr("PLAY SPECIAL LEVEL");
  if (n == Controller::GetTotalLevel(GameMode::Normal) && NormalFinished()) return Tr("PLAY RANDOM LEVEL");
  return Tr("LEVEL") + " " + std::to_string(n);
}

// ---------------- HomeController ----------------

const eng::ComponentType& HomeController::Type() {
  static eng::ComponentType& t = eng::Describe<HomeController>("HomeController")
                                     .Field("levelMax", &HomeController::levelMax)
                                     .Field("currentLevelText", &HomeController::currentLevelText)
                                     .Field("top", &HomeController::top)
                                     .Field("midPanel", &HomeController::midPanel)
                                     .Field("homeButton", &HomeController::homeButton)
                                     .Field("settingButtons", &HomeController::settingButtons)
                                     .Field("menuObj", &HomeController::menuObj)
                                     .Field("groupAni", &HomeController::groupAni)
                                     .Field("challengeButtonManager", &HomeController::challengeButtonManager)
                                     .Field("levelButtonmanager", &HomeController::levelButtonmanager)
                                     .Field("versionUpdate", &HomeController::versionUpdate)
                                     .type();
  return t;
}

void HomeController::OnDestroy() {
  // A newer home screen may already own Instance, and must keep it.
  if (Instance == this) Instance = nullptr;
}

void HomeController::OnDisable() {
  if (auto* s = SoundManager::Instance) s->StopSFX();
}

void HomeController::Start() {
  if (auto* v = versionUpdate.get()) v->UpdateVersion(Prefs().GetString("Version", "0.0.0"));
}

void HomeController::Show() {
  // The home screen comes back whole: the shop and the settings hide its middle part.
  SetShown(midPanel, true);
  Active();
  if (auto* m = menuObj.get()) m->gameObject()->SetActive(true);
  // Runs after midPanel is switched on, because displayTop reads that state to pick the buttons.
  displayTop();
}

void HomeController::Hide() {
  if (!visible()) return;
  Deactive();
  if (auto* m = menuObj.get()) m->gameObject()->SetActive(false);
}

// Redraws the screen from current progress: level number, play label and character skin. It does
// not make the panel itself active; Show does that.
void HomeController::SetUp() {
  auto* c = Controller::Instance;
  if (c) c->current = screen::home;
  const int n = NextNormalLevel();
  levelMax = n;
  levelData = Level(GameMode::Normal, n);
  if (auto* m = menuObj.get()) m->gameObject()->SetActive(true);
  if (auto* t = currentLevelText.get()) t->text = HomeLabel(FirstBonus());
  ChangeSkin();
}

void HomeController::displayTop() {
  SetShown(top, true);
  // The middle part being visible means the plain home screen, with the setting buttons; when it
  // is hidden, the home button takes their place as the way back.
  const bool mid = Shown(midPanel);
  SetShown(homeButton, !mid);
  for (auto& b : settingButtons) SetShown(b, mid);
}

void HomeController::HideTop() {
  if (Instance) SetShown(Instance->top, false);
}

void HomeController::OnClickShopBtn() {
  // Must come before displayTop, which would otherwise still see the home screen and keep the home
  // button hidden.
  SetShown(midPanel, false);
  displayTop();
  auto* c = Controller::Instance;
  if (auto* shop = c ? c->shopPanel.get() : nullptr) {
    shop->Init();
    if (!shop->visible()) shop->Active();
    c->current = screen::shop;
  }
}

void HomeController::OnClickSettingButton() {
  SetShown(midPanel, false);
  SetShown(homeButton, true);
  for (auto& b : settingButtons) SetShown(b, false);
  auto* c = Controller::Instance;
  if (auto* s = c ? c->settingPanel.get() : nullptr) {
    s->SetUp();
    c->current = screen::setting;
  }
}

void HomeController::OnClickPlayNowBtn() {
  auto* c = Controller::Instance;
  // When Check returns true the ad panel has taken over and play goes on from the callback;
  // otherwise it starts right away. The callback looks up Instance again instead of capturing
  // this, as the screen may be gone by then.
  if (c && c->watchAdPanel && c->watchAdPanel->Check(true, false, [] { if (Instance) Instance->PlayNowChoice(); })) return;
  PlayNowChoice();
}

// Random and normal choices both go to OnPlayNow, which tests for a finished mode itself.
void HomeController::PlayNowChoice() {
  auto* c = Controller::Instance;
  const bool special = !c || c->specialLevel;
  PlayChoice choice = HomeChoice(FirstBonus(), special);
  if (choice.kind == PlayChoice::Kind::Bonus) OnPlayNowSpecialLevel(choice.level);
  else OnPlayNow();
}

// The common way into a level: clears the home screen and resets the press flags, so input left
// from before does not carry into the level.
void HomeController::Start(LevelDataPtr data) {
  HideTop();
  Hide();
  if (auto* gc = GameController::Instance) {
    gc->canPress = true;
    gc->isClicked = false;
  }
  PlayLevel(data, screen::home);
}

void HomeController::OnPlayNow() {
  LevelDataPtr level = Level(GameMode::Normal, NextNormalLevel());
  auto* c = Controller::Instance;
  if (level->level == Controller::GetTotalLevel(GameMode::Normal) && NormalFinished() && c) {
    if (auto* gc = GameController::Instance) gc->isReplaying = true;
    // If no random level can be picked, the last normal level is played again.
    if (LevelDataPtr pick = c->RandomReplay()) level = pick;
  }
  Start(level);
  if (auto* s = SoundManager::Instance) {
    s->PlayGameTheme(false);
    s->OpenGame();
  }
}

void HomeController::OnPlayNowSpecialLevel(int level) {
  Start(Level(GameMode::Coin, level));
  if (auto* s = SoundManager::Instance) s->PlayBonusTheme();
}

// Starts the next normal level directly, with no bonus or random choice and no change of music.
void HomeController::ActiveLevel() {
  Start(Level(GameMode::Normal, NextNormalLevel()));
}

void HomeController::PlayChallenge(GameMode mode) {
  auto* c = Controller::Instance;
  const bool test = c && c->isTest;
  const int gate = HardestLevelUnlock();
  // The gate compares levels already passed: with a gate of 30, 29 refuses and 30 lets the player
  // in. It returns before the mode list is hidden, so the list stays up behind the message. The
  // test switch skips it.
  if (mode == GameMode::Challenge && !test && PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) < gate) {
    if (auto* m = c ? c->messagePanel.get() : nullptr)
      m->SetUp("HARDEST CHALLENGE", "FINISH " + std::to_string(gate) + " LEVELS IN NORMAL MODE\nTO PLAY THIS MODE", nullptr);
    return;
  }
  if (auto* modes = ChallengeButtonManager::Instance) modes->Hide();
  const int m = PrefInfo1::Get().GetCurrentLevel(mode) + 1;
  // Other modes show the coming-soon notice once their levels run out. Normal mode is exempt,
  // because Level pulls the number back to the last level.
  if (mode != GameMode::Normal && m > Controller::GetTotalLevel(mode)) {
    if (c) {
      c->ShowTopUI(true);
      if (auto* soon = c->notiComingSoon.get()) soon->SetUp(mode);
    }
    return;
  }
  Start(Level(mode, m));
}

void HomeController::OpenChallenge() {
  Hide();
  if (auto* modes = challengeButtonManager.get()) modes->Show();
  else if (auto* m = ChallengeButtonManager::Instance) m->Show();
}

void HomeController::ChangeSkin() {
  auto* a = groupAni.get();
  const eng::SkeletonData* d = a ? a->data() : nullptr;
  // The clamp below needs at least one skin, as its upper bound is the size minus 1.
  if (!d || d->skins.empty()) return;
  // A skin named by the number, else the number picks from the character's skins.
  const int id = PrefInfo::GetHumanSkinID();
  std::string name = std::to_string(id);
  // With five skins and no skin named "7", id 7 is held to index 4, the last one.
  if (!d->FindSkin(name)) name = d->skins[static_cast<size_t>(std::clamp(id, 0, static_cast<int>(d->skins.size()) - 1))].name;
  a->SetSkin(name);
}

void HomeController::OpenStore() { eng::log::Info("opening the store page {}", Controller::storeDeveloperLink); }

// Home is the bottom of the menus, so going back asks about quitting instead of closing the
// screen.
void HomeController::OnBack() {
  if (auto* c = Controller::Instance)
    if (auto* q = c->quitPanel.get()) q->SetUp();
}

const eng::ComponentType& ButtonPlayNow::Type() {
  // AnimatedButton::Type() is evaluated as an argument, so the base type is described before this
  // one.
  static eng::ComponentType& t = eng::Describe<ButtonPlayNow>("ButtonPlayNow", &AnimatedButton::Type()).type();
  return t;
}
void ButtonPlayNow::Action() {
  if (auto* h = HomeController::Instance) h->OnClickPlayNowBtn();
}

}  // namespace game
