/*
 * Runs the chapter menu of the normal mode: works out which chapters are open, draws a card for
 * each and decides where a tap leads. MenuController::SetUp refreshes the stored chapter states,
 * fixes currentChapter, then has ChapterButtonManager redraw its cards, turn to the right page and
 * show itself or the next panel. Cards read currentChapter through MenuController::Instance, so it
 * must be set before they are drawn. State 0 means an open chapter and other values a locked one;
 * 2 marks a chapter that can be given the unlock button. Progress and states are kept in
 * PrefInfo1.
 */
#include "game/ui/menus/chapter_menu.hpp"

#include <charconv>

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/ui/menus/level_list.hpp"
#include "game/ui/menus/notices.hpp"

namespace game {

namespace {

void SetShown(const eng::Handle<eng::GameObject>& h, bool on) {
  if (auto* g = h.get()) g->SetActive(on);
}
void SetFill(const eng::Handle<eng::Image>& h, float f) {
  // The clamp keeps a bar between empty and full whatever ratio the caller works out.
  if (auto* i = h.get()) i->fillAmount = std::clamp(f, 0.0f, 1.0f);
}
void SetText(const eng::Handle<eng::Text>& h, const std::string& s) {
  if (auto* t = h.get()) t->text = s;
}
// With no controller the switch counts as off, so the locks apply.
bool TestSwitch() { return Controller::Instance && Controller::Instance->isTest; }
int ChapterTotal() { return Controller::Instance ? Controller::Instance->chapterTotal : PrefInfo1::ChapterTotal(); }
// Prefers the loader's catalogue and falls back to the shared one, so the menu can be set up in a
// scene without a DataLoader.
DataPtr NormalData() {
  if (auto* d = DataLoader::Instance) return d->Load()[0];
  return SharedCatalogue()[0];
}
// Levels of a chapter that exist (the last chapter is short).
int LevelsInChapter(int chapter) {
  const int total = Controller::GetTotalLevel(GameMode::Normal);
  // With 100 levels, chapter 9 gets 100 - 96 = 4 and chapter 10 gets -8, raised to 0. Callers can
  // therefore loop over the result or compare with it for a chapter past the end.
  return std::clamp(total - kLevelsPerChapter * (chapter - 1), 0, kLevelsPerChapter);
}

}  // namespace

int PremiumStartChapter() { return PrefInfo::GetRanged("chapter_premium_start2", 11, 1, PrefInfo::kMaxLevel); }

void RefreshChapterStates() {
  PrefInfo1& p = PrefInfo1::Get();
  // Chapters below this bound open by progress. The same bound picks the key that tells whether
  // states were ever assigned: with a start of 11 it is "ChapterPremium11". Raising it to at least
  // 2 keeps the lookup off chapter 1, which has its own test.
  const int first = std::min(PremiumStartChapter(), 20);
  // The chapter states are assigned once; chapter 1 is open after that.
  if (p.GetChapterState(1) != 0 || !Prefs().HasKey("ChapterPremium" + std::to_string(std::max(first, 2))))
    p.InitChapterState(PremiumStartChapter());
  // A normal chapter opens once the player has reached its first level.
  const int next = p.GetCurrentLevel(GameMode::Normal) + 1;
  // With 24 levels behind the player next is 25, so chapter 3 (first level 12 * 2 + 1 = 25) opens
  // and chapter 4 (first level 37) stays shut. Chapters already at state 0 are passed over, so
  // they are not unlocked again on every refresh.
  for (int c = 2; c < first && c <= ChapterTotal(); ++c)
    if (kLevelsPerChapter * (c - 1) + 1 <= next && p.GetChapterState(c) != 0) UnlockChapter(c);
}

void UnlockChapter(int chapter) { PrefInfo1::Get().SetChapterState(chapter); }

namespace {
// Installed as PrefInfo1's unlock callback, which may name a chapter while no menu exists or one
// that has no card; each step checks for that and then does nothing. It repaints one card and
// leaves the rest of the grid alone.
void ShowUnlocked(int chapter) {
  if (auto* m = MenuController::Instance)
    if (auto* mgr = dynamic_cast<ChapterButtonManager*>(m->buttonManager.get()))
      if (auto* b = mgr->Button(chapter)) b->DisplayUnlock();
}
}  // namespace

// ---------------- MenuController ----------------

const eng::ComponentType& MenuController::Type() {
  // The local static makes the description run once, on the first call; later calls return the
  // same record.
  static eng::ComponentType& t = eng::Describe<MenuController>("MenuController")
                                     .Field("currentChapter", &MenuController::currentChapter, 1, 1000)
                                     .Field("buttonManager", &MenuController::buttonManager)
                                     .Field("listChapter", &MenuController::listChapter)
                                     .Field("listChapterButton", &MenuController::listChapterButton)
                                     .Field("starText", &MenuController::starText)
                                     .Field("levelText", &MenuController::levelText)
                                     .Field("bestStarObj", &MenuController::bestStarObj)
                                     .Field("bestLevelObj", &MenuController::bestLevelObj)
                                     .Field("starImg", &MenuController::starImg)
                                     .Field("levelImg", &MenuController::levelImg)
                                     .type();
  return t;
}

void MenuController::Awake() {
  Init();
  if (auto* cam = eng::Camera::main()) cam->orthographicSize = 10;
  // The callback is a plain function that looks the menu up through Instance, so it holds no
  // pointer to this object. OnDestroy takes it down again.
  PrefInfo1::Get().onChapterUnlocked = ShowUnlocked;
}
void MenuController::OnDestroy() {
  // If another menu has already taken over Instance, the callback now serves that menu, so this
  // one must leave both in place.
  if (Instance != this) return;
  Instance = nullptr;
  PrefInfo1::Get().onChapterUnlocked = nullptr;
}
void MenuController::Hide() {
  if (visible()) Deactive();
}

// The order matters: states are refreshed before cards read them, and currentChapter is set before
// mgr->SetUp, because each card compares its number with it to choose its picture. Passing toMenu
// as true ends with this menu hidden and the manager's next panel shown.
void MenuController::SetUp(bool toMenu) {
  if (auto* c = Controller::Instance) c->current = screen::menuchap;
  DataPtr normal = NormalData();
  auto* mgr = dynamic_cast<ChapterButtonManager*>(buttonManager.get());
  if (!mgr) {
    eng::log::Error("chapter menu: its button manager is not a chapter manager");
    return;
  }
  if (auto* p = mgr->previous.get()) p->Hide();
  RefreshChapterStates();
  // The chapter of the next level is the one drawn as current.
  PrefInfo1& pref = PrefInfo1::Get();
  const int total = Controller::GetTotalLevel(GameMode::Normal);
  // Once the last level is done, current + 1 would lie past the end, so the last level stays the
  // next one and its chapter stays current.
  const int next = std::min(pref.GetCurrentLevel(GameMode::Normal) + 1, total);
  // Levels count from 1, hence the shift before dividing: level 24 gives 23 / 12 + 1 = 2, level 25
  // gives 24 / 12 + 1 = 3.
  currentChapter = (next - 1) / kLevelsPerChapter + 1;
  mgr->SetUp(normal, 0);
  // The same 1-based grouping, by cards: chapter 6 falls on page 1 and chapter 7 on page 2.
  mgr->ShowPage((currentChapter - 1) / kChaptersPerPage + 1);
  mgr->Show(toMenu);

  int stars = 0;
  for (int i = 1; i <= total; ++i) stars += pref.GetStar(i, GameMode::Normal);
  const int finished = pref.GetLevelFinished(GameMode::Normal);
  SetText(starText, std::to_string(stars) + "/" + std::to_string(3 * total));
  SetText(levelText, std::to_string(finished) + "/" + std::to_string(total));
  // A level is worth three stars, so this badge needs full stars everywhere, while the next one
  // only needs the finished count to reach the total.
  SetShown(bestStarObj, stars == 3 * total);
  SetShown(bestLevelObj, finished == total);
  // The cast comes before the division; dividing two ints would give 0 until everything is
  // finished.
  SetFill(levelImg, static_cast<float>(finished) / total);
  SetFill(starImg, static_cast<float>(stars) / (3.0f * total));
}

void MenuController::ToHome() {
  Hide();
  if (auto* c = Controller::Instance) c->OnClickButtonHome();
}

void MenuController::CheckForUpdate(const std::string& version) {
  int v = 0;
  auto [p, ec] = std::from_chars(version.data(), version.data() + version.size(), v);
  // The whole string must be one integer that fits. "1.2.3" stops at the first dot, and an
  // overflowing number sets ec; both are treated as version 0.
  if (ec != std::errc() || p != version.data() + version.size()) v = 0;
  // A reminder is stored only for a version newer than the running one and not already recorded,
  // so repeated calls with the same number do not store it again.
  if (!PrefInfo::GetRemindUpdate(v) && Controller::GetVersionCode() < v) PrefInfo::SetRemindUpdate(v);
}

// ---------------- ChapterButtonManager ----------------

const eng::ComponentType& ChapterButtonManager::Type() {
  static eng::ComponentType& t = eng::Describe<ChapterButtonManager>("ChapterButtonManager")
                                     .Field("content", &ChapterButtonManager::content)
                                     .Field("next", &ChapterButtonManager::next)
                                     .Field("previous", &ChapterButtonManager::previous)
                                     .Field("page", &ChapterButtonManager::page, 1, 1000)
                                     .Field("pageText", &ChapterButtonManager::pageText)
                                     .Field("nextPageButton", &ChapterButtonManager::nextPageButton)
                                     .Field("prevPageButton", &ChapterButtonManager::prevPageButton)
                                     .type();
  return t;
}

// Builds the card list once. Child order under content sets the numbering, since list index i
// serves as chapter i + 1; a child without a ChapterButton is skipped and the cards after it move
// down one number. LinkList runs last, when the list is complete.
void ChapterButtonManager::Init() {
  if (isInit) return;
  isInit = true;
  list.clear();
  if (auto* c = content.get()) {
    for (int i = 0; i < c->childCount(); ++i) {
      auto* b = c->GetChild(i)->GetComponent<ChapterButton>();
      if (!b) {
        eng::log::Warn("chapter list: child {} carries no chapter button", c->GetChild(i)->name());
        continue;
      }
      b->Init(this);
      list.emplace_back(b);
    }
  }
  LinkList();
}

void ChapterButtonManager::SetUp(DataPtr d) {
  ButtonManager::SetUp(std::move(d));
  Init();
}

// The overload the menu uses: the one-argument version takes the data and builds the list, and
// only then can ReCheckPremium walk the cards.
void ChapterButtonManager::SetUp(DataPtr d, int) {
  SetUp(std::move(d));
  ReCheckPremium();
}

// Redraws every card in two passes. The first draws each from its stored state with displayPremium
// off, which also clears an older unlock button; the second must follow it, or its result would be
// wiped.
void ChapterButtonManager::ReCheckPremium() {
  PrefInfo1& p = PrefInfo1::Get();
  for (size_t i = 0; i < list.size(); ++i) {
    const int c = static_cast<int>(i) + 1;
    if (auto* b = dynamic_cast<ChapterButton*>(list[i].get())) b->SetUp(data, c, 0, p.GetChapterState(c), false);
  }
  // The chapter the player stands at, from the count of levels passed: 120 gives c0 = 10 and
  // chapter 11. If that chapter is in state 2 and has a card, its card alone gets the unlock
  // button.
  const int c0 = p.GetCurrentLevel(GameMode::Normal) / kLevelsPerChapter;
  const int n = c0 + 1;
  if (c0 < static_cast<int>(list.size()) && p.GetChapterState(n) == 2)
    if (auto* b = dynamic_cast<ChapterButton*>(list[static_cast<size_t>(c0)].get())) b->SetUp(data, n, 0, 2, true);
}

// Despite the name, toMenu skips the grid: the chapter menu is hidden and the linked next panel
// opens instead.
void ChapterButtonManager::Show(bool toMenu) {
  if (!toMenu) {
    Active();
    return;
  }
  if (auto* m = MenuController::Instance) m->Hide();
  if (auto* n = next.get()) n->Show();
}

// Rounds up: 13 cards give (13 + 5) / 6 = 3 pages. An empty list still counts as one page, which
// keeps the clamp in ShowPage valid.
int ChapterButtonManager::PageCount() const {
  return std::max(1, (static_cast<int>(list.size()) + kChaptersPerPage - 1) / kChaptersPerPage);
}

void ChapterButtonManager::ShowPage(int p) {
  // NextPage and PreviousPage pass page + 1 and page - 1 unchecked and rely on this clamp to stop
  // at either end.
  page = std::clamp(p, 1, PageCount());
  for (size_t i = 0; i < list.size(); ++i)
    if (auto* b = list[i].get()) b->gameObject()->SetActive(static_cast<int>(i) / kChaptersPerPage + 1 == page);
  SetShown(nextPageButton, page < PageCount());
  SetShown(prevPageButton, page > 1);
  SetText(pageText, std::to_string(page) + " / " + std::to_string(PageCount()));
}

// Turns a 1-based chapter number into a list entry, or null when there is no such card.
ChapterButton* ChapterButtonManager::Button(int chapter) const {
  if (chapter < 1 || chapter > static_cast<int>(list.size())) return nullptr;
  return dynamic_cast<ChapterButton*>(list[static_cast<size_t>(chapter - 1)].get());
}

// A tap has three outcomes. An open card, or any card under the test switch, leads to its levels;
// a locked one is refused with a hint; the locked chapter the player has reached, in state 2,
// opens the buy notice.
void ChapterButtonManager::OnSelected(ButtonAbstract* button) {
  auto* b = dynamic_cast<ChapterButton*>(button);
  if (!b) return;
  auto* c = Controller::Instance;
  if (TestSwitch() || !b->isLock) {
    Hide();
    if (auto* m = MenuController::Instance) m->Hide();
    if (auto* levels = dynamic_cast<LevelButtonManager*>(next.get())) levels->ShowChapter(b->chapter);
    else if (auto* n = next.get()) n->Show();
    return;
  }
  if (!b->isCurrentPremium) {
    // The number is held at 1 or above so that a locked chapter 1 does not ask for chapter 0.
    Refuse(b->gameObject(), "FINISH CHAPTER " + std::to_string(std::max(1, b->chapter - 1)) + " FIRST");
    return;
  }
  auto* notice = c ? c->notiBuyChapter.get() : nullptr;
  // The notice comes from the controller, so past this line c is known to be non-null and can be
  // used below.
  if (!notice) return;
  notice->chap = b->chapter;
  if (auto* m = MenuController::Instance) m->Deactive();
  notice->Active();
  notice->DisplayOutGame();
  c->placePremium = "menu";
}

// ---------------- ChapterButton ----------------

const eng::ComponentType& ChapterButton::Type() {
  static eng::ComponentType& t = eng::Describe<ChapterButton>("ChapterButton")
                                     .Field("chapter", &ChapterButton::chapter, 1, 1000)
                                     .Field("totalStar", &ChapterButton::totalStar)
                                     .Field("totalLevel", &ChapterButton::totalLevel)
                                     .Field("isLock", &ChapterButton::isLock)
                                     .Field("isCurrentPremium", &ChapterButton::isCurrentPremium)
                                     .Field("preview", &ChapterButton::preview)
                                     .Field("chapterNameText", &ChapterButton::chapterNameText)
                                     .Field("starText", &ChapterButton::starText)
                                     .Field("levelText", &ChapterButton::levelText)
                                     .Field("bgLock", &ChapterButton::bgLock)
                                     .Field("bgChapterImg", &ChapterButton::bgChapterImg)
                                     .Field("lockImg", &ChapterButton::lockImg)
                                     .Field("colorLock", &ChapterButton::colorLock)
                                     .Field("colorUnLock", &ChapterButton::colorUnLock)
                                     .Field("buttonUnLockNow", &ChapterButton::buttonUnLockNow)
                                     .Field("chapterImg", &ChapterButton::chapterImg)
                                     .Field("normalSprite", &ChapterButton::normalSprite)
                                     .Field("currentSprite", &ChapterButton::currentSprite)
                                     .Field("unlockSprite", &ChapterButton::unlockSprite)
                                     .Field("currentPremiumChapterImg", &ChapterButton::currentPremiumChapterImg)
                                     .Field("bestImg", &ChapterButton::bestImg)
                                     .type();
  return t;
}

// Sets lock flags and lock art first, by test switch, then displayPremium, then state; the picture
// and counts further down depend on isLock and chapter. Each branch writes both flags and every
// overlay, because cards are redrawn in place and would otherwise keep parts of their previous
// look.
void ChapterButton::SetUp(DataPtr d, int chapterNumber, int, int state, bool displayPremium) {
  data = std::move(d);
  chapter = chapterNumber;
  auto tint = [&](eng::Color col) {
    if (auto* i = bgChapterImg.get()) i->color = col;
  };
  auto sprite = [&](const std::string& s) {
    if (auto* i = chapterImg.get()) i->sprite = s;
  };
  if (TestSwitch()) {
    // The test switch opens every chapter.
    isLock = false;
    isCurrentPremium = false;
    tint(colorUnLock);
    SetShown(currentPremiumChapterImg, false);
    SetShown(lockImg, false);
    SetShown(bgLock, false);
    SetShown(buttonUnLockNow, false);
  } else if (displayPremium) {
    tint(colorLock);
    isLock = true;
    SetShown(currentPremiumChapterImg, true);
    SetShown(lockImg, true);
    SetShown(bgLock, true);
    isCurrentPremium = true;
    SetShown(buttonUnLockNow, true);
  } else {
    if (state != 0) {
      // State 2 shows the premium picture even before the player gets there, but without the
      // unlock button, so a tap is still refused.
      SetShown(currentPremiumChapterImg, state == 2);
      tint(colorLock);
      isLock = true;
      SetShown(lockImg, true);
      SetShown(bgLock, true);
    } else {
      sprite(unlockSprite);
      tint(colorUnLock);
      isLock = false;
      SetShown(currentPremiumChapterImg, false);
      SetShown(lockImg, false);
      SetShown(bgLock, false);
    }
    isCurrentPremium = false;
    SetShown(buttonUnLockNow, false);
  }
  auto* a = GetComponent<eng::Animator>();
  // The current picture wins over the lock state, so a locked chapter the player has just reached
  // is still drawn as current.
  const bool isCurrent = MenuController::Instance && chapter == MenuController::Instance->currentChapter;
  if (a) a->SetBool("Current", isCurrent);
  if (isCurrent) sprite(currentSprite);
  else sprite(isLock ? normalSprite : unlockSprite);
  if (auto* p = preview.get()) p->sprite = "chapter_preview_" + std::to_string(chapter);

  // Fills totalStar and totalLevel, which the texts and the badge below read.
  GetStarInChaper();
  const int levels = LevelsInChapter(chapter);
  SetText(chapterNameText, "CHAPTER " + std::to_string(chapter));
  SetText(levelText, std::to_string(totalLevel) + "/" + std::to_string(levels));
  SetText(starText, std::to_string(totalStar) + "/" + std::to_string(3 * levels));
  // Without the levels > 0 test a chapter with no levels would match 0 of 0 and earn the badge.
  SetShown(bestImg, levels > 0 && totalLevel == levels && totalStar == 3 * levels);
}

void ChapterButton::GetStarInChaper() {
  totalStar = 0;
  totalLevel = 0;
  PrefInfo1& p = PrefInfo1::Get();
  // Chapter 3 starts at 12 * 2 + 1 = 25 and, when full, runs to level 36.
  const int first = kLevelsPerChapter * (chapter - 1) + 1;
  for (int l = first; l < first + LevelsInChapter(chapter); ++l) {
    const int s = p.GetStar(l, GameMode::Normal);
    totalStar += s;
    // A level counts as cleared here once it holds at least one star.
    if (s > 0) ++totalLevel;
  }
}

// Brings an already drawn card to the open look of SetUp without recounting stars or levels, so
// SetUp must have given it its chapter number first.
void ChapterButton::DisplayUnlock() {
  isLock = false;
  isCurrentPremium = false;
  if (auto* i = bgChapterImg.get()) i->color = colorUnLock;
  SetShown(currentPremiumChapterImg, false);
  SetShown(lockImg, false);
  SetShown(bgLock, false);
  SetShown(buttonUnLockNow, false);
  const bool isCurrent = MenuController::Instance && chapter == MenuController::Instance->currentChapter;
  if (auto* i = chapterImg.get()) i->sprite = isCurrent ? currentSprite : unlockSprite;
}

// Opens the same notice as a tap on the card in OnSelected, but without looking at the lock flags;
// SetUp shows this button only on the card drawn with displayPremium.
void ChapterButton::OnClickButtonUnLock() {
  auto* c = Controller::Instance;
  auto* notice = c ? c->notiBuyChapter.get() : nullptr;
  if (!notice) return;
  if (auto* m = MenuController::Instance) m->Deactive();
  notice->chap = chapter;
  notice->Active();
  notice->DisplayOutGame();
}

}  // namespace game
