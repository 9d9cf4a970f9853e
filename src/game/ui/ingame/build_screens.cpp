// The in-game screens as the scene holds them: the HUD, the level-complete panel with its
// stars and rockets, and the game-over, pause, skip and three-star pop-ups.
#include "engine/ui/ui.hpp"
#include "game/art/art_kit.hpp"
#include "game/feedback/reward_fly.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/ingame/hint_demo.hpp"
#include "game/ui/ingame/sound_cue.hpp"
#include "game/ui/ingame/progress_bars.hpp"
#include "game/ui/kit.hpp"

namespace game {
namespace art {
// Both entry points at the end of the file call this, so it may run more than once in a process.
void RegisterInGameArt();
}

using eng::AnimProperty;
using eng::AnimationClip;
using eng::Ease;
using eng::GameObject;
using eng::Track;
using eng::Vec2;
using namespace ui;

namespace {

// Canvas order of the flying coins: over the top bar's counter, under the notices.
constexpr int kRewardFlyOrder = 25;

// For buttons whose press is handled by a component class of its own; OnPress below serves those
// that just need a callback.
template <typename B>
B* Act(GameObject* button) {
  return button->AddComponent<B>();
}
template <typename F>
GameObject* OnPress(GameObject* button, F&& fn) {
  button->AddComponent<AnimatedButton>()->onActive = std::forward<F>(fn);
  return button;
}
eng::RectTransform* RT(GameObject* go) { return go->GetComponent<eng::RectTransform>(); }

// A track and its fill; the fill is returned.
eng::Image* Bar(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color fill,
                eng::Image::FillMethod method = eng::Image::FillMethod::Horizontal) {
  // Half the shorter side gives fully round ends. The fill is inset by 7 on each side and its
  // radius drops by the same 7, so the rim keeps an even width: a 640 by 84 bar has radius 42 and
  // holds a 626 by 70 fill with radius 35. A bar must be thicker than 14 to leave room for a fill;
  // the 16-unit round bar keeps a strip of 2.
  const float r = std::min(size.x, size.y) * 0.5f;
  GameObject* back = Widget(parent, name + "Back", pos, size);
  auto* b = Box(back, Color(0.06f, 0.04f, 0.2f, 0.8f), Color(0.12f, 0.08f, 0.32f, 0.8f), r, false);
  b->raycastTarget = false;
  GameObject* bar = Widget(parent, name, pos, {size.x - 14, size.y - 14});
  auto* img = Box(bar, art::Lighter(fill, 0.25f), fill, r - 7, false);
  img->outlineWidth = 0;
  img->gloss = true;
  img->raycastTarget = false;
  img->fillMethod = method;
  // Starts empty; whoever keeps the returned image moves fillAmount from here on.
  img->fillAmount = 0;
  return img;
}

// Relies on the button's text child being named "Label" and gives null when there is no such
// child, so renaming it would leave the panel's text handles empty.
eng::Text* Caption(GameObject* button) {
  GameObject* l = button->Find("Label");
  return l ? l->GetComponent<eng::Text>() : nullptr;
}

// ---- HUD ----

// The hint button, and the hand that shows the demonstrated pointer (over the rest of the HUD).
void BuildHint(GameObject* hud) {
  // The component sits on the HUD itself, not on the hand, because the hand starts inactive and is
  // switched on and off.
  auto* demo = hud->AddComponent<HintDemo>();
  // In the top bar, above every press a stored script makes.
  GameObject* bar = hud->Find("TopBar");
  // BuildHint finds the top bar by name, so it has to run after the bar is made; without one the
  // button lands on the HUD. At 120 wide and centred on -285 its left edge is -345, just clear of
  // the pause button, which ends at -355.
  GameObject* button = RoundButton(bar ? bar : hud, "HintButton", "icon_hint", {-285, 0}, 120, pal::Gold);
  OnPress(button, [demo] { demo->Request(); });
  demo->button = button;
  // A holder of no size, anchored to the HUD's lower left corner, so its position is the very
  // point being shown. The glove hangs off it by 31.5 right and 88.2 down, fractions of 90, which
  // is half the picture's 180 units; a new glove size needs a matching offset.
  GameObject* hand = Widget(hud, "HintHand", {0, 0}, {0, 0}, {0, 0});
  // The glove's fingertip (see its art) on the pointer.
  Picture(hand, "Glove", "hint_hand", {0.35f * 90, -0.98f * 90}, {180, 180});
  hand->SetActive(false);
  demo->hand = hand;
}

// The caption that shows which sound was just heard, low on the screen under the play.
void BuildSoundCue(GameObject* hud) {
  auto* cue = hud->AddComponent<SoundCue>();
  // Left of the skip offer that can show at the bottom right.
  GameObject* plate = Widget(hud, "SoundCue", {-230, 170}, {440, 110}, {0.5f, 0});
  // Radius 55 is half the plate's height of 110, which makes it a pill. It takes no raycasts, so
  // presses near the bottom of the screen go on to what lies beneath.
  Box(plate, Color(0.1f, 0.07f, 0.25f, 0.7f), Color(0.1f, 0.07f, 0.25f, 0.8f), 55, false)->raycastTarget = false;
  Picture(plate, "Icon", "icon_sound", {-150, 0}, {80, 80});
  cue->caption = Label(plate, "Text", "", {40, 2}, {300, 90}, 60, pal::Gold);
  plate->SetActive(false);
  cue->plate = plate;
}

// Builds the HUD from the top down and fills in GameUI's handles as it goes. Rows that depend on
// the level start hidden, and so does the HUD as a whole. The hint hand and the sound caption come
// last among the HUD's children, which puts them over the earlier ones.
GameUI* BuildHud(GameObject* canvas) {
  GameObject* hud = Fill(canvas, "GameUI");
  auto* g = hud->AddComponent<GameUI>();
  GameObject* bar = Widget(hud, "TopBar", {0, -110}, {1080, 200}, {0.5f, 1});
  Act<PauseButton>(RoundButton(bar, "PauseButton", "icon_pause", {-430, 0}, 150, pal::Sky));
  GameObject* replay = RoundButton(bar, "ReplayButton", "icon_replay", {430, 0}, 150, pal::Violet);
  Act<ReplayIG>(replay);
  g->replayBtn = replay;
  GameObject* plate = Widget(bar, "Title", {0, 0}, {520, 124});
  auto* plateImg = Box(plate, Color(0.1f, 0.07f, 0.25f, 0.6f), Color(0.1f, 0.07f, 0.25f, 0.75f), 62, false);
  plateImg->outlineWidth = 0;
  plateImg->raycastTarget = false;
  g->levelText = Label(plate, "LevelText", "LEVEL 1", {0, 2}, {480, 100}, 64);
  // The level's name under the title for its first moments; clear of the skip button.
  GameObject* name = Widget(hud, "LevelName", {0, -290}, {640, 100}, {0.5f, 1});
  auto* nameImg = Box(name, Color(0.1f, 0.07f, 0.25f, 0.55f), Color(0.1f, 0.07f, 0.25f, 0.7f), 50, false);
  nameImg->outlineWidth = 0;
  nameImg->raycastTarget = false;
  g->levelNameText = Label(name, "Text", "", {0, 2}, {600, 80}, 56, pal::Gold);
  g->levelNameObj = name;
  name->SetActive(false);

  // Two looks of the skip offer; one is shown per level.
  GameObject* setA = Fill(hud, "SkipSetA");
  GameObject* skipA = RoundButton(setA, "SkipButton", "icon_skip", {430, -290}, 130, pal::Gold);
  // The button is made without an anchor, so it is tied to the top centre afterwards; -290 then
  // counts down from the screen's top edge, like the other rows of the HUD.
  skipA->GetComponent<eng::RectTransform>()->SetAnchors({0.5f, 1}, {0.5f, 1});
  Picture(skipA, "Video", "icon_video", {42, -42}, {58, 58});
  // The instance is looked up at the moment of the press rather than captured, and a press with no
  // GameUI alive does nothing.
  OnPress(skipA, [] { if (GameUI::Instance) GameUI::Instance->SkipLevelIngame(); });
  GameObject* setB = Fill(hud, "SkipSetB");
  GameObject* skipB = ChunkyButton(setB, "SkipButton", "SKIP", {-210, 150}, {300, 120}, pal::Gold, "icon_video");
  // Anchored to the lower right corner, so {-210, 150} is measured inwards from it and the button
  // keeps its distance from the edges on wider screens.
  RT(skipB)->SetAnchors({1, 0}, {1, 0});
  OnPress(skipB, [] { if (GameUI::Instance) GameUI::Instance->SkipLevelIngame(); });
  // The order fixes the indices: 0 is the round button at the top, 1 the wide one at the bottom.
  g->buttons = {setA, setB};

  // Round marks joined by a bar; laid out in the marks' own units, drawn twice as large.
  GameObject* rounds = Widget(hud, "RoundObj", {0, -290}, {1000, 120}, {0.5f, 1});
  g->roundObj = rounds;
  GameObject* track = Widget(rounds, "Rounds", {0, 0}, {GameUI::kMarkSpan + 2 * GameUI::kMarkCell, GameUI::kMarkCell});
  track->transform().SetLocalScale({2, 2, 1});
  // One cell shorter than the row of marks, so the bar stops half a cell inside each end. That is
  // the centre of a mark standing at the very left or right of the row, and the bar's ends stay
  // hidden under the marks.
  const float barLen = GameUI::kMarkSpan + GameUI::kMarkCell;
  g->progressBar = Bar(track, "ProgressBar", {0, 0}, {barLen, 16}, pal::Gold);
  GameObject* marks = Widget(track, "Marks", {0, 0}, {GameUI::kMarkSpan + 2 * GameUI::kMarkCell, GameUI::kMarkCell});
  auto* grid = marks->AddComponent<eng::GridLayoutGroup>();
  grid->cellSize = {GameUI::kMarkCell, GameUI::kMarkCell};
  // Matches the four marks made below; the two numbers have to change together.
  grid->constraintCount = 4;
  grid->childAlignment = eng::Alignment::MiddleLeft;
  g->levelMarkHolder = grid;
  for (int i = 0; i < 4; ++i) {
    GameObject* m = Widget(marks, "Mark" + std::to_string(i), {0, 0}, {GameUI::kMarkCell, GameUI::kMarkCell});
    auto* img = m->AddComponent<eng::Image>();
    // The sprite name is read from the GameUI just added, so the marks start with the same look
    // the component itself uses for a normal mark.
    img->sprite = g->normalSprite;
    img->raycastTarget = false;
    Label(m, "Number", std::to_string(i + 1), {0, -30}, {40, 24}, 18);
    Picture(m, "Flag", "star", {0, 26}, {18, 18});
    g->levelMarks.emplace_back(m);
  }
  rounds->SetActive(false);

  GameObject* starRow = Widget(hud, "StarObj", {0, -420}, {460, 140}, {0.5f, 1});
  auto* starPlate = Box(starRow, Color(0.1f, 0.07f, 0.25f, 0.55f), Color(0.1f, 0.07f, 0.25f, 0.7f), 60, false);
  starPlate->outlineWidth = 0;
  starPlate->raycastTarget = false;
  // Centres at -135, 0 and 135 with stars 115 wide leave gaps of 20. All three start with the
  // empty-star sprite.
  for (int i = 0; i < 3; ++i) g->stars.emplace_back(Picture(starRow, "Star" + std::to_string(i), g->noStarSprite, {(i - 1) * 135.0f, 0}, {115, 115}));
  g->starObj = starRow;
  starRow->SetActive(false);

  g->timeObj = Label(hud, "TimeText", "", {0, -560}, {400, 90}, 60)->gameObject();
  g->timeObj->SetActive(false);
  g->startTimerObj = Label(hud, "StartTimer", "3", {0, 200}, {400, 300}, 220, pal::Gold)->gameObject();
  g->startTimerObj->SetActive(false);
  // Makes one hidden announcement ribbon. Both ribbons stand in the same place and differ in name
  // and text alone, so showing the two together would stack them.
  auto banner = [&](const std::string& name, const std::string& text) {
    GameObject* p = Widget(hud, name, {0, 300}, {820, 200});
    auto* b = Box(p, art::Lighter(pal::Ribbon, 0.2f), pal::Ribbon, 60);
    b->gloss = true;
    b->raycastTarget = false;
    Label(p, "Text", text, {0, 4}, {760, 150}, 96);
    auto* a = p->AddComponent<eng::Animator>();
    // Unscaled time lets the ribbon pop in even while the game's clock is slowed or stopped. The
    // animators of the rockets, the stars and the win ribbon are set the same way.
    a->updateMode = eng::Animator::UpdateMode::UnscaledTime;
    a->AddClip(eng::Clips::PopIn());
    a->defaultClip = "PopIn";
    p->SetActive(false);
    return p;
  };
  g->specialLevelPopUp = banner("SpecialLevelPopUp", "STAR MODE!");
  g->bonusLevelPopUp = banner("BonusLevelPopUp", "BONUS LEVEL!");
  BuildHint(hud);
  BuildSoundCue(hud);
  hud->SetActive(false);
  return g;
}

// ---- level complete ----

AnimationClip StarAppear(float delay) {
  // The wait is part of the clip, so its length is the delay plus 0.42 s of motion. With a delay
  // of 0.35 the star begins to grow at 0.35, overshoots to 1.3 at 0.59 and settles at 1.0 at 0.77.
  AnimationClip c{"Appear", delay + 0.42f, false, {}, {}, {}};
  // The second zero key holds the star at nothing until the delay is over; without it the scale
  // would creep up from the start of the clip.
  c.tracks.push_back(Track::Of(AnimProperty::Scale, "Gold")
                         .Key(0, 0.0f)
                         .Key(delay, 0.0f)
                         .Key(delay + 0.24f, 1.3f, Ease::OutQuad)
                         .Key(delay + 0.42f, 1.0f, Ease::InOutQuad));
  c.tracks.push_back(Track::Of(AnimProperty::Rotation, "Gold").Key(0, -40.0f).Key(delay, -40.0f).Key(delay + 0.42f, 0.0f, Ease::OutBack));
  // Sound goes out as the star begins to grow. The other two wait for the clip's end, when the
  // gold star has its full size and covers the faded one.
  c.events = {{delay, "Sound"}, {delay + 0.42f, "HideFadedStar"}, {delay + 0.42f, "Active"}};
  return c;
}

AnimationClip StarShine() {
  // Loops, so the first and last keys are both 1.0 and the pulse has no jump. That is also the
  // scale at which Appear ends, which makes the change of clips smooth.
  AnimationClip c{"Shine", 1.6f, true, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Scale, "Gold").Key(0, 1.0f).Key(0.8f, 1.07f, Ease::InOutSine).Key(1.6f, 1.0f, Ease::InOutSine));
  return c;
}

void Rocket(GameObject* parent, WinGamePanel* panel, int i, float x, float height, float delay, Color tint) {
  // Starts at 640 below the centre. The position keys below begin at {0, 0} and are offsets from
  // this place, so a height of 1380 tops out at 740.
  GameObject* r = Widget(parent, "Rocket" + std::to_string(i), {x, -640}, {60, 130});
  auto* img = r->AddComponent<eng::Image>();
  img->sprite = "rocket";
  img->color = tint;
  img->raycastTarget = false;
  auto* fw = r->AddComponent<FireWorkEndGameController>();
  fw->trail = Picture(r, "Trail", "spark", {0, -80}, {70, 90}, pal::Gold)->gameObject();
  GameObject* burst = Picture(r, "Burst", "burst", {0, 0}, {420, 420}, tint)->gameObject();
  burst->SetActive(false);
  fw->par = burst;
  // Set for the first rocket alone, so that three launches close together do not each count as the
  // one with sound.
  fw->isSound = i == 0;
  auto* a = r->AddComponent<eng::Animator>();
  a->updateMode = eng::Animator::UpdateMode::UnscaledTime;
  AnimationClip c{"Launch", delay + 1.9f, false, {}, {}, {}};
  c.tracks.push_back(Track::Of(AnimProperty::Position).Key(0, Vec2{0, 0}).Key(delay, Vec2{0, 0}).Key(delay + 0.8f, Vec2{0, height}, Ease::OutQuad));
  // Keeps the rocket invisible during its delay, then brings it to full size within 0.05 s, so it
  // does not sit in view waiting for its turn.
  c.tracks.push_back(Track::Of(AnimProperty::Scale).Key(0, 0.0f).Key(delay, 0.0f).Key(delay + 0.05f, 1.0f));
  // Timed against the climb: "Active" falls on the top of the flight, 0.8 s after launch, and
  // "HideObject" on the last moment of the clip. For the third rocket, with a delay of 0.8, these
  // come at 1.6 and 2.7 s.
  c.events = {{delay, "FlySound"}, {delay + 0.8f, "Active"}, {delay + 1.0f, "Yay"}, {delay + 1.9f, "HideObject"}};
  a->AddClip(c);
  r->SetActive(false);
  (void)panel;
}

// Several layouts share one card: the normal one with its stars, the coin one, the rank blocks and
// the alternative buttons overlap in places. The variants are mostly built hidden and handed to
// WinGamePanel as handles, so which of them show together is decided there and not here.
WinGamePanel* BuildWinPanel(GameObject* canvas) {
  Popup win = MakePopup(canvas, "WinGamePanel", {940, 1380}, "");
  auto* w = win.root->AddComponent<WinGamePanel>();
  // The chapter's picture behind a veil: the panel is a whole screen of its own.
  GameObject* bgObj = Fill(win.root, "Background");
  // MakePopup has already added the card, so the picture has to be moved to the front of the child
  // list to be drawn behind it.
  bgObj->SetSiblingIndex(0);
  auto* bg = bgObj->AddComponent<eng::Image>();
  bg->cornerRadius = 0;
  bg->raycastTarget = false;
  bg->sprite = "background_0";
  w->bg = bg;
  win.root->GetComponent<eng::Image>()->color = Color(0.03f, 0.02f, 0.1f, 0.55f);
  GameObject* card = win.card;
  // The card sits 130 below the screen's centre, and Y adds that back: Y(20) is 150 on the card,
  // which is 20 on the screen. Moving the card means changing both numbers.
  RT(card)->anchoredPosition = {0, -130};
  // Card-local y of a screen y.
  auto Y = [](float screenY) { return screenY + 130; };

  // Behind the card: the rockets climb past its sides and burst around the title.
  GameObject* rockets = Fill(win.root, "Fireworks");
  // Index 1 lies between the background at 0 and the card, so this has to follow the background's
  // own move.
  rockets->SetSiblingIndex(1);
  // The delays are 0.35 s apart, so the rockets reach their tops one after another at 0.9, 1.25
  // and 1.6 s.
  Rocket(rockets, w, 0, -400, 1380, 0.1f, Color::Hex(0xFF8AD8));
  Rocket(rockets, w, 1, 410, 1300, 0.45f, Color::Hex(0x7CE7FF));
  Rocket(rockets, w, 2, 10, 1500, 0.8f, Color::Hex(0xFFE066));
  w->fireworks = rockets;

  GameObject* normal = Fill(card, "NormalObj");
  w->normalObj = normal;
  GameObject* level = Widget(normal, "Level", {0, 0}, {900, 140});
  w->levelTransform = level;
  w->levelText = Label(level, "LevelText", "LEVEL 1", {0, 0}, {880, 130}, 100, pal::Gold);
  // Positions of the banner and title are set per layout from the panel's centre.
  RT(level)->anchoredPosition = {0, 789};
  // A card-local height, as is the title's 789 above: on the screen the banner is at 501 and the
  // title at 659.
  GameObject* banner = Widget(normal, "Banner", {0, 631}, {900, 600});
  w->bannerTransform = banner;
  // The layouts place these from the screen's centre; the card sits lower.
  for (GameObject* go : {level, banner}) {
    auto* r = RT(go);
    r->pivot = {0.5f, 0.5f};
  }
  GameObject* ribbon = Widget(banner, "Completed", {0, 0}, {760, 140});
  auto* rb = Box(ribbon, art::Lighter(pal::Ribbon, 0.2f), pal::Ribbon, 44);
  rb->gloss = true;
  rb->raycastTarget = false;
  // Kept off the ribbon's rounded ends, on one line.
  w->congratText = Label(ribbon, "CongratText", "AWESOME", {0, 4}, {620, 110}, 76);
  w->congratText->wrap = false;
  auto* ra = ribbon->AddComponent<eng::Animator>();
  ra->updateMode = eng::Animator::UpdateMode::UnscaledTime;
  ra->AddClip(eng::Clips::PopIn());
  ra->defaultClip = "PopIn";
  w->completedUI = ribbon;

  GameObject* stars = Widget(banner, "Stars", {0, -205}, {820, 280});
  // Place and size by star index: the middle star is 50 units larger and stands 40 higher than its
  // neighbours, forming an arch.
  const float xs[3] = {-255, 0, 255}, ys[3] = {-30, 10, -30}, sz[3] = {210, 260, 210};
  std::vector<StarImgWinGame*> made;
  for (int i = 0; i < 3; ++i) {
    // The object names count from 1 while idStar counts from 0.
    GameObject* s = Widget(stars, "Star" + std::to_string(i + 1), {xs[i], ys[i]}, {sz[i], sz[i]});
    auto* st = s->AddComponent<StarImgWinGame>();
    st->idStar = i;
    st->fadedStar = Picture(s, "Faded", "star_slot", {0, 0}, {sz[i], sz[i]});
    // Made before the gold star so that it is drawn behind it, and 1.4 times as wide so that it
    // shows around the edge: 294 units for a star of 210.
    GameObject* glow = Picture(s, "Glow", "burst", {0, 0}, {sz[i] * 1.4f, sz[i] * 1.4f}, pal::Gold)->gameObject();
    glow->SetActive(false);
    // The name "Gold" is the path that the tracks of StarAppear and StarShine look for; a renamed
    // child would no longer be animated.
    GameObject* gold = Picture(s, "Gold", "star", {0, 0}, {sz[i], sz[i]})->gameObject();
    gold->SetActive(false);
    st->gold = gold;
    auto* a = s->AddComponent<eng::Animator>();
    a->updateMode = eng::Animator::UpdateMode::UnscaledTime;
    // The first star waits 0.35 s, the others just 0.05, because the stars are linked one to the
    // next below and a long wait on each would add up.
    a->AddClip(StarAppear(i == 0 ? 0.35f : 0.05f));
    a->AddClip(StarShine());
    a->AddBoolTransition("Activated", true, "Shine");
    st->anim = a;
    made.push_back(st);
    w->starImgs.emplace_back(s);
  }
  // Links star 0 to 1 and 1 to 2. The last star is given no successor, which ends the chain.
  for (int i = 0; i < 2; ++i) made[static_cast<size_t>(i)]->next = made[static_cast<size_t>(i + 1)]->gameObject();

  GameObject* coinLine = Widget(banner, "CoinUI", {0, -380}, {420, 110});
  Picture(coinLine, "Coin", "coin", {-110, 0}, {100, 100});
  w->coinText = Label(coinLine, "CoinText", "+0", {60, 2}, {240, 100}, 84, pal::Gold);
  coinLine->SetActive(false);
  w->coinUI = coinLine;

  // The way to the special level: a bar that ends at the gift it leads to.
  GameObject* special = Widget(card, "SpecialProgress", {0, Y(20)}, {760, 130});
  // The bar spans -370 to 270 and the gift, 130 wide around 300, begins at 235, so it covers the
  // bar's right end.
  w->specialImg = Bar(special, "Fill", {-50, 0}, {640, 84}, Color::Hex(0xFF9F43));
  Picture(special, "Glow", "glow", {300, 4}, {220, 220}, pal::Gold);
  Picture(special, "Chest", "gift_box", {300, 4}, {130, 130});
  w->specialProgress = Label(special, "Text", "SPECIAL LEVEL: 0%", {-60, 2}, {560, 70}, 44);
  w->specialProgresObj = special;

  // The free pin: a tall bar with a marker riding its top and the pin on offer above.
  GameObject* pin = Widget(card, "FreePin", {-345, Y(-330)}, {170, 560});
  auto* pinBox = Box(pin, Color(0.1f, 0.07f, 0.3f, 0.55f), Color(0.1f, 0.07f, 0.3f, 0.75f), 50, false);
  pinBox->raycastTarget = false;
  Label(pin, "Title", "FREE PIN", {0, 245}, {160, 50}, 34, pal::Gold);
  w->renderer = Picture(pin, "Pin", "pin", {0, 140}, {80, 150});
  // A glass tube that fills from the bottom, one notch per win, its surface riding the top.
  GameObject* barHolder = Widget(pin, "Bar", {0, -75}, {72, 332});
  w->pinFillImg = Bar(barHolder, "Fill", {0, 0}, {72, 332}, pal::Go, eng::Image::FillMethod::Vertical);
  // Replaces the colours that Bar derived from pal::Go, so the tube blends between light gold and
  // green.
  w->pinFillImg->color = art::Lighter(pal::Gold, 0.2f);
  w->pinFillImg->gradientColor = pal::Go;
  // The tube is 332 tall, so its bottom is at -166 and a tenth of it is 33.2. Nine notches mark
  // the inner steps, with k = 5 at 0, the middle; the two ends need none.
  for (int k = 1; k < 10; ++k) {
    GameObject* notch = Widget(barHolder, "Notch" + std::to_string(k), {0, -166 + 33.2f * k}, {40, 4});
    auto* ni = notch->AddComponent<eng::Image>();
    ni->color = Color(1, 1, 1, 0.22f);
    ni->cornerRadius = 2;
    ni->raycastTarget = false;
  }
  // Starts at the tube's bottom edge, in step with the empty fill.
  GameObject* marker = Widget(barHolder, "Marker", {0, -166}, {54, 10});
  auto* mk = marker->AddComponent<eng::Image>();
  mk->color = Color(1, 1, 1, 0.75f);
  mk->cornerRadius = 5;
  mk->raycastTarget = false;
  w->pinFillTransform = marker;
  w->fillText = Label(pin, "FillText", "0%", {0, -245}, {160, 56}, 44);
  w->pinObjs = {pin};

  auto rankBlock = [&](const std::string& name, const std::string& caption) {
    GameObject* r = Widget(card, name, {0, Y(-160)}, {700, 190});
    Label(r, "Caption", caption, {0, 70}, {700, 50}, 40);
    return r;
  };
  GameObject* rankC = rankBlock("RankObjs", "YOUR RANK IN CHALLENGE");
  GameObject* rankS = rankBlock("SpecialObjs", "YOUR RANK IN STAR MODE");
  // One rank text serves both blocks: it moves with the one shown.
  GameObject* rankRow = Widget(card, "Rank", {0, Y(-185)}, {700, 140});
  w->rankText = Label(rankRow, "RankText", "1", {-40, 0}, {420, 140}, 300, pal::Gold);
  w->thText = Label(rankRow, "ThText", "TH", {190, -20}, {120, 70}, 56, pal::Gold);
  // The rank row is in both lists. Hiding one list after showing the other would therefore hide
  // the number too, so the unwanted list has to be switched off first.
  w->rankObjs = {rankC, rankRow};
  w->specialObjs = {rankS, rankRow};
  for (GameObject* go : {rankC, rankS, rankRow}) go->SetActive(false);

  // Coin levels: their own layout.
  GameObject* coinLayout = Fill(card, "SpecialObj");
  // Easily confused: specialObj is this coin layout, specialObjs the star-mode rank block, and
  // specialProgresObj the bar that leads to the special level.
  w->specialObj = coinLayout;
  w->level2Text = Label(coinLayout, "Level2Text", "SPECIAL LEVEL", {0, Y(620)}, {880, 120}, 90, pal::Gold);
  GameObject* rib2 = Widget(coinLayout, "Ribbon", {0, Y(470)}, {760, 140});
  auto* rb2 = Box(rib2, art::Lighter(pal::Ribbon, 0.2f), pal::Ribbon, 44);
  rb2->gloss = true;
  rb2->raycastTarget = false;
  w->congrat2Text = Label(rib2, "Congrat2Text", "GOOD JOB", {0, 4}, {620, 110}, 76);
  w->congrat2Text->wrap = false;
  Picture(coinLayout, "Coins", "coin", {0, Y(210)}, {280, 280});
  Picture(coinLayout, "CoinL", "coin", {-190, Y(150)}, {150, 150});
  Picture(coinLayout, "CoinR", "coin", {190, Y(150)}, {150, 150});
  w->coin2Text = Label(coinLayout, "Coin2Text", "+0", {0, Y(0)}, {500, 130}, 110, pal::Gold);
  coinLayout->SetActive(false);

  // Buttons.
  // The buttons stand right of the free-pin column, clear of it.
  const float bx = 90;
  // Shares its place with the free-pin button below, which starts hidden while this one starts
  // shown; both at once would overlap.
  GameObject* x2 = ChunkyButton(card, "X2CoinButton", "X2 COIN", {bx, Y(-190)}, {520, 150}, pal::Gold, "icon_video");
  w->XCoinText = Caption(x2);
  Act<X2Coin>(x2);
  w->x2CoinButton = x2;
  GameObject* free = ChunkyButton(card, "FreePinButton", "", {bx, Y(-190)}, {520, 160}, pal::Go, "icon_video");
  // Built by hand and named "Label" like the text of other buttons. The box is drawn at 1.8 times
  // its size, 414 by 144 on a button of 520 by 160, so the font size of 34 looks like about 61.
  GameObject* claim = Widget(free, "Label", {40, 2}, {230, 80});
  claim->transform().SetLocalScale({1.8f, 1.8f, 1});
  auto* claimText = claim->AddComponent<eng::Text>();
  claimText->fontSize = 34;
  claimText->outlineColor = pal::Ink;
  claimText->outlineWidth = 3;
  // Long text shrinks to fit the box, down to size 20, which is 36 as drawn.
  claimText->bestFit = true;
  claimText->minFontSize = 20;
  w->claimText = claimText;
  OnPress(free, [] { if (WinGamePanel::Instance) WinGamePanel::Instance->GetFreePin(); });
  free->SetActive(false);
  w->freePinBtn = free;
  // This button, the bonus-level one and the "no, thanks" one share a place and the NextLevelWin
  // action; all three start hidden. At 560 wide this is the widest, and its left edge at -190
  // stays 70 clear of the free-pin column, which ends at -260.
  GameObject* next = ChunkyButton(card, "NextButton", "NEXT LEVEL", {bx, Y(-380)}, {560, 170}, pal::Go, "icon_play");
  Act<NextLevelWin>(next);
  AddPulse(next);
  w->nextText = Caption(next);
  next->SetActive(false);
  w->nextLevelButton = next;
  GameObject* bonus = ChunkyButton(card, "SpecialLevelButton", "BONUS LEVEL", {bx, Y(-380)}, {560, 170}, pal::Gold, "coin");
  Act<NextLevelWin>(bonus);
  AddPulse(bonus);
  bonus->SetActive(false);
  w->specialLevelButton = bonus;
  GameObject* noThanks = ChunkyButton(card, "NoThankButton", "NO, THANKS", {bx, Y(-380)}, {420, 120}, pal::Grey);
  Act<NextLevelWin>(noThanks);
  noThanks->SetActive(false);
  w->noThankButton = noThanks;
  // Replay and home stand 120 to either side of the button column's centre, at -30 and 210.
  GameObject* replay = RoundButton(card, "ReplayButton", "icon_replay", {bx - 120, Y(-600)}, 150, pal::Violet);
  Act<ReplayWinGame>(replay);
  w->replayButton = replay;
  Act<Home>(RoundButton(card, "HomeButton", "icon_home", {bx + 120, Y(-600)}, 150, pal::Sky));

  // Free-pin effects on the panel's animator.
  auto* a = win.root->GetComponent<eng::Animator>();
  AnimationClip effect{"PinEffect", 0.5f, false, {}, {}, {}};
  effect.tracks.push_back(Track::Of(AnimProperty::Scale, "Card/FreePin").Key(0, 1.0f).Key(0.2f, 1.08f, Ease::OutQuad).Key(0.5f, 1.0f, Ease::InOutQuad));
  a->AddClip(effect);
  AnimationClip full{"PinFull", 0.7f, false, {}, {}, {}};
  full.tracks.push_back(Track::Of(AnimProperty::Scale, "Card/FreePin").Key(0, 1.0f).Key(0.25f, 1.2f, Ease::OutBack).Key(0.7f, 1.0f, Ease::InOutQuad));
  // A wobble that dies out: 12 degrees one way, 12 the other, 6 back, then upright.
  full.tracks.push_back(Track::Of(AnimProperty::Rotation, "Card/FreePin/Pin").Key(0, 0.0f).Key(0.15f, -12.0f).Key(0.3f, 12.0f).Key(0.45f, -6.0f).Key(0.7f, 0.0f));
  a->AddClip(full);
  a->AddTriggerTransition("Effect", "PinEffect");
  a->AddTriggerTransition("Full", "PinFull");
  win.root->SetActive(false);
  return w;
}

// ---- game over, pause, skip, three stars ----

GameOverPanel* BuildGameOver(GameObject* canvas) {
  Popup over = MakePopup(canvas, "GameOverPanel", {880, 1060}, "LEVEL FAILED");
  auto* p = over.root->AddComponent<GameOverPanel>();
  p->bg = over.root->GetComponent<eng::Image>();
  p->levelText = Label(over.card, "LevelText", "Level 1", {0, 340}, {700, 100}, 72, pal::Gold);
  GameObject* pinPic = Picture(over.card, "Pin", "pin", {0, 185}, {90, 170})->gameObject();
  pinPic->transform().SetLocalRotation(-78);
  Label(over.card, "Message", "The pins are still standing!", {0, 70}, {760, 80}, 48);
  GameObject* replay = ChunkyButton(over.card, "ReplayButton", "RETRY", {0, -80}, {540, 170}, pal::Go, "icon_replay");
  Act<ReplayBtn>(replay);
  AddPulse(replay);
  p->replayButton = replay;
  GameObject* skip = ChunkyButton(over.card, "SkipButton", "SKIP", {0, -270}, {540, 150}, pal::Gold, "icon_video");
  Act<SkipButton>(skip);
  p->skipButton = skip;
  Act<Home>(RoundButton(over.card, "HomeButton", "icon_home", {0, -430}, 130, pal::Sky));
  over.root->SetActive(false);
  return p;
}

PausePanel* BuildPause(GameObject* canvas) {
  Popup pause = MakePopup(canvas, "PausePanel", {860, 1020}, "PAUSED");
  auto* p = pause.root->AddComponent<PausePanel>();
  p->levelText = Label(pause.card, "LevelText", "LEVEL 1", {0, 330}, {700, 100}, 72, pal::Gold);
  // Makes one look of a switch: green when on, grey with a slash across the icon when off. The on
  // and off looks of a switch share a place, and neither is hidden here, so which one shows is
  // left to PausePanel.
  auto toggle = [&](const std::string& name, const std::string& icon, float x, const std::string& caption, bool on,
                    auto action) {
    GameObject* b = RoundButton(pause.card, name, icon, {x, 150}, 160, on ? pal::Go : pal::Grey);
    if (!on) {
      GameObject* slash = Widget(b, "Slash", {0, 3}, {120, 16});
      slash->transform().SetLocalRotation(-45);
      auto* s = Box(slash, pal::Coral, pal::Coral, 8, false);
      s->outlineWidth = 3;
      s->raycastTarget = false;
    }
    OnPress(b, action);
    Label(b, "Caption", caption, {0, -115}, {240, 56}, 40);
    return b;
  };
  // SoundOn and soundOff belong to the music switch, despite their names; the switch captioned
  // "SOUND" is the sfx pair.
  p->SoundOn = toggle("MusicOn", "icon_music", -150, "MUSIC", true, [] { if (PausePanel::Instance) PausePanel::Instance->OnClickSoundOn(); });
  p->soundOff = toggle("MusicOff", "icon_music", -150, "MUSIC", false, [] { if (PausePanel::Instance) PausePanel::Instance->OnClickSoundOff(); });
  p->sfxOn = toggle("SfxOn", "icon_sound", 150, "SOUND", true, [] { if (PausePanel::Instance) PausePanel::Instance->OnClickSfxOn(); });
  p->sfxOff = toggle("SfxOff", "icon_sound", 150, "SOUND", false, [] { if (PausePanel::Instance) PausePanel::Instance->OnClickSfxOff(); });
  GameObject* cont = ChunkyButton(pause.card, "ContinueButton", "CONTINUE", {0, -110}, {560, 170}, pal::Go, "icon_play");
  cont->AddComponent<Continue>();
  Act<HomePause>(ChunkyButton(pause.card, "HomeButton", "HOME", {0, -310}, {560, 150}, pal::Sky, "icon_home"));
  auto* a = pause.root->GetComponent<eng::Animator>();
  AnimationClip back = eng::Clips::Close("ReturnGame");
  back.name = "CloseToGame";
  // Scale tracks are redirected to the card, so the card alone shrinks while the root, which
  // covers the screen, keeps its size. Tracks of other properties keep their targets.
  for (auto& t : back.tracks)
    if (t.property == AnimProperty::Scale) t.path = "Card";
  a->AddClip(back);
  a->AddBoolTransition("CloseToGame", true, "CloseToGame");
  p->anim = a;
  pause.root->SetActive(false);
  return p;
}

SkipConfirm* BuildSkip(GameObject* canvas) {
  Popup skip = MakePopup(canvas, "SkipConfirm", {840, 720}, "SKIP LEVEL?");
  auto* s = skip.root->AddComponent<SkipConfirm>();
  Label(skip.card, "Message", "Skip this level and\ngo on to the next one?", {0, 120}, {720, 180}, 52);
  // The buttons belong to the same popup as the component, so the captured pointer serves for as
  // long as they can be pressed.
  OnPress(ChunkyButton(skip.card, "OkButton", "SKIP", {0, -130}, {460, 160}, pal::Go, "icon_skip"), [s] { s->OnClickOkButton(); });
  OnPress(RoundButton(skip.card, "CloseButton", "icon_close", {360, 300}, 110, pal::Coral), [s] { s->Deactive(); });
  skip.root->SetActive(false);
  return s;
}

Get3StarController* BuildGet3Star(GameObject* canvas) {
  Popup get3 = MakePopup(canvas, "Get3StarPanel", {860, 920}, "GET 3 STARS");
  auto* g = get3.root->AddComponent<Get3StarController>();
  for (int i = 0; i < 3; ++i) {
    // The middle star is 190 wide at height 260, the outer two 160 at 230. Slot and star share
    // place and size, and the slot is made first, so hiding a star uncovers the empty slot. The
    // stars alone go into listStar.
    const float size = i == 1 ? 190.0f : 160.0f;
    Picture(get3.card, "Slot" + std::to_string(i), "star_slot", {(i - 1) * 200.0f, i == 1 ? 260.0f : 230.0f}, {size, size});
    g->listStar.emplace_back(Picture(get3.card, "Star" + std::to_string(i), "star", {(i - 1) * 200.0f, i == 1 ? 260.0f : 230.0f}, {size, size})->gameObject());
  }
  g->subText = Label(get3.card, "SubText", "", {0, 50}, {760, 150}, 46);
  g->progressImg = Bar(get3.card, "Progress", {0, -90}, {620, 50}, pal::Gold);
  OnPress(ChunkyButton(get3.card, "WatchButton", "GET 3 STARS", {0, -240}, {560, 160}, pal::Go, "icon_video"), [g] { g->OnClickWatch(); });
  OnPress(RoundButton(get3.card, "CloseButton", "icon_close", {370, 400}, 110, pal::Coral), [g] { g->OnClickBackBtn(); });
  get3.root->SetActive(false);
  return g;
}

}  // namespace

