/*
 * Builds the home page, the chapter, level and mode pages and the notices in code, and gives their
 * controllers their behaviour. BuildMenuScreens creates each root, attaches its component, wires
 * the buttons and leaves the root inactive, then returns the components in a MenuScreens. The page
 * buttons find their screens through static Instance pointers tested when pressed, so a screen
 * that is gone is skipped. Controllers record the screen that is up in the application
 * controller's current, and the buttons that start a level hide their page before calling
 * PlayLevel.
 */
#include "game/ui/menus/menus.hpp"

#include "engine/ui/ui.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/ui/kit.hpp"

namespace game {

namespace {
// The static local exists once per C, so each component type is described on the first call and
// the same reference comes back afterwards. No fields are registered through this path.
template <typename C>
const eng::ComponentType& Plain(const char* name) {
  static eng::ComponentType& t = eng::Describe<C>(name).type();
  return t;
}
// The level the play button offers: the one after the furthest reached.
int NextNormalLevel() {
  // The cap keeps the last level on offer once all are done: with 100 levels, 40 reached offers
  // 41, and 100 reached offers 100 again.
  return std::min(PrefInfo1::Get().GetCurrentLevel(GameMode::Normal) + 1, Controller::GetTotalLevel(GameMode::Normal));
}
}  // namespace

const eng::ComponentType& HomeController::Type() { return Plain<HomeController>("HomeController"); }
const eng::ComponentType& MenuController::Type() { return Plain<MenuController>("MenuController"); }
const eng::ComponentType& LevelButtonManager::Type() { return Plain<LevelButtonManager>("LevelButtonManager"); }
const eng::ComponentType& ChallengeButtonManager::Type() { return Plain<ChallengeButtonManager>("ChallengeButtonManager"); }
const eng::ComponentType& NotiComingSoon::Type() { return Plain<NotiComingSoon>("NotiComingSoon"); }
const eng::ComponentType& NotiBuyChapter::Type() { return Plain<NotiBuyChapter>("NotiBuyChapter"); }
const eng::ComponentType& NotiNextChapter::Type() { return Plain<NotiNextChapter>("NotiNextChapter"); }
const eng::ComponentType& SpecialLevelPanel::Type() { return Plain<SpecialLevelPanel>("SpecialLevelPanel"); }

void HomeController::OnDestroy() {
  // Cleared only while it still points here, so a newer instance that has already taken the
  // pointer keeps it.
  if (Instance == this) Instance = nullptr;
}
void HomeController::SetUp() {
  if (auto* c = Controller::Instance) c->current = screen::home;
  levelData = SharedCatalogue()[0]->Get(NextNormalLevel());
  displayTop();
}
void HomeController::displayTop() {
  if (top) top->SetActive(true);
}
void HomeController::HideTop() {
  // Static, so callers need no pointer to the screen; without an instance or a top bar nothing
  // happens.
  if (Instance && Instance->top) Instance->top->SetActive(false);
}
void HomeController::OnClickShopBtn() {}
void HomeController::OnClickPlay() {
  // Looked up again instead of using levelData, so progress made since SetUp counts.
  LevelDataPtr data = SharedCatalogue()[0]->Get(NextNormalLevel());
  Hide();
  PlayLevel(data, screen::home);
}

void MenuController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void MenuController::SetUp(bool) {
  if (auto* c = Controller::Instance) c->current = screen::menuchap;
  if (listChapter) listChapter->SetActive(true);
}

void LevelButtonManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void LevelButtonManager::Active() {
  // Written before the panel is activated, so code that runs during activation already sees the
  // new screen.
  if (auto* c = Controller::Instance) c->current = screen::menulevel;
  Panel::Active();
}

void ChallengeButtonManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void ChallengeButtonManager::Show() {
  if (auto* c = Controller::Instance) c->current = screen::challengemenu;
  Active();
}

void NotiComingSoon::SetUp(GameMode m) {
  mode = m;
  Active();
  // Written after Active, so this value stands even if activation recorded another screen.
  if (auto* c = Controller::Instance) c->current = screen::endchapter;
}
void NotiComingSoon::OnClickHome() {
  // The notice goes first, so it is not left lying over the home screen.
  Hide();
  if (auto* c = Controller::Instance) c->OnClickButtonHome();
}

// The returned pointers are borrowed: the objects hang under pages and popups. Every root is
// inactive on return, so the caller chooses what to show first. The snow member is not filled here
// and stays null.
MenuScreens BuildMenuScreens(eng::GameObject* pages, eng::GameObject* popups) {
  MenuScreens s;
  using namespace ui;
  // Home: the name, the big play button, chapters and modes below it.
  GameObject* home = Fill(pages, "Home");
  s.home = home->AddComponent<HomeController>();
  // The title and subtitle sit in their own child, so displayTop and HideTop can switch them
  // without touching the buttons.
  GameObject* top = Widget(home, "Top", {0, -420}, {1000, 400}, {0.5f, 1});
  s.home->top = top;
  Label(top, "Title", "SLATE FABLE", {0, 40}, {980, 200}, 150, pal::Gold);
  Label(top, "Subtitle", "cut the rope, knock every pin", {0, -100}, {900, 80}, 50);
  GameObject* play = ChunkyButton(home, "PlayButton", "PLAY", {0, -80}, {640, 220}, pal::Go, "icon_play");
  play->AddComponent<AnimatedButton>()->onActive = [] {
    if (HomeController::Instance) HomeController::Instance->OnClickPlay();
  };
  AddPulse(play);
  GameObject* chap = ChunkyButton(home, "ChapterButton", "CHAPTERS", {0, -340}, {560, 160}, pal::Sky, "icon_menu");
  chap->AddComponent<AnimatedButton>()->onActive = [] {
    // OnClickChapterBtn is a coroutine and does nothing useful as a plain call; the controller
    // runs it, not the page being left.
    if (auto* c = Controller::Instance) c->StartCoroutine(c->OnClickChapterBtn());
  };
  home->SetActive(false);

  // Chapter menu: a button per chapter.
  GameObject* menu = MakePage(pages, "MenuChapter", Color::Hex(0x3B2A8C), Color::Hex(0x1A1446));
  s.chapters = menu->AddComponent<MenuController>();
  Label(menu, "Title", "CHAPTERS", {0, -150}, {900, 140}, 100, pal::Gold)->gameObject()->GetComponent<eng::RectTransform>()->anchorMin = {0.5f, 1};
  GameObject* list = Widget(menu, "ListChapter", {0, 0}, {1000, 1200});
  s.chapters->listChapter = list;
  for (int ch = 1; ch <= 3; ++ch) {
    // The buttons stand 260 apart, at y 360, 100 and -160; with a height of 200 that leaves a gap
    // of 60.
    GameObject* b = ChunkyButton(list, "Chapter" + std::to_string(ch), "CHAPTER " + std::to_string(ch),
                                 {0, 360 - (ch - 1) * 260.0f}, {700, 200}, pal::Violet);
    b->AddComponent<AnimatedButton>()->onActive = [] {
      if (MenuController::Instance) MenuController::Instance->Hide();
      if (LevelButtonManager::Instance) LevelButtonManager::Instance->Active();
    };
  }
  RoundButton(menu, "HomeButton", "icon_home", {-420, 150}, 140, pal::Sky)->AddComponent<Home>();
  menu->SetActive(false);

  GameObject* levels = MakePage(pages, "MenuLevel", Color::Hex(0x2D5FA8), Color::Hex(0x142A5C));
  s.levels = levels->AddComponent<LevelButtonManager>();
  for (int i = 1; i <= 12; ++i) {
    // Integer division lays the buttons out in three columns and four rows from the top left: 1
    // lands at (-290, 520), 5 at (0, 230) and 12 at (290, -350).
    Vec2 at{((i - 1) % 3 - 1) * 290.0f, 520 - ((i - 1) / 3) * 290.0f};
    GameObject* b = ChunkyButton(levels, "Level" + std::to_string(i), std::to_string(i), at, {230, 230}, pal::Go);
    // The number is captured by value because the loop variable is long gone when the button is
    // pressed.
    b->AddComponent<AnimatedButton>()->onActive = [i] {
      if (auto* c = Controller::Instance) c->prev = screen::menuchap;
      if (LevelButtonManager::Instance) LevelButtonManager::Instance->Hide();
      PlayLevel(SharedCatalogue()[0]->Get(i), screen::menulevel);
    };
  }
  levels->SetActive(false);

  GameObject* modes = MakePage(pages, "ModeMenu", Color::Hex(0x7A2E8C), Color::Hex(0x2E1446));
  s.modes = modes->AddComponent<ChallengeButtonManager>();
  modes->SetActive(false);

  Popup soon = MakePopup(popups, "NotiComingSoon", {840, 640}, "COMING SOON");
  s.comingSoon = soon.root->AddComponent<NotiComingSoon>();
  Label(soon.card, "Message", "New levels are on the way!", {0, 120}, {720, 120}, 54);
  ChunkyButton(soon.card, "HomeButton", "HOME", {0, -120}, {480, 160}, pal::Go, "icon_home")
      ->AddComponent<AnimatedButton>()
      ->onActive = [n = soon.root->GetComponent<NotiComingSoon>()] { n->OnClickHome(); };
  soon.root->SetActive(false);

  Popup buy = MakePopup(popups, "NotiBuyChapter", {840, 700}, "NEW CHAPTER");
  // The component goes on the root, the same object that is switched off next, so showing the
  // notice brings back the card with it.
  s.buyChapter = buy.root->AddComponent<NotiBuyChapter>();
  buy.root->SetActive(false);
  Popup next = MakePopup(popups, "NotiNextChapter", {840, 700}, "NEXT CHAPTER");
  s.nextChapter = next.root->AddComponent<NotiNextChapter>();
  next.root->SetActive(false);
  Popup special = MakePopup(popups, "SpecialLevelPanel", {840, 700}, "SPECIAL LEVEL");
  s.specialLevel = special.root->AddComponent<SpecialLevelPanel>();
  special.root->SetActive(false);
  return s;
}

}  // namespace game
