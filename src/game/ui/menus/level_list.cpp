/*
 * Fills a paged grid of level cards for one mode and starts the level whose card is pressed. SetUp
 * or ShowChapter chooses the mode and its catalogue, then UpdateChapterInfo gives each card in the
 * list a level number and hides the cards past the end. A card works out its own lock, stars and
 * result line from the stored progress, shows the cached winner counts at once and swaps in the
 * requested ones when they arrive. The cards are reused from page to page, so a card's state has
 * to be set again on each redraw. Init has to collect the cards before a page can be drawn.
 */
#include "game/ui/menus/level_list.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/controller.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/ui/ingame/progress_bars.hpp"
#include "game/services/cloud/level_counts.hpp"
#include "game/ui/menus/chapter_menu.hpp"
#include "game/ui/menus/home_controller.hpp"
#include "game/ui/menus/mode_menu.hpp"

namespace game {

namespace {

// A missing object is skipped, so callers can pass links that were never set.
void SetShown(eng::GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void SetShown(const eng::Handle<eng::GameObject>& h, bool on) { SetShown(h.get(), on); }
void SetText(const eng::Handle<eng::Text>& h, const std::string& s) {
  if (auto* t = h.get()) t->text = s;
}
void SetColour(const eng::Handle<eng::Text>& h, eng::Color c) {
  if (auto* t = h.get()) t->color = c;
}
// When this is on, locked cards look open and can be pressed, but isUnlocked keeps its real value.
bool TestSwitch() { return Controller::Instance && Controller::Instance->isTest; }

// The key is taken from LevelCounts, so this file and that class address the same stored entry.
std::string UserPassKey(int level, GameMode mode) { return LevelCounts::CacheKey(level, mode); }

// "winners/players" as two whole numbers, or nothing.
std::optional<std::pair<int, int>> ParseCounts(const std::string& text) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  // Trims spaces, then accepts the text only if the number uses all of it and is not negative. "
  // 12 /40" gives 12 and 40, while "12a/40", "-1/5" and "/5" give nothing. "1/2/3" fails too,
  // because the split is at the first slash and "2/3" is not a number. A value too large for int
  // is refused through ec.
  auto num = [](std::string_view s) -> std::optional<int> {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
  };
  auto a = num(std::string_view(text).substr(0, slash)), b = num(std::string_view(text).substr(slash + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

// The mode's number is the index into the catalogue array, so the order of GameMode and of that
// array must stay the same. Without a loader the shared catalogue is used.
DataPtr ModeData(GameMode m) {
  if (auto* d = DataLoader::Instance) return d->Load()[static_cast<size_t>(m)];
  return SharedCatalogue()[static_cast<size_t>(m)];
}

}  // namespace

std::string CachedUserPass(int level, GameMode mode) { return Prefs().GetString(UserPassKey(level, mode), "0/0"); }

// ---------------- LevelButtonManager ----------------

const eng::ComponentType& LevelButtonManager::Type() {
  // The description is built on the first call, and later calls return the same reference.
  static eng::ComponentType& t = eng::Describe<LevelButtonManager>("LevelButtonManager")
                                     .Field("content", &LevelButtonManager::content)
                                     .Field("next", &LevelButtonManager::next)
                                     .Field("previous", &LevelButtonManager::previous)
                                     .Field("currentPage", &LevelButtonManager::currentPage, 1, 1000)
                                     .Field("mode", &LevelButtonManager::mode, 0, 3)
                                     .Field("modeNameText", &LevelButtonManager::modeNameText)
                                     .Field("nextChapterText", &LevelButtonManager::nextChapterText)
                                     .Field("prevChapterText", &LevelButtonManager::prevChapterText)
                                     .Field("levelProgressPanel", &LevelButtonManager::levelProgressPanel)
                                     .Field("pinProgressPanel", &LevelButtonManager::pinProgressPanel)
                                     .Field("starProgressPanel", &LevelButtonManager::starProgressPanel)
                                     .type();
  return t;
}

void LevelButtonManager::Awake() { Instance = this; }
// Clears the pointer only if it still names this object, so destroying an old list does not unhook
// a newer one that has already awoken.
void LevelButtonManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void LevelButtonManager::Update() { LevelCounts::Pump(); }

// Runs once; later calls return at the guard. Only direct children of content are looked at, and
// their order matters: UpdateChapterInfo turns a card's index in the list into its level number.
void LevelButtonManager::Init() {
  if (isInit) return;
  isInit = true;
  list.clear();
  if (auto* c = content.get())
    for (int i = 0; i < c->childCount(); ++i)
      if (auto* b = c->GetChild(i)->GetComponent<LevelButton>()) {
        b->Init(this);
        list.emplace_back(b);
      }
  LinkList();
}

// Rounds up: 12 levels give 11 / 6 + 1 = 2 pages and 13 give 12 / 6 + 1 = 3. A total of 0 still
// gives 1, as -1 / 6 is 0 in integer division.
int LevelButtonManager::PageCount() const { return (Controller::GetTotalLevel(mode) - 1) / kLevelsPerPage + 1; }

// Opens a mode on its first page. Init comes before the draw because the draw walks the list Init
// fills, and data is stored before it because each card is handed that catalogue.
void LevelButtonManager::SetUp(DataPtr d, GameMode m) {
  if (auto* c = Controller::Instance) c->current = screen::menulevel;
  Init();
  data = std::move(d);
  mode = m;
  UpdateChapterInfo(1, 0, kLevelsPerPage, m);
  // Title reads currentPage and mode, so both are set before it is called.
  currentPage = 1;
  Title();
  // Hard mode counts pins, the others stars; coin levels hold no stars to count.
  if (auto* bar = levelProgressPanel ? levelProgressPanel->GetComponent<LevelProgress>() : nullptr) bar->ChangeMode(m);
  SetShown(levelProgressPanel, true);
  SetShown(pinProgressPanel, m == GameMode::Challenge);
  SetShown(starProgressPanel, m != GameMode::Challenge && m != GameMode::Coin);
  Show();
}

// Each chapter is taken to start two pages after the one before it: chapter 3 gives 2 * 2 + 1 =
// page 5, whose first level is 25. SetUp has to come first, because it draws page 1 and sets the
// mode that PageCount depends on. A chapter out of range lands on the first or last page.
void LevelButtonManager::ShowChapter(int chapter) {
  SetUp(ModeData(GameMode::Normal), GameMode::Normal);
  const int page = std::clamp(2 * (chapter - 1) + 1, 1, PageCount());
  UpdateChapterInfo(page, 0, kLevelsPerPage, GameMode::Normal);
  currentPage = page;
  Title();
}

void LevelButtonManager::Title() {
  if (mode == GameMode::Normal) {
    // The chapter is that of the page's first level, counted from zero: page 5 starts at 24, so
    // the result is 24 / kLevelsPerChapter + 1.
    const int chapter = (currentPage - 1) * kLevelsPerPage / kLevelsPerChapter + 1;
    SetText(modeNameText, "CHAPTER " + std::to_string(chapter));
  } else {
    SetText(modeNameText, mode == GameMode::Challenge ? "HARD MODE" : mode == GameMode::Coin ? "COIN MODE" : "STAR MODE");
  }
}

// Draws one page without storing it: currentPage is left to the caller, which must set it before
// calling Title.
void LevelButtonManager::UpdateChapterInfo(int page, int, int perPage, GameMode m) {
  const int total = Controller::GetTotalLevel(m);
  // Keeps the divisions below from dividing by zero.
  perPage = std::max(1, perPage);
  const int pages = (total - 1) / perPage + 1;
  // The arrow is the parent of its label, so hiding the arrow takes the range text with it. Both
  // are hidden first and shown again only where there is a page to turn to.
  eng::GameObject* nextArrow = nextChapterText ? nextChapterText->gameObject()->parent() : nullptr;
  eng::GameObject* prevArrow = prevChapterText ? prevChapterText->gameObject()->parent() : nullptr;
  SetShown(nextArrow, false);
  SetShown(prevArrow, false);
  if (page < pages) {
    SetShown(nextArrow, true);
    // The last page may be short, so the upper end is capped: with 15 levels, page 2 offers
    // "13-15" and not "13-18".
    const int a = perPage * page + 1, b = std::min(total, perPage * (page + 1));
    SetText(nextChapterText, std::to_string(a) + "-" + std::to_string(b));
  }
  if (page > 1) {
    SetShown(prevArrow, true);
    // No cap is needed here, as a page before the current one is full: page 3 offers "7-12".
    const int a = perPage * (page - 2) + 1, b = perPage * (page - 1);
    SetText(prevChapterText, std::to_string(a) + "-" + std::to_string(b));
  }
  // Coin levels open one by one (none of them is the current one), the others up to the next to win.
  const int n = m == GameMode::Coin ? 0 : PrefInfo1::Get().GetCurrentLevel(m) + 1;
  for (size_t k = 0; k < list.size(); ++k) {
    auto* b = dynamic_cast<LevelButton*>(list[k].get());
    if (!b) continue;
    // On page 3 the first card gets 6 * 2 + 0 + 1 = 13. With 15 levels the cards for 16 to 18 are
    // hidden, and the first three stay in use.
    const int l = perPage * (page - 1) + static_cast<int>(k) + 1;
    if (l >= 1 && l <= total) {
      b->gameObject()->SetActive(true);
      b->SetUp(data, l, n, m);
    } else {
      b->gameObject()->SetActive(false);
    }
  }
}

void LevelButtonManager::NextChapter() {
  const int total = Controller::GetTotalLevel(mode);
  // Stops at the last page: with 15 levels the limit is 14 / 6 = 2, so pages 1 and 2 move on and
  // page 3 stays and is only redrawn.
  if (currentPage <= (total - 1) / kLevelsPerPage) ++currentPage;
  UpdateChapterInfo(currentPage, 0, kLevelsPerPage, mode);
  Title();
}

void LevelButtonManager::Previoushapter() {
  // Page 1 is the first page; there is no page 0 to turn to.
  if (currentPage > 1) --currentPage;
  UpdateChapterInfo(currentPage, 0, kLevelsPerPage, mode);
  Title();
}

// Hides the list, records it as the screen to return to and then starts the level. A button of
// another type, or a press before SetUp has stored a catalogue, does nothing and leaves the list
// showing.
void LevelButtonManager::OnSelected(ButtonAbstract* button) {
  auto* b = dynamic_cast<LevelButton*>(button);
  if (!b || !data) return;
  Hide();
  if (auto* c = Controller::Instance) c->prev = screen::menulevel;
  HomeController::HideTop();
  LevelDataPtr level = data->Get(b->level);
  if (auto* gc = GameController::Instance) {
    gc->canPress = true;
    gc->isClicked = false;
  }
  PlayLevel(level, screen::menulevel);
}

// Redraws the page the player left, so a level just won or skipped shows its new state. Before the
// first SetUp there is no catalogue, and the redraw is left out.
void LevelButtonManager::Active() {
  ButtonManager::Active();
  if (auto* c = Controller::Instance) c->current = screen::menulevel;
  if (isInit && data) {
    UpdateChapterInfo(currentPage, 0, kLevelsPerPage, mode);
    Title();
  }
}

// The way back depends on the mode: extra modes return to the mode menu, the normal mode to the
// chapter grid through the previous link that BuildMenuScreens sets.
void LevelButtonManager::ToHome() {
  Hide();
  if (mode != GameMode::Normal) {
    if (auto* modes = ChallengeButtonManager::Instance) modes->Show();
    return;
  }
  auto* chapters = dynamic_cast<ChapterButtonManager*>(previous.get());
  // The list is already hidden at this point, so a wrong link falls back to the home button's
  // action instead of leaving the player without a screen.
  if (!chapters) {
    eng::log::Error("level list: the manager before it is not a chapter manager");
    if (auto* c = Controller::Instance) c->OnClickButtonHome();
    return;
  }
  if (auto* m = MenuController::Instance) m->Show();
  chapters->Show(false);
  if (auto* c = Controller::Instance) c->current = screen::menuchap;
}

// ---------------- LevelButton ----------------

const eng::ComponentType& LevelButton::Type() {
  static eng::ComponentType& t = eng::Describe<LevelButton>("LevelButton")
                                     .Field("level", &LevelButton::level)
                                     .Field("mode", &LevelButton::mode, 0, 3)
                                     .Field("isUnlocked", &LevelButton::isUnlocked)
                                     .Field("isSelected", &LevelButton::isSelected)
                                     .Field("isCurrentLevel", &LevelButton::isCurrentLevel)
                                     .Field("isMissing", &LevelButton::isMissing)
                                     .Field("current", &LevelButton::current)
                                     .Field("levelText", &LevelButton::levelText)
                                     .Field("winnerText", &LevelButton::winnerText)
                                     .Field("playingText", &LevelButton::playingText)
                                     .Field("winnerText2", &LevelButton::winnerText2)
                                     .Field("playingText2", &LevelButton::playingText2)
                                     .Field("levelPanel", &LevelButton::levelPanel)
                                     .Field("lockImg", &LevelButton::lockImg)
                                     .Field("soonImg", &LevelButton::soonImg)
                                     .Field("selectedImg", &LevelButton::selectedImg)
                                     .Field("normalImg", &LevelButton::normalImg)
                                     .Field("unFinishImg", &LevelButton::unFinishImg)
                                     .Field("lockLvImg", &LevelButton::lockLvImg)
                                     .Field("levelTextFinishColor", &LevelButton::levelTextFinishColor)
                                     .Field("winTextFinishColor", &LevelButton::winTextFinishColor)
                                     .Field("levelTextCurrentColor", &LevelButton::levelTextCurrentColor)
                                     .Field("winTextCurrentColor", &LevelButton::winTextCurrentColor)
                                     .Field("levelTextLockColor", &LevelButton::levelTextLockColor)
                                     .Field("winTextLockColor", &LevelButton::winTextLockColor)
                                     .Field("anim", &LevelButton::anim)
                                     .Field("resultText", &LevelButton::resultText)
                                     .Field("countsPanel", &LevelButton::countsPanel)
                                     .Field("skippedMark", &LevelButton::skippedMark)
                                     .Field<eng::Color>("skippedColor", &LevelButton::skippedColor)
                                     .type();
  return t;
}

void LevelButton::Init(ButtonManager* m) {
  ButtonAbstract::Init(m);
  // An animator that was already assigned is kept; otherwise the one on the same object is used.
  if (!anim) anim = GetComponent<eng::Animator>();
}

void LevelButton::Colours(eng::Color levelCol, eng::Color winCol) {
  SetColour(levelText, levelCol);
  for (auto* t : {&winnerText, &playingText, &winnerText2, &playingText2}) SetColour(*t, winCol);
}

// Here n is the next level to win. With 7 stored as the current level, n is 8: card 8 is current,
// card 9 is locked and card 7 is open. For coin levels n is 0, which no card has, so CoinLevelOpen
// alone decides.
void LevelButton::SetUp(DataPtr d, int l, int n, GameMode m) {
  mode = m;
  // The card may have been the current one on another page, so its glow is switched off before the
  // new state is worked out.
  if (anim) anim->SetBool("Current", false);
  if (l == n) {
    Colours(levelTextCurrentColor, winTextCurrentColor);
    isUnlocked = true;
  } else if (m == GameMode::Coin ? !CoinLevelOpen(l) : l > n) {
    Colours(levelTextLockColor, winTextLockColor);
    isUnlocked = false;
  } else {
    Colours(levelTextFinishColor, winTextFinishColor);
    isUnlocked = true;
  }
  data = std::move(d);
  // ApplyCounts builds its storage key from level and mode, so both must be set before it runs.
  level = l;
  isMissing = !LevelIsShipped(m, l);
  // The cached counts show until the server answers.
  ApplyCounts("", false);
  // The answer may come after the button is gone, so the callback holds a handle and tests it
  // instead of keeping this.
  eng::Handle<LevelButton> self(this);
  LevelCounts::GetUserPass(l, m, [self, l, m](const std::string& text) {
    // A late answer for a level this button no longer shows is only remembered.
    if (auto* b = self.get(); b && b->level == l && b->mode == m) b->UpdateText(text);
    else if (ParseCounts(text)) Prefs().SetString(UserPassKey(l, m), text);
  });
  SetText(levelText, "LEVEL " + std::to_string(l));
  const int earned = PrefInfo1::Get().GetStar(l, m);
  auto panel = [&](const std::string& s) {
    if (auto* p = levelPanel.get()) p->sprite = s;
  };
  const bool open = isUnlocked || TestSwitch();
  if (open) {
    SetShown(lockImg, false);
    panel(earned >= 3 ? normalImg : unFinishImg);
    if (auto* img = GetComponent<eng::Image>()) img->sprite = isSelected ? selectedImg : normalImg;
  } else {
    panel(lockLvImg);
    SetShown(lockImg, true);
  }
  // With two stars earned, the first two are drawn in full colour and the third is dimmed. A
  // locked or missing level shows none.
  for (int i = 0; i < 3; ++i) {
    SetShown(stars[i], open && !isMissing);
    if (auto* g = stars[i].get())
      if (auto* img = g->GetComponent<eng::Image>()) img->color = i < earned ? eng::Color(1, 1, 1, 1) : eng::Color(0.1f, 0.07f, 0.3f, 0.45f);
  }
  SetShown(soonImg, open && isMissing);
  // Must follow the loop above, because a skipped level hides the stars that the loop has just
  // shown.
  ShowResult(open, PrefInfo1::Get().GetStateLevel(l, m), earned);
  if (l == n) {
    // Replaces the plate chosen by star count above, so it has to come after it.
    panel(selectedImg);
    if (anim) anim->SetBool("Current", true);
    isCurrentLevel = true;
  } else {
    isCurrentLevel = false;
  }
  current = n;
}

// The first matching case wins: missing, locked, skipped (state 1), won (state 2), then "PLAY". A
// missing level gets an empty line, since soonImg already marks it.
void LevelButton::ShowResult(bool open, int state, int earned) {
  // A skip earns no stars: the card says so instead of showing three empty ones.
  const bool skipped = open && !isMissing && state == 1;
  for (auto& s : stars)
    if (skipped) SetShown(s, false);
  SetShown(skippedMark, skipped);
  auto* t = resultText.get();
  if (!t) return;
  std::string line;
  if (isMissing) line = "";
  else if (!open) line = "LOCKED";
  else if (skipped) line = "SKIPPED";
  else if (state == 2) line = earned >= 3 ? "PERFECT!" : "WON " + std::to_string(earned) + "/3";
  else line = "PLAY";
  t->text = line;
  t->color = skipped ? skippedColor : state == 2 ? eng::Color(1, 0.86f, 0.35f, 1) : eng::Color(1, 1, 1, 1);
  if (auto* p = levelPanel.get()) p->color = skipped ? eng::Color(1, 0.82f, 0.7f, 1) : eng::Color(1, 1, 1, 1);
}

// The count-up runs only on a card that can be seen; a hidden one takes the final numbers at once.
void LevelButton::UpdateText(const std::string& userPassText) {
  ApplyCounts(userPassText, gameObject()->activeInHierarchy());
}

// Empty text means there is no answer yet, so the cached pair is used without a warning. Text that
// does not parse is logged and also falls back to the cache, and a cache entry that does not parse
// counts as 0/0.
void LevelButton::ApplyCounts(const std::string& userPassText, bool countUp) {
  const std::string key = UserPassKey(level, mode);
  std::string text = userPassText;
  auto counts = ParseCounts(text);
  if (text.empty() || !counts) {
    if (!text.empty()) eng::log::Warn("level counts: '{}' is not winners/players", text);
    text = Prefs().GetString(key, "0/0");
    counts = ParseCounts(text);
    if (!counts) counts = std::pair{0, 0};
  } else {
    // Only text that parsed is stored, so a malformed answer cannot replace a good cached pair.
    Prefs().SetString(key, text);
  }
  winnerTarget_ = counts->first;
  playerTarget_ = counts->second;
  SetShown(countsPanel, playerTarget_ > 0 || winnerTarget_ > 0);
  if (countUp) {
    winnerShown_ = playerShown_ = 0;
    counting_ = true;
  } else {
    winnerShown_ = static_cast<float>(winnerTarget_);
    playerShown_ = static_cast<float>(playerTarget_);
    counting_ = false;
  }
  ShowCounts();
}

// Each frame covers 15% of the remaining distance, so the numbers rise fast and then slow down.
// For a target of 10 they go 1.5, 2.775 and so on, until the 15th step comes within 1 and jumps to
// 10. The pace follows the frame count and not the elapsed time.
void LevelButton::Update() {
  if (!counting_) return;
  auto step = [](float& shown, int target) {
    shown += (static_cast<float>(target) - shown) * 0.15f;
    if (std::fabs(static_cast<float>(target) - shown) < 1) shown = static_cast<float>(target);
  };
  step(winnerShown_, winnerTarget_);
  step(playerShown_, playerTarget_);
  // Comparing floats exactly works here because step assigns the target itself once it is close
  // enough.
  counting_ = winnerShown_ != winnerTarget_ || playerShown_ != playerTarget_;
  ShowCounts();
}

void LevelButton::ShowCounts() {
  // The fraction is cut off, so 2.775 shows as 2.
  SetText(winnerText, std::to_string(static_cast<int>(winnerShown_)));
  SetText(playingText, std::to_string(static_cast<int>(playerShown_)));
}

void LevelButton::OnSelected() {
  try {
    // The test switch opens a locked level but not a missing one, which has no level file to play.
    if ((TestSwitch() || isUnlocked) && !isMissing) {
      if (auto* c = Controller::Instance) c->prev = screen::menuchap;
      ButtonAbstract::OnSelected();
    } else {
      // The reason given follows the same order: missing first, then the coin rule, then the level
      // to finish. current is -1 until SetUp has run, so the number is held at 1 or above.
      Refuse(gameObject(), isMissing                   ? "COMING SOON"
                           : mode == GameMode::Coin ? CoinLevelLockLine(level)
                                                    : "FINISH LEVEL " + std::to_string(std::max(1, current)) + " FIRST");
    }
  } catch (const std::exception& e) {
    eng::log::Error("level button {}: {}", level, e.what());
  }
}

// Compares the stored numbers again without redrawing the card. It can start the glow but does not
// stop it; SetUp does that.
void LevelButton::Check() {
  if (level == current) {
    if (anim) anim->SetBool("Current", true);
    isCurrentLevel = true;
  } else {
    isCurrentLevel = false;
  }
}

}  // namespace game
