/*
 * Builds the menu screens as object trees in code and links their controllers to the widgets they
 * drive. BuildMenuScreens is the way in: it registers component types and art, then runs one
 * builder per screen, passing a single Built record through them. Later steps read what earlier
 * ones put there, so their order matters. Small helpers at the top make the shared pieces such as
 * bars, tags and halos. The home page, its scenery and the mode page are left inactive, to be
 * shown by their controllers.
 */
#include "game/ui/menus/menu_build.hpp"
#include "game/ui/menus/chapter_sketch.hpp"

#include "engine/core/scene.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/ui/skeleton_animation.hpp"
#include "engine/ui/ui.hpp"
#include "game/art/character.hpp"
#include "game/art/menu_art.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/controller.hpp"
#include "game/services/remote/version_update.hpp"
#include "game/ui/menus/menu_built.hpp"
#include "game/ui/menus/menus.hpp"

namespace game {

namespace menu_build {

using namespace ui;

void OnPress(GameObject* button, std::function<void()> action) {
  button->AddComponent<AnimatedButton>()->onActive = std::move(action);
}

// Starts fully transparent and is made visible by the clips in CurrentAnimator, which find it by
// the name "Halo". It takes no raycasts, so it cannot catch a press meant for the slot.
GameObject* Halo(GameObject* slot, Vec2 size, Color color) {
  GameObject* h = Widget(slot, "Halo", {0, 0}, size);
  auto* img = h->AddComponent<eng::Image>();
  img->sprite = "glow";
  img->color = color.WithAlpha(0);
  img->raycastTarget = false;
  return h;
}

// Gives a slot two clips switched by the bool "Current", the one LevelButton::SetUp sets. The slot
// needs a child named "Halo" for the tracks to act on. Unscaled time keeps the glow moving while
// game time is slowed or stopped.
eng::Animator* CurrentAnimator(GameObject* slot) {
  auto* a = slot->AddComponent<eng::Animator>();
  a->updateMode = eng::Animator::UpdateMode::UnscaledTime;
  eng::AnimationClip glow{"CurrentGlow", 1.4f, true, {}, {}, {}};
  // The first and last keys are equal, in this track and in the scale track, so the 1.4 second
  // loop repeats without a jump.
  glow.tracks.push_back(eng::Track::Of(eng::AnimProperty::Alpha, "Halo")
                            .Key(0, 0.45f)
                            .Key(0.7f, 1.0f, eng::Ease::InOutSine)
                            .Key(1.4f, 0.45f, eng::Ease::InOutSine));
  glow.tracks.push_back(eng::Track::Of(eng::AnimProperty::Scale, "Halo")
                            .Key(0, 0.98f)
                            .Key(0.7f, 1.05f, eng::Ease::InOutSine)
                            .Key(1.4f, 0.98f, eng::Ease::InOutSine));
  a->AddClip(glow);
  // Holds the halo at alpha 0. Without this clip, a glow that is switched off would leave the halo
  // at whatever brightness it had reached.
  eng::AnimationClip idle{"Idle", 0.05f, false, {}, {}, {}};
  idle.tracks.push_back(eng::Track::Of(eng::AnimProperty::Alpha, "Halo").Key(0, 0.0f).Key(0.05f, 0.0f));
  a->AddClip(idle);
  a->defaultClip = "Idle";
  a->AddBoolTransition("Current", true, "CurrentGlow");
  a->AddBoolTransition("Current", false, "Idle");
  return a;
}

// Box is called first and its result adjusted afterwards: the gradient is turned off, leaving a
// single face colour with gloss and an ink outline.
eng::Image* FlatBox(GameObject* go, Color face, float radius) {
  auto* img = Box(go, face, face, radius);
  img->gradient = eng::Image::Gradient::None;
  img->gloss = true;
  img->outlineColor = pal::Ink;
  return img;
}

// Everything scales with the height: a tag 70 high gets a corner radius of 31.5, a label box 56
// high and a font size of 35. The label is 20 narrower than the tag, which keeps the text off the
// rounded ends.
GameObject* Tag(GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, Color face) {
  GameObject* t = Widget(parent, name, pos, size);
  auto* img = Box(t, art_lift(face), face, size.y * 0.45f, false);
  img->raycastTarget = false;
  Label(t, "Text", text, {0, 2}, {size.x - 20, size.y * 0.8f}, size.y * 0.5f);
  return t;
}

// Returns the fill image and not the track behind it, because the caller shows progress by
// changing fillAmount. It starts at 0, so the bar is empty until then.
eng::Image* Bar(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color fill) {
  GameObject* back = Widget(parent, name, pos, size);
  auto* b = back->AddComponent<eng::Image>();
  b->color = Color(0.05f, 0.03f, 0.15f, 0.55f);
  b->cornerRadius = size.y * 0.5f;
  b->outlineColor = pal::Ink;
  b->outlineWidth = 3;
  b->raycastTarget = false;
  GameObject* f = Fill(back, "Fill", 4);
  auto* img = f->AddComponent<eng::Image>();
  img->color = art_lift(fill);
  img->gradientColor = fill;
  img->gradient = eng::Image::Gradient::Vertical;
  img->cornerRadius = size.y * 0.4f;
  img->fillMethod = eng::Image::FillMethod::Horizontal;
  img->fillAmount = 0;
  img->raycastTarget = false;
  return img;
}

// Built hidden and with an empty label, so both the text and the active state have to be set
// before it can be seen.
GameObject* Toast(GameObject* page) {
  GameObject* t = Widget(page, "Toast", {0, -600}, {860, 120});
  auto* img = Box(t, Color::Hex(0x2A2060), Color::Hex(0x1A1446), 56, false);
  img->raycastTarget = false;
  Label(t, "Text", "", {0, 2}, {800, 84}, 46);
  t->SetActive(false);
  return t;
}

namespace {

// The home screen: the name, the play button, the chapters and the modes.
void BuildHome(GameObject* pages, Built& b) {
  GameObject* home = Fill(pages, "Home");
  auto* h = home->AddComponent<HomeController>();
  // BuildHomeWorld and BuildMenuScreens reach the controller through this entry, so it has to be
  // set before they use it.
  b.s.home = h;
  GameObject* top = Widget(home, "Top", {0, -300}, {1000, 300}, {0.5f, 1});
  h->top = top;
  // The name sits under the top bar's gear and coins, never beside them.
  Label(top, "Title", "SLATE FABLE", {0, 30}, {960, 170}, 144, pal::Gold);
  Label(top, "Subtitle", "cut the rope, knock every pin", {0, -76}, {900, 64}, 44);

  GameObject* mid = Widget(home, "Mid", {0, -420}, {1080, 760});
  h->midPanel = mid;
  // Play and chapters keep their places under the home object (scripts tap them by path).
  // Three rows spread over the lower half: play, then chapters and modes, then skins, all
  // but play one size.
  GameObject* play = ChunkyButton(home, "PlayButton", "LEVEL 1", {0, -230}, {700, 230}, pal::Go, "icon_play");
  play->AddComponent<ButtonPlayNow>();
  AddPulse(play);
  // The controller keeps the label so that it can replace "LEVEL 1", which is only the starting
  // text.
  if (auto* label = play->Find("Label")) h->currentLevelText = label->GetComponent<eng::Text>();
  GameObject* chapters = ChunkyButton(home, "ChapterButton", "CHAPTERS", {-255, -480}, {470, 170}, pal::Sky, "icon_menu");
  chapters->AddComponent<SelectChapter>();
  // This button sits under Mid, which is itself at -420, so -60 here comes to -480, level with the
  // chapter button placed directly under home. The two are 470 wide and centred at -255 and 255,
  // which leaves a gap of 40.
  GameObject* modes = ChunkyButton(mid, "ModeButton", "MODES", {255, -60}, {470, 170}, pal::Violet, "icon_trophy");
  // The controller is looked up when the button is pressed, so nothing is captured that could go
  // stale, and a press without a controller does nothing.
  OnPress(modes, [] {
    if (auto* hc = HomeController::Instance) hc->OpenChallenge();
  });
  GameObject* shop = ChunkyButton(mid, "ShopButton", "SKINS", {0, -290}, {470, 170}, pal::Gold, "ball");
  OnPress(shop, [] {
    if (auto* hc = HomeController::Instance) hc->OnClickShopBtn();
  });
  // Neighbours speak in one voice: the longest label's fitted size serves all three.
  float common = 1000;
  // The size a label really shows is its font size times the scale its layout applied to fit the
  // box. If three labels of 60 had scales of 1, 1 and 0.8, all would end up at 48.
  for (GameObject* b : {chapters, modes, shop})
    if (auto* t = b->Find("Label")->GetComponent<eng::Text>()) common = std::min(common, t->fontSize * t->CachedLayout().scale);
  for (GameObject* b : {chapters, modes, shop}) b->Find("Label")->GetComponent<eng::Text>()->fontSize = common;
  // The gift: free coins for a watched advertisement.
  GameObject* gift = RoundButton(home, "GiftButton", "gift_box", {-420, 360}, 150, pal::Coral);
  // The panel is tested at the press, not here, so it may be assigned after the home screen is
  // built.
  OnPress(gift, [] {
    if (auto* c = Controller::Instance; c && c->giftPanel) c->giftPanel->SetUp();
  });
  GameObject* back = RoundButton(home, "HomeButton", "icon_home", {-420, -260}, 130, pal::Sky);
  // Moves the anchor to the top centre, so the -260 is measured from the top edge and the button
  // stays near it on screens of other heights.
  if (auto* r = back->GetComponent<eng::RectTransform>()) r->anchorMin = r->anchorMax = {0.5f, 1};
  back->AddComponent<Home>();
  back->SetActive(false);
  h->homeButton = back;
  // The update notice: a newer version to fetch, or the weekly hint.
  GameObject* version = Widget(home, "VersionUpdate", {0, -880}, {900, 80});
  auto* update = version->AddComponent<VersionUpdate>();
  // Both tags take the same place, so they would overlap if shown together. Both start hidden, and
  // VersionUpdate holds the links to them.
  update->newVersionText = Tag(version, "NewVersion", "NEW VERSION AVAILABLE", {0, 0}, {640, 70}, pal::Gold);
  update->updateText = Tag(version, "WeeklyHint", "NEW LEVELS EVERY WEEK", {0, 0}, {640, 70}, pal::Sky);
  update->newVersionText->SetActive(false);
  update->updateText->SetActive(false);
  h->versionUpdate = update;
  home->SetActive(false);
}

// The home scenery in the world, with the mascot and the snow.
void BuildHomeWorld(GameObject* parent, Built& b) {
  // Needs BuildHome to have run, since it writes into b.s.home. The objects go into the scene
  // under their own root, which stays inactive while they are built.
  auto& scene = eng::CurrentScene();
  GameObject* world = scene.CreateObject("HomeWorld", parent);
  world->SetActive(false);  // shown with the home screen
  auto* objects = world->AddComponent<MenuObjects>();
  objects->scenery = BuildHomeScenery(world);
  b.s.home->menuObj = objects;

  GameObject* bowler = scene.CreateObject("Bowler", world);
  bowler->transform().SetLocalPosition({3.45f, 1.35f, 0});
  auto* ani = bowler->AddComponent<eng::SkeletonAnimation>();
  // The skeleton is named before the animation is started on it. BuildMenuScreens calls
  // RegisterCharacter ahead of this step.
  ani->skeleton = art::kCharacterSkeleton;
  ani->SetAnimation("wave", true);
  ani->size = 2.7f;
  ani->flipX = true;
  ani->sortingOrder = 4;
  b.s.home->groupAni = ani;

  GameObject* snow = scene.CreateObject("Snow", world);
  snow->transform().SetLocalPosition({0, 10.8f, 0});
  auto* ps = snow->AddComponent<eng::ParticleSystem>();
  ps->startLifetime = {10, 14};
  ps->startSpeed = {0.6f, 1.2f};
  ps->startSize = {0.05f, 0.14f};
  ps->startColor = Color(1, 1, 1, 0.85f);
  ps->endColor = Color(0.85f, 0.9f, 1, 0.6f);
  ps->direction = -90;
  ps->coneAngle = 40;
  ps->shapeRadius = 6.5f;
  // At 9 flakes a second living at most 14 seconds, about 126 exist at once, so the cap of 180
  // leaves room to spare. Raising the rate or the lifetime means checking the cap again.
  ps->emissionRate = 9;
  ps->maxParticles = 180;
  ps->gravity = 0.01f;
  ps->sortingOrder = 2;
  // Already falling when the home screen first shows.
  for (int i = 0; i < 60; ++i) ps->Simulate(0.2f);
  b.s.snow = snow;
  world->SetActive(false);
}

// The mode menu: a card per extra mode.
void BuildModes(GameObject* pages, Built& b) {
  GameObject* page = MakePage(pages, "ModeMenu", Color::Hex(0x7A2E8C), Color::Hex(0x2E1446));
  auto* modes = page->AddComponent<ChallengeButtonManager>();
  b.s.modes = modes;
  Label(page, "Title", "GAME MODES", {0, 720}, {900, 140}, 100, pal::Gold);
  struct Card {
    GameMode mode;
    const char* name;
    const char* line;
    Color face;
    const char* icon;
    float y;
  };
  // The two large cards share one layout and differ only in this table. The coin row has another
  // shape and is built separately below.
  for (const Card& c : {Card{GameMode::Challenge, "HARD MODE", "Stacked rounds, one ball, no mercy", pal::Coral, "icon_trophy", 230},
                        Card{GameMode::Special, "STAR MODE", "Grab three stars in every round", pal::Sky, "star", -330}}) {
    // The object name depends only on whether the mode is Challenge, so a third entry in the table
    // would also be called "StarMode" and would need a name of its own.
    GameObject* card = Widget(page, c.mode == GameMode::Challenge ? "HardMode" : "StarMode", {0, c.y}, {900, 500});
    auto* img = Box(card, art_lift(c.face), c.face, 56);
    img->gloss = true;
    AddPressAnimator(card);
    auto* btn = card->AddComponent<ModeButton>();
    btn->mode = c.mode;
    Picture(card, "Icon", c.icon, {-300, 70}, {170, 170});
    Label(card, "Name", c.name, {90, 110}, {560, 110}, 84);
    Label(card, "Line", c.line, {90, 20}, {600, 60}, 36);
    btn->progressImg = Bar(card, "Progress", {-40, -110}, {620, 60}, pal::Gold);
    // The "0/0" is a starting text; the button keeps the label, the bar and the crown so that they
    // can be updated later.
    btn->levelText = Label(card, "Count", "0/0", {350, -110}, {170, 70}, 52);
    GameObject* crown = Widget(card, "Complete", {380, 160}, {120, 120});
    auto* ci = crown->AddComponent<eng::Image>();
    ci->sprite = "badge_crown";
    ci->raycastTarget = false;
    crown->SetActive(false);
    btn->completeMark = crown;
    // Locked: the name stays readable under a light veil; the lock and its condition take the
    // place of the progress bar, which has nothing to show yet.
    GameObject* lock = Fill(card, "Locked", 8);
    auto* veil = lock->AddComponent<eng::Image>();
    veil->color = Color(0.08f, 0.05f, 0.2f, 0.3f);
    veil->cornerRadius = 50;
    // The veil lets presses through, so a locked card still receives them.
    veil->raycastTarget = false;
    // Centred at the same height as the progress bar and larger than it: the bar runs from -350 to
    // 270, the strip from -400 to 400, so it hides the bar completely.
    GameObject* strip = Widget(lock, "Strip", {0, -110}, {800, 120});
    auto* si = strip->AddComponent<eng::Image>();
    si->color = Color(0.07f, 0.04f, 0.18f, 0.92f);
    si->cornerRadius = 60;
    si->outlineColor = pal::Ink;
    si->outlineWidth = 4;
    si->raycastTarget = false;
    Picture(strip, "Lock", "icon_lock", {-330, 2}, {84, 84});
    // The number is read while the page is being built and becomes part of the text, so it does
    // not follow a later change by itself.
    Label(strip, "Text", "FINISH " + std::to_string(HardestLevelUnlock()) + " LEVELS TO PLAY", {50, 2}, {640, 90}, 50);
    btn->lockMark = lock;
    // The manager only knows the buttons in this list, so a new card has to be added here as well
    // as built.
    modes->buttons.emplace_back(btn);
  }
  // The coin row: every coin level the player has opened, the last four reached only from here.
  {
    GameObject* row = Widget(page, "CoinMode", {0, -720}, {900, 190});
    auto* img = Box(row, art_lift(pal::Gold), pal::Gold, 56);
    img->gloss = true;
    AddPressAnimator(row);
    auto* btn = row->AddComponent<ModeButton>();
    btn->mode = GameMode::Coin;
    Picture(row, "Icon", "coin", {-360, 0}, {130, 130});
    Label(row, "Name", "COIN MODE", {-20, 40}, {520, 80}, 64);
    btn->progressImg = Bar(row, "Progress", {-20, -45}, {520, 44}, pal::Sky);
    btn->levelText = Label(row, "Count", "0/0", {350, 0}, {170, 70}, 52);
    GameObject* crown = Widget(row, "Complete", {400, 60}, {90, 90});
    auto* ci = crown->AddComponent<eng::Image>();
    ci->sprite = "badge_crown";
    ci->raycastTarget = false;
    crown->SetActive(false);
    btn->completeMark = crown;
    GameObject* lock = Fill(row, "Locked", 8);
    auto* veil = lock->AddComponent<eng::Image>();
    veil->color = Color(0.07f, 0.04f, 0.18f, 0.6f);
    veil->cornerRadius = 50;
    veil->raycastTarget = false;
    Picture(lock, "Lock", "icon_lock", {-360, 0}, {84, 84});
    // Read once during the build. If there is no Controller yet, 15 is used, so the controller
    // should exist first for the text to match its setting.
    const int first = Controller::Instance ? Controller::Instance->firstBonusLevel : 15;
    Label(lock, "Text", "WIN LEVEL " + std::to_string(first) + " TO OPEN", {60, 0}, {640, 90}, 50);
    btn->lockMark = lock;
    modes->buttons.emplace_back(btn);
  }
  RoundButton(page, "BackButton", "icon_back", {-420, 590}, 120, pal::Sky)->AddComponent<AnimatedButton>()->onActive = [] {
    if (auto* m = ChallengeButtonManager::Instance) m->ToHome();
  };
  Toast(page);
  page->SetActive(false);
}

}  // namespace
}  // namespace menu_build

// Builds everything and returns the links to the screens. Types and art are registered first,
// because the builders below create those components and name those pictures.
MenuScreens BuildMenuScreens(eng::GameObject* pages, eng::GameObject* popups) {
  using namespace menu_build;
  RegisterMenuTypes();
  art::RegisterCharacter();
  // The same count goes to the sketch loader and to the art registration, so the two agree on the
  // number of chapters. Without a Controller it is 34.
  const int chapters = Controller::Instance ? Controller::Instance->chapterTotal : 34;
  art::RegisterMenuArt(chapters, LoadChapterSketches(chapters));
  Built b;
  BuildHome(pages, b);
  // The scenery goes beside the pages, under their parent, so hiding the pages object does not
  // hide it. If pages has no parent, it goes under pages itself.
  BuildHomeWorld(pages->parent() ? pages->parent() : pages, b);
  BuildChapterMenu(pages, b);
  BuildLevelList(pages, b);
  BuildModes(pages, b);
  BuildNotices(popups, b);
  // The chapter grid leads to the level list and back.
  b.chapterManager->next = b.s.levels;
  // LevelButtonManager::ToHome follows this link and expects a chapter manager there; with
  // anything else it logs an error and goes home. The links can be made only now, when both
  // screens exist.
  b.s.levels->previous = b.chapterManager;
  b.s.home->challengeButtonManager = b.s.modes;
  b.s.home->levelButtonmanager = b.s.levels;
  return b.s;
}

// The calls matter for their side effect: the first call to Type() builds the component's
// description. The returned pointers are not needed, and the cast to void only keeps the compiler
// from warning about them. A new menu component belongs in this list too.
void RegisterMenuTypes() {
  for (const eng::ComponentType* t :
       {&HomeController::Type(), &ButtonPlayNow::Type(), &VersionUpdate::Type(), &MenuController::Type(), &ChapterButtonManager::Type(),
        &ChapterButton::Type(), &LevelButtonManager::Type(), &LevelButton::Type(), &SelectChapter::Type(),
        &NextChapter::Type(), &PreviousChapter::Type(), &ChallengeButtonManager::Type(), &ModeButton::Type(),
        &MenuObjects::Type(), &NotiBuyChapter::Type(), &NotiNextChapter::Type(), &NotiComingSoon::Type(),
        &SpecialLevelPanel::Type()})
    (void)t;
}

}  // namespace game
