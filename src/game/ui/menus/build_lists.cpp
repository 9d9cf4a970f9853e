// The chapter menu and the level list, written as the scene they are.
#include "engine/ui/ui.hpp"
#include "game/flow/controller.hpp"
#include "game/level/level_map.hpp"
#include "game/ui/ingame/progress_bars.hpp"
#include "game/ui/menus/menu_build.hpp"
#include "game/ui/menus/menu_built.hpp"

namespace game::menu_build {

using namespace ui;

namespace {

const Color kCardOpen = Color::Hex(0x6A55D8);
const Color kCardLocked = Color::Hex(0x6E7191);
const Color kPanel = Color(0.07f, 0.05f, 0.2f, 0.55f);

// A see-through dark panel that sets off the counts and bars on top of it. The corner radius is
// half the height but at most 40: the 64 px counts strip gets 32 and so round ends, while the 150
// px summary stops at 40. It takes no presses, so a tap on the counts can reach the level face
// behind them.
GameObject* Plate(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
  GameObject* p = Widget(parent, name, pos, size);
  auto* img = p->AddComponent<eng::Image>();
  img->color = kPanel;
  img->cornerRadius = std::min(size.y * 0.5f, 40.0f);
  img->outlineColor = pal::Ink;
  img->outlineWidth = 4;
  img->raycastTarget = false;
  return p;
}

// Starts hidden. Callers keep the returned object in a field of their screen's component, and
// nothing in the builders turns it on.
GameObject* Crown(GameObject* parent, const std::string& name, Vec2 pos, float size) {
  GameObject* c = Widget(parent, name, pos, {size, size});
  auto* img = c->AddComponent<eng::Image>();
  img->sprite = "badge_crown";
  img->raycastTarget = false;
  c->SetActive(false);
  return c;
}

// Label centres its text. This sets the alignment afterwards, so that counts can start at a fixed
// left edge and grow to the right beside their icon.
eng::Text* Small(GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, float font,
                 eng::Alignment align = eng::Alignment::MiddleCenter, Color col = pal::White) {
  eng::Text* t = Label(parent, name, text, pos, size, font, col);
  t->alignment = align;
  return t;
}

// Builds one card per chapter, for good: the number, preview and name are fixed here, and the rest
// goes into ChapterButton fields to be changed later.
void BuildChapterCard(GameObject* content, int chapter, Built& b) {
  // Places repeat with every page, so chapters a whole page apart lie on the same spot and must
  // not be shown together. Even slots go left and odd ones right, with a new row 385 px lower
  // after every two: slot 3 lands at x 255, y 380 - 385 = -5.
  const int slot = (chapter - 1) % kChaptersPerPage;
  const Vec2 at{(slot % 2 == 0 ? -255.0f : 255.0f), 380.0f - (slot / 2) * 385.0f};
  GameObject* s = Widget(content, "Chapter" + std::to_string(chapter), at, {490, 360});
  auto* btn = s->AddComponent<ChapterButton>();
  btn->chapter = chapter;
  // The halo is larger than the 480x350 card by 65 px on every side, which is the part that shows
  // around it.
  Halo(s, {610, 480}, pal::Gold);
  CurrentAnimator(s);

  GameObject* card = Widget(s, "Card", {0, 0}, {480, 350});
  btn->bgChapterImg = FlatBox(card, kCardOpen, 44);
  btn->colorUnLock = kCardOpen;
  btn->colorLock = kCardLocked;
  // The press animator goes on the card, while CurrentAnimator was given the slot around it, so
  // the two do not share an object.
  AddPressAnimator(card);
  // The callbacks keep a handle and look the button up at each press, doing nothing if it is gone.
  eng::Handle<ChapterButton> self(btn);
  // The press plays the button sound itself.
  OnPress(card, [self] {
    if (auto* c = self.get()) c->Select();
  });
  // The preview, framed.
  btn->preview = Picture(card, "Preview", "chapter_preview_" + std::to_string(chapter), {0, 62}, {436, 196});
  GameObject* frame = Widget(card, "Frame", {0, 62}, {440, 200});
  auto* fi = frame->AddComponent<eng::Image>();
  // The fill has zero alpha, so only the outline is drawn and the preview stays visible through
  // it. The frame is 2 px larger than the picture on each side to cover its edge.
  fi->color = Color(1, 1, 1, 0);
  fi->cornerRadius = 22;
  fi->outlineColor = pal::Ink;
  fi->outlineWidth = 6;
  fi->raycastTarget = false;
  // The veil has the size and place of the preview, so it dims the picture and leaves the name and
  // counts readable. Veil and lock are both left showing here, unlike the lock of a level slot,
  // which starts hidden.
  GameObject* lockVeil = Widget(card, "LockVeil", {0, 62}, {436, 196});
  auto* lv = lockVeil->AddComponent<eng::Image>();
  lv->color = Color(0.1f, 0.08f, 0.22f, 0.62f);
  lv->cornerRadius = 20;
  lv->raycastTarget = false;
  btn->bgLock = lockVeil;
  GameObject* lock = Widget(card, "Lock", {0, 70}, {120, 120});
  auto* li = lock->AddComponent<eng::Image>();
  li->sprite = "icon_lock";
  li->raycastTarget = false;
  btn->lockImg = lock;

  btn->chapterNameText = Label(card, "Name", "CHAPTER " + std::to_string(chapter), {0, -66}, {430, 60}, 48);
  Picture(card, "StarIcon", "star", {-170, -128}, {54, 54});
  // Starting text only, as is the level count below: 12 levels of three stars make the 36.
  btn->starText = Small(card, "Stars", "0/36", {-70, -126}, {150, 50}, 38, eng::Alignment::MiddleLeft);
  Picture(card, "LevelIcon", "icon_check", {45, -128}, {48, 48}, Color::Hex(0x7CF2B4));
  btn->levelText = Small(card, "Levels", "0/12", {145, -126}, {150, 50}, 38, eng::Alignment::MiddleLeft);

  GameObject* badge = Widget(card, "Status", {-200, 140}, {84, 84});
  // A radius of 42 is half of the 84 px side, which turns the box into a circle.
  auto* bi = Box(badge, Color::Hex(0xFFE08A), pal::Gold, 42, false);
  bi->raycastTarget = false;
  btn->chapterImg = Picture(badge, "Icon", "icon_play", {0, 2}, {50, 50}, pal::Ink);
  btn->unlockSprite = "icon_play";
  // Mind the names: normalSprite holds the lock glyph, and unlockSprite the play glyph that the
  // badge starts with.
  btn->normalSprite = "icon_lock";
  btn->currentSprite = "icon_flag";

  btn->currentPremiumChapterImg = Tag(card, "Premium", "PREMIUM", {120, 150}, {220, 62}, pal::Gold);
  btn->currentPremiumChapterImg->SetActive(false);
  // Sits over the middle of the preview, where the lock is, and calls OnClickButtonUnLock instead
  // of the card's Select. It starts hidden and is kept in buttonUnLockNow.
  GameObject* unlock = ChunkyButton(card, "UnlockNow", "UNLOCK", {0, 62}, {280, 100}, pal::Go, "icon_clock");
  OnPress(unlock, [self] {
    if (auto* c = self.get()) c->OnClickButtonUnLock();
  });
  unlock->SetActive(false);
  btn->buttonUnLockNow = unlock;
  btn->bestImg = Crown(card, "Best", {196, 146}, 96);
  (void)b;
}

// Builds one place of the level page, not one level: only kLevelsPerPage of these exist, and the
// same ones must serve each page. Every text and picture set here is therefore just a starting
// value. k counts from 0, so k = 5 gives the right column and y 380 - 2 * 385 = -390, under the
// name "Level6".
void BuildLevelSlot(GameObject* content, int k, LevelButtonManager* mgr) {
  const Vec2 at{(k % 2 == 0 ? -255.0f : 255.0f), 380.0f - (k / 2) * 385.0f};
  GameObject* s = Widget(content, "Level" + std::to_string(k + 1), at, {490, 360});
  auto* btn = s->AddComponent<LevelButton>();
  Halo(s, {620, 490}, pal::Go);
  btn->anim = CurrentAnimator(s);

  GameObject* face = Widget(s, "Face", {0, 0}, {480, 350});
  btn->levelPanel = FlatBox(face, kCardOpen, 44);
  btn->levelPanel->color = pal::White;  // the face pictures carry their own colours
  btn->levelPanel->sprite = "level_face_open";
  // One picture per state of the level. The slot starts with the same one as unFinishImg.
  btn->normalImg = "level_face_done";
  btn->unFinishImg = "level_face_open";
  btn->selectedImg = "level_face_current";
  btn->lockLvImg = "level_face_locked";
  AddPressAnimator(face);
  eng::Handle<LevelButton> self(btn);
  OnPress(face, [self] {
    if (auto* l = self.get()) l->OnSelected();
  });
  btn->levelText = Label(face, "LevelText", "LEVEL 1", {0, 112}, {400, 76}, 58);
  // The middle star is 14 px higher and 16 px larger than its neighbours, which makes a shallow
  // arch. stars[] runs from left to right.
  const Vec2 starAt[3] = {{-100, 26}, {0, 40}, {100, 26}};
  const float starSize[3] = {80, 96, 80};
  for (int i = 0; i < 3; ++i) {
    GameObject* st = Widget(face, "Star" + std::to_string(i + 1), starAt[i], {starSize[i], starSize[i]});
    auto* img = st->AddComponent<eng::Image>();
    img->sprite = "star";
    img->raycastTarget = false;
    btn->stars[i] = st;
  }
  btn->resultText = Label(face, "Result", "", {0, -44}, {400, 50}, 40);
  // This mark, the lock and the COMING SOON tag all lie in the middle of the face, over the stars.
  // All three start hidden, and showing one calls for hiding whatever it would cover.
  btn->skippedMark = Picture(face, "Skipped", "icon_skip", {0, 36}, {96, 96}, Color(1, 0.6f, 0.25f, 1))->gameObject();
  btn->skippedMark->SetActive(false);
  // Everyone's counts, the icons saying which is which: winners and players.
  GameObject* counts = Plate(face, "Counts", {0, -124}, {430, 64});
  btn->countsPanel = counts;
  Picture(counts, "Trophy", "icon_trophy", {-170, 0}, {44, 44}, pal::Gold);
  btn->winnerText = Small(counts, "Winners", "0", {-64, 0}, {160, 50}, 32, eng::Alignment::MiddleLeft);
  Picture(counts, "People", "icon_people", {40, 0}, {46, 46}, pal::Sky);
  btn->playingText = Small(counts, "Players", "0", {146, 0}, {160, 50}, 32, eng::Alignment::MiddleLeft);
  // These two captions stay empty and hidden, since the icons do their job. They are made so that
  // winnerText2 and playingText2 point at real texts. The first letter picks the field: 'W' for
  // winners, otherwise players.
  for (const char* caption : {"WinnersCaption", "PlayersCaption"}) {
    eng::Text* t = Small(counts, caption, "", {0, 0}, {10, 10}, 28);
    t->gameObject()->SetActive(false);
    (caption[0] == 'W' ? btn->winnerText2 : btn->playingText2) = t;
  }
  counts->SetActive(false);
  GameObject* lock = Widget(face, "Lock", {0, 36}, {110, 110});
  auto* li = lock->AddComponent<eng::Image>();
  li->sprite = "icon_lock";
  li->raycastTarget = false;
  lock->SetActive(false);
  btn->lockImg = lock;
  btn->soonImg = Tag(face, "Soon", "COMING SOON", {0, 20}, {330, 80}, pal::Ribbon);
  btn->soonImg->SetActive(false);
  btn->levelTextFinishColor = pal::White;
  btn->winTextFinishColor = Color::Hex(0xE6E0FF);
  btn->levelTextCurrentColor = Color::Hex(0xFFF6C8);
  btn->winTextCurrentColor = pal::White;
  btn->levelTextLockColor = Color::Hex(0xC9CBDA);
  btn->winTextLockColor = Color::Hex(0xA9ABBE);
  (void)mgr;
}

}  // namespace

// Builds the whole chapter screen and leaves it hidden. The controller and the button manager go
// out through b, and the parts they change are stored in their fields along the way.
void BuildChapterMenu(GameObject* pages, Built& b) {
  GameObject* menu = MakePage(pages, "MenuChapter", Color::Hex(0x3B2A8C), Color::Hex(0x1A1446));
  auto* m = menu->AddComponent<MenuController>();
  b.s.chapters = m;
  Label(menu, "Title", "CHAPTERS", {0, 722}, {900, 130}, 96, pal::Gold);

  GameObject* sum = Plate(menu, "Summary", {0, 575}, {1000, 150});
  Picture(sum, "StarIcon", "star", {-430, 5}, {92, 92});
  m->starText = Small(sum, "StarText", "0/1206", {-240, 22}, {250, 66}, 50, eng::Alignment::MiddleLeft);
  m->starImg = Bar(sum, "StarBar", {-245, -34}, {300, 26}, pal::Gold);
  m->bestStarObj = Crown(sum, "BestStar", {-60, 30}, 80);
  Picture(sum, "LevelIcon", "icon_check", {60, 5}, {84, 84}, Color::Hex(0x7CF2B4));
  m->levelText = Small(sum, "LevelText", "0/402", {245, 22}, {250, 66}, 50, eng::Alignment::MiddleLeft);
  m->levelImg = Bar(sum, "LevelBar", {245, -34}, {300, 26}, pal::Go);
  m->bestLevelObj = Crown(sum, "BestLevel", {430, 30}, 80);

  GameObject* list = Widget(menu, "ListChapter", {0, -90}, {1040, 1160});
  m->listChapter = list;
  auto* mgr = list->AddComponent<ChapterButtonManager>();
  m->buttonManager = mgr;
  b.chapterManager = mgr;
  // Fills the list area exactly, so card positions count from the centre of the list. The manager
  // and the controller both point at this same object.
  GameObject* buttons = Fill(list, "Buttons");
  mgr->content = buttons;
  m->listChapterButton = buttons;
  // The count is read once, here, so the Controller has to exist and know its total before the
  // menu is built. Without one, 34 cards are made. A later change of the total adds no cards.
  const int chapters = Controller::Instance ? Controller::Instance->chapterTotal : 34;
  for (int c = 1; c <= chapters; ++c) BuildChapterCard(buttons, c, b);

  // The pager keeps the bottom strip free for a banner.
  GameObject* prev = RoundButton(menu, "PrevPage", "icon_back", {-400, -740}, 150, pal::Sky);
  // The arrows keep mgr as a plain pointer, so the manager must live as long as they do. Both hang
  // under this menu.
  OnPress(prev, [mgr] { mgr->PreviousPage(); });
  GameObject* next = RoundButton(menu, "NextPage", "icon_forward", {400, -740}, 150, pal::Sky);
  OnPress(next, [mgr] { mgr->NextPage(); });
  mgr->prevPageButton = prev;
  mgr->nextPageButton = next;
  mgr->pageText = Label(menu, "PageText", "1 / 1", {0, -740}, {360, 90}, 60);
  // Goes on the page itself because Refuse searches upwards from the tapped object, and this page
  // is an ancestor of every card.
  Toast(menu);
  menu->SetActive(false);
}

// Builds the level page, hidden, with a fixed set of slots. Chapter changes come through the two
// arrows, whose components call back into the manager created here.
void BuildLevelList(GameObject* pages, Built& b) {
  GameObject* page = MakePage(pages, "MenuLevel", Color::Hex(0x2D5FA8), Color::Hex(0x142A5C));
  auto* mgr = page->AddComponent<LevelButtonManager>();
  b.s.levels = mgr;
  mgr->modeNameText = Label(page, "Title", "CHAPTER 1", {0, 722}, {760, 130}, 96, pal::Gold);
  // Finished levels on top; pins knocked in hard mode or special-level stars below.
  GameObject* progress = Plate(page, "Progress", {40, 585}, {680, 150});
  // The bars wake with their holders set, and first show when the player opens the list.
  progress->SetActive(false);
  // May be null. The pin and star bars then keep the holder they were created with.
  const LevelGenerator* maps = LevelGenerator::Instance;
  // Dresses a bar component that already sits on its own object: icon, fill and count, then the
  // height of its row. The rows are 64 px tall at y 36 and -36, which leaves 8 px between them
  // inside the 150 px plate.
  auto row = [&](const std::string& name, float y, const std::string& icon, Color fill, ProgressBarBase* bar) {
    GameObject* r = bar->gameObject();
    r->SetName(name);
    Picture(r, "Icon", icon, {-290, 0}, {60, 60});
    bar->progressBar = Bar(r, "Bar", {-40, 0}, {400, 34}, fill);
    bar->progressText = Small(r, "Text", "0/0", {250, 2}, {180, 56}, 42);
    if (auto* rt = r->GetComponent<eng::RectTransform>()) rt->anchoredPosition = {0, y};
    return r;
  };
  auto* levels = Widget(progress, "LevelBar", {0, 0}, {660, 64})->AddComponent<LevelProgress>();
  mgr->levelProgressPanel = row("LevelBar", 36, "icon_check", pal::Go, levels);
  auto* pins = Widget(progress, "PinBar", {0, 0}, {660, 64})->AddComponent<PinProgress>();
  pins->mode = GameMode::Challenge;
  if (maps) pins->holder = maps->Holder(GameMode::Challenge);
  mgr->pinProgressPanel = row("PinBar", -36, "icon_trophy", pal::Coral, pins);
  // The pin and star bars share the lower row, so only one of them may show at a time. The pin bar
  // is the one that starts hidden.
  mgr->pinProgressPanel->SetActive(false);
  auto* stars = Widget(progress, "StarBar", {0, 0}, {660, 64})->AddComponent<StarProgress>();
  if (maps) stars->holder = maps->Holder(GameMode::Special);
  mgr->starProgressPanel = row("StarBar", -36, "star", pal::Gold, stars);

  GameObject* content = Widget(page, "Buttons", {0, -70}, {1040, 1160});
  mgr->content = content;
  for (int k = 0; k < kLevelsPerPage; ++k) BuildLevelSlot(content, k, mgr);

  GameObject* prev = ChunkyButton(page, "PrevPage", "1-6", {-330, -740}, {330, 140}, pal::Sky, "icon_back");
  prev->AddComponent<PreviousChapter>()->levelButtonManager = mgr;
  // Needs a child called "Label" with a Text on it, because the result is used without a check.
  // The "1-6" is a starting text that the manager can replace through this field.
  mgr->prevChapterText = prev->Find("Label")->GetComponent<eng::Text>();
  GameObject* next = ChunkyButton(page, "NextPage", "7-12", {330, -740}, {330, 140}, pal::Sky, "icon_forward");
  next->AddComponent<NextChapter>()->levelButtonManager = mgr;
  mgr->nextChapterText = next->Find("Label")->GetComponent<eng::Text>();
  GameObject* back = RoundButton(page, "BackButton", "icon_menu", {-420, 590}, 120, pal::Violet);
  OnPress(back, [mgr] { mgr->ToHome(); });
  Toast(page);
  // The page has to be hidden before the progress plate is switched back on. The plate is then
  // marked active but stays asleep under its parent, and its bars wake when the page opens, with
  // all their fields set.
  page->SetActive(false);
  progress->SetActive(true);
}

}  // namespace game::menu_build