// Art is registered first because the builders refer to sprites by name. The screens become
// children of one canvas in this order, which puts the pop-ups over the HUD, and each one comes
// back inactive.
InGameScreens BuildInGameScreens(GameObject* canvas) {
  art::RegisterInGameArt();
  InGameScreens s;
  s.hud = BuildHud(canvas);
  s.win = BuildWinPanel(canvas);
  s.over = BuildGameOver(canvas);
  s.pause = BuildPause(canvas);
  s.skip = BuildSkip(canvas);
  s.get3Star = BuildGet3Star(canvas);
  // The flying coins hang beside the canvas, not inside it, with a canvas order of their own; a
  // canvas without a parent gets none.
  if (GameObject* root = canvas->parent()) BuildRewardFly(root, kRewardFlyOrder);
  return s;
}

// Asking each component for its Type() is the whole purpose of the list; the pointers themselves
// go unused. It also covers components that the builders above do not add, such as the progress
// bars.
void RegisterInGameTypes() {
  for (const eng::ComponentType* t :
       {&GameUI::Type(), &WinGamePanel::Type(), &StarImgWinGame::Type(), &FireWorkEndGameController::Type(),
        &GameOverPanel::Type(), &PausePanel::Type(), &SkipConfirm::Type(), &Get3StarController::Type(),
        &LevelProgress::Type(), &PinProgress::Type(), &StarProgress::Type(), &RewardFly::Type(), &HintDemo::Type(), &SoundCue::Type()})
    (void)t;
  art::RegisterInGameArt();
}

}  // namespace game
