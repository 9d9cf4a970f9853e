/*
 * Builds small widget trees on a 1080 by 1920 screen and checks how they are laid out, pressed,
 * animated and drawn. Input tests queue a pointer event and then run a frame, since the event is
 * handled inside the frame; animation tests mostly step an Animator by hand, and drawing tests
 * render into an in-memory canvas and read its pixels. Layout and pointer positions have y
 * pointing up from the bottom of the screen, while canvas pixels count rows from the top. Script
 * hooks and registered art live outside a fixture, so tests that tie them to local state undo them
 * before returning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/render/art_registry.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/shape_renderer.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/animator.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/clips.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/skeleton_animation.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_system.hpp"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60;

// Fixes the screen size before each test, which every expected position depends on: the centre is
// (540, 960) and a child offset of (0, -600) lands at y 360. The helpers are public because
// BuildSampleScreen calls them from outside the fixture.
struct UiTest : ::testing::Test {
  Runtime rt;
  void SetUp() override { Screen::SetSize(1080, 1920); }

  GameObject* MakeCanvas(const char* name, int order) {
    auto* go = rt.scene.CreateObject(name);
    go->AddComponent<UiCanvas>()->sortingOrder = order;
    return go;
  }
  // A widget centred at `pos` from its parent's centre.
  GameObject* Widget(GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    auto* go = rt.scene.CreateObject(name, parent);
    // Anchors and pivot keep their centred defaults, which is what makes the position an offset
    // between centres. Tests that need others set them afterwards.
    auto* r = go->AddComponent<RectTransform>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return go;
  }
  GameObject* FullScreenPanel(GameObject* parent, const char* name, Color c) {
    auto* go = Widget(parent, name, {}, {});
    // With a zero position and a zero size, stretching makes the rect equal to its parent's. A
    // size other than zero would be added to the parent's size.
    go->GetComponent<RectTransform>()->Stretch();
    go->AddComponent<Image>()->color = c;
    return go;
  }
  // The listener keeps the pointer to the counter, so the counter must outlive every press sent to
  // this button. The Image gives the button something to draw and hit.
  Button* MakeButton(GameObject* parent, const char* name, Vec2 pos, int* clicks) {
    auto* go = Widget(parent, name, pos, {300, 120});
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Queues the event and runs the whole frame that handles it, so any click handler has finished
  // by the time this returns.
  void Press(Vec2 p) { Input::Get().QueuePointer(Input::PointerAction::Down, p); rt.Frame(kDt); }
  void Release(Vec2 p) { Input::Get().QueuePointer(Input::PointerAction::Up, p); rt.Frame(kDt); }
  // Takes two frames, one for the press and one for the release.
  void Tap(Vec2 p) { Press(p); Release(p); }
};

const Vec2 kCentre{540, 960};

TEST_F(UiTest, PanelsBlockPressesUnlessTheirGroupLetsThemThrough) {
  auto* canvas = MakeCanvas("Canvas", 0);
  int clicks = 0;
  MakeButton(canvas, "Button", {}, &clicks);
  auto* panel = FullScreenPanel(canvas, "Panel", Color{0, 0, 0, 0.5f});  // drawn after: on top

  Tap(kCentre);
  EXPECT_EQ(clicks, 0);
  // Still true after the release: the answer is about where the press began, not about whether the
  // pointer is down now.
  EXPECT_TRUE(UiSystem::Get().PressBeganOnWidget());

  auto* group = panel->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);

  // Blocking is switched on again first, so that only the panel being inactive can explain the
  // click that gets through.
  group->blocksRaycasts = true;
  panel->SetActive(false);
  Tap(kCentre);
  EXPECT_EQ(clicks, 2);

  // A press that leaves the button before the release does not click.
  Press(kCentre);
  // The button covers x 390 to 690 and y 900 to 1020, so this point is well outside it.
  Release({50, 50});
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, TopmostCanvasWinsAndNonInteractableButtonsStillBlock) {
  // The higher canvas is created first, so creation order cannot be what decides.
  auto* top = MakeCanvas("Top", 5);
  auto* bottom = MakeCanvas("Bottom", 1);
  int topClicks = 0, bottomClicks = 0;
  Button* topButton = MakeButton(top, "B", {}, &topClicks);
  MakeButton(bottom, "B", {}, &bottomClicks);

  // Asked before any frame has run, so the hit test has to work from the scene as it stands.
  EXPECT_EQ(UiSystem::Get().HitTest(kCentre), topButton->gameObject());
  Tap(kCentre);
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(bottomClicks, 0);

  // A disabled button keeps taking the press. If it let it through, the tap would reach the button
  // below and bottomClicks would become 1.
  topButton->interactable = false;
  Tap(kCentre);
  topButton->Click();  // what a tap does: nothing while not interactable
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(bottomClicks, 0);

  topButton->interactable = true;
  // The button's own flag is true again, so it is the group on its canvas that disables it. The
  // tint checked below shows that the button's look follows the group as well.
  top->AddComponent<CanvasGroup>()->interactable = false;
  Tap(kCentre);
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(topButton->graphic()->stateTint, topButton->disabledColor);

  // Order 0 is now below the other canvas's 1, so the same tap goes to the other button: the order
  // is read live, not fixed when the canvas is made.
  top->GetComponent<UiCanvas>()->sortingOrder = 0;
  Tap(kCentre);
  EXPECT_EQ(bottomClicks, 1);
}

// Records, in Update, what gameplay would see of the UI in the same frame.
struct SwipeProbe : Component {
  SF_COMPONENT(SwipeProbe)
 public:
  std::vector<bool> pressesOnWidget;
  // Borrowed from the test and read without a null check, so it must be set before the first frame
  // with a release.
  int* clicks = nullptr;
  std::vector<int> clicksSeenAtUpdate;
  void Update() override {
    // Sampled only in the frame of the press, when a swipe in the game would decide whether the
    // touch is its own.
    if (Input::GetMouseButtonDown()) pressesOnWidget.push_back(UiSystem::Get().PressBeganOnWidget());
    if (Input::GetMouseButtonUp()) clicksSeenAtUpdate.push_back(*clicks);
  }
};
const ComponentType& SwipeProbe::Type() {
  // A function-local static registers the type once, on first use, and the returned reference
  // stays valid for the rest of the run.
  static ComponentType& t = Describe<SwipeProbe>("SwipeProbe").type();
  return t;
}

TEST_F(UiTest, GameplaySeesWidgetPressesInTheSameFrame) {
  auto* canvas = MakeCanvas("Canvas", 0);
  int clicks = 0;
  MakeButton(canvas, "Button", {0, -600}, &clicks);
  auto* probe = rt.scene.CreateObject("Gameplay")->AddComponent<SwipeProbe>();
  probe->clicks = &clicks;

  const Vec2 onButton{540, 360};
  Tap(onButton);
  Tap({540, 1500});
  // The first tap starts on the button and the second on empty screen.
  EXPECT_EQ(probe->pressesOnWidget, (std::vector<bool>{true, false}));
  // The first entry is already 1, so the UI had delivered the click before Update ran in the
  // release frame. The second tap adds nothing, so the count stays at 1.
  EXPECT_EQ(probe->clicksSeenAtUpdate, (std::vector<int>{1, 1}));
  EXPECT_FALSE(UiSystem::Get().PressBeganOnWidget());
  // A move with no button held is enough to set the hover state, which is tracked apart from
  // presses.
  Input::Get().QueuePointer(Input::PointerAction::Move, onButton);
  rt.Frame(kDt);
  EXPECT_TRUE(UiSystem::Get().PointerOverWidget());
}

// Has no graphic of its own, so on the card below it can receive a press only when a child passes
// it up.
struct DownCounter : Component, IPointerDownHandler, IPointerClickHandler {
  SF_COMPONENT(DownCounter)
 public:
  int downs = 0, clicks = 0;
  void OnPointerDown(Vec2) override { ++downs; }
  void OnPointerClick(Vec2) override { ++clicks; }
};
const ComponentType& DownCounter::Type() {
  static ComponentType& t = Describe<DownCounter>("DownCounter").type();
  return t;
}

TEST_F(UiTest, EventsBubbleToParentsAndScriptsTapWidgetsByPath) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* card = Widget(canvas, "Card", {0, 300}, {400, 400});
  auto* counter = card->AddComponent<DownCounter>();
  auto* icon = Widget(card, "Icon", {}, {200, 200});
  icon->AddComponent<Image>();  // takes the press, has no handler of its own
  int clicks = 0;
  MakeButton(canvas, "Play", {0, -300}, &clicks);

  // The card's centre is at 960 + 300 = 1260, and the icon shares it. The icon is what gets hit
  // and the card's handlers are what run.
  Tap({540, 1260});
  EXPECT_EQ(counter->downs, 1);
  EXPECT_EQ(counter->clicks, 1);

  // Connects scripted taps to the UI, so that a path in a script can be turned into a point on
  // screen.
  InstallUiScriptHooks();
  auto at = UiSystem::Get().LocateWidget("Canvas/Play");
  ASSERT_TRUE(at.has_value());
  // The centre of the button: 960 - 300 = 660.
  EXPECT_EQ(*at, (Vec2{540, 660}));
  InputScript script;
  ASSERT_EQ(script.Parse("1 tap Canvas/Play\n"), "");
  script.Attach(Input::Get());
  // Three frames leave room for the scripted press in frame 1 and for the release after it.
  for (int i = 0; i < 3; ++i) rt.Frame(kDt);
  Input::Get().beforeFrame = nullptr;
  EXPECT_EQ(clicks, 1);

  icon->SetActive(false);
  EXPECT_FALSE(UiSystem::Get().LocateWidget("Canvas/Card/Icon").has_value());
  // The card is still active, but a widget faded to nothing counts as absent, just as an inactive
  // or unknown one does, so a script cannot tap what a player cannot see.
  card->AddComponent<CanvasGroup>()->alpha = 0;
  EXPECT_FALSE(UiSystem::Get().LocateWidget("Canvas/Card").has_value());
  EXPECT_FALSE(UiSystem::Get().LocateWidget("Canvas/Nope").has_value());
  InputScript::locateWidget = nullptr;
}

TEST_F(UiTest, RectTransformAnchorsPivotAndScale) {
  // Each case gives a different mix of stretching and offset. In the first, the anchors span the
  // whole parent, so the size is 1000 - 100 by 500 - 40, or 900 by 460. Centred on the parent's
  // middle at (540, 310), its corner is at (540 - 450, 310 - 230), which is (90, 80).
  struct Case {
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect expected;  // in the 1000 x 500 parent placed at (40, 60)
  };
  const Case cases[] = {
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -40}, {90, 80, 900, 460}},   // stretch minus sizeDelta
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 20}, {200, 100}, {550, 330, 200, 100}},  // pivot at its corner
      {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 50}, {985, 505, 50, 50}},          // top-right corner
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}, {40, 70, 1000, 80}},         // bottom bar
  };
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* parent = Widget(canvas, "Parent", {}, {1000, 500});
  auto* pr = parent->GetComponent<RectTransform>();
  // With anchors and pivot all at the corner, the position is simply the parent's lower-left
  // corner. An off-centre parent also shows whether children add its offset.
  pr->anchorMin = pr->anchorMax = pr->pivot = {0, 0};
  pr->anchoredPosition = {40, 60};
  for (const Case& c : cases) {
    auto* go = Widget(parent, "W", c.pos, c.size);
    auto* r = go->GetComponent<RectTransform>();
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    // Read straight after the fields change, with no frame in between, so the rect must be worked
    // out on demand.
    Rect w = r->worldRect();
    EXPECT_NEAR(w.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(w.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(w.width, c.expected.width, 1e-3f);
    EXPECT_NEAR(w.height, c.expected.height, 1e-3f);
  }
  // Scale acts around the pivot: a corner pivot stays put, the far side moves.
  auto* scaled = Widget(parent, "Scaled", {0, 0}, {100, 100});
  auto* sr = scaled->GetComponent<RectTransform>();
  sr->pivot = {0, 0};
  scaled->transform().SetLocalScale({0.5f, 0.5f, 1});
  // The anchor is the parent's centre, (40 + 500, 60 + 250) = (540, 310). The pivot corner stays
  // there and the 100 units shrink to 50.
  EXPECT_EQ(sr->worldRect(), (Rect{540, 310, 50, 50}));
  // The local rect ignores scale; only the world rect includes it.
  EXPECT_EQ(sr->rect(), (Rect{0, 0, 100, 100}));
  sr->pivot = {0.5f, 0.5f};
  // With a centred pivot the same 50 unit square extends 25 to each side: 540 - 25 = 515 and 310 -
  // 25 = 285.
  EXPECT_EQ(sr->worldRect(), (Rect{515, 285, 50, 50}));
  EXPECT_EQ(sr->WorldCenter(), (Vec2{540, 310}));
}

TEST_F(UiTest, GridLaysOutActiveChildrenInRows) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* grid = Widget(canvas, "Grid", {}, {600, 500});  // screen rect (240, 710)-(840, 1210)
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 80};
  g->spacing = {10, 20};
  // The first value moves the cells in from the left edge and the third moves them down from the
  // top, as the expected positions below show.
  g->padding = {5, 0, 7, 0};
  g->constraintCount = 3;
  std::vector<RectTransform*> kids;
  for (int i = 0; i < 8; ++i) {
    // The position and size are deliberately useless, so a cell the layout failed to place would
    // stand out.
    auto* k = Widget(grid, "Cell", {999, 999}, {1, 1});
    if (i == 2) k->SetActive(false);  // skipped
    else kids.push_back(k->GetComponent<RectTransform>());
  }
  // Applied by hand, so the positions can be checked without running a frame.
  g->ApplyLayout();
  ASSERT_EQ(kids.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    // The pitch is cell plus spacing: 100 + 10 across and 80 + 20 down. Rows fill from the top, so
    // y falls as the row grows. The inactive cell leaves no gap: the fourth created is the third
    // placed, in column 2 of row 0.
    int col = i % 3, row = i / 3;
    Rect r = kids[static_cast<size_t>(i)]->worldRect();
    EXPECT_NEAR(r.x, 240 + 5 + col * 110, 1e-3f) << i;
    EXPECT_NEAR(r.yMax(), 1210 - 7 - row * 100, 1e-3f) << i;
    EXPECT_EQ(r.size(), (Vec2{100, 80})) << i;
  }
  // A centred grid puts its block in the middle of the padded box.
  g->childAlignment = Alignment::MiddleCenter;
  g->ApplyLayout();
  // The padded box is 600 - 5 = 595 wide and the block is 3 * 100 + 2 * 10 = 320, so half of the
  // remaining 275 lies to its left. The middle cell's centre is 160 into the block, at x 542.5.
  EXPECT_NEAR(kids[1]->WorldCenter().x, 240 + 5 + (595 - 320) / 2.0f + 160, 1e-3f);
}

// Deterministic metrics: every byte is half the size wide, lines are 1.25 sizes tall.
Vec2 FakeMeasure(std::string_view s, int px) { return {static_cast<float>(s.size()) * px * 0.5f, px * 1.25f}; }

TEST(UiRichText, RunsCarryColourSizeLineAndPosition) {
  TextLayoutParams p;
  p.fontSize = 40;
  p.color = Color{1, 1, 1, 1};
  p.alignment = Alignment::UpperLeft;
  p.box = {1000, 400};
  TextLayout lay = LayoutRichText("<color=#FF0000>red</color> <size=80>big</size>\nline2", p, FakeMeasure);
  auto find = [&](const std::string& t) -> const TextRun& {
    for (auto& r : lay.runs)
      if (r.text == t) return r;
    // Records the failure but returns a run anyway, so the remaining expectations still report.
    ADD_FAILURE() << "no run " << t;
    return lay.runs.front();
  };
  const TextRun& red = find("red");
  const TextRun& big = find("big");
  const TextRun& line2 = find("line2");
  EXPECT_EQ(red.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(red.size, 40);
  EXPECT_EQ(red.line, 0);
  EXPECT_FLOAT_EQ(red.x, 0);
  EXPECT_EQ(big.color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(big.size, 80);
  EXPECT_EQ(big.line, 0);
  EXPECT_FLOAT_EQ(big.x, 60 + 20);  // "red" then a space at 40 px
  EXPECT_EQ(line2.line, 1);
  EXPECT_EQ(line2.size, 40);
  EXPECT_FLOAT_EQ(line2.x, 0);
  // Shared baseline on line 0; line 1 starts below the tallest run of line 0.
  EXPECT_NEAR(red.y + red.height * kAscentShare, big.y + big.height * kAscentShare, 1e-3f);
  // Layout y runs down from the top of the box. The first line is as tall as its 80 px run, 100,
  // so the second starts there.
  EXPECT_NEAR(line2.y, 100, 1e-3f);
  EXPECT_EQ(lay.lineWidths, (std::vector<float>{200, 100}));

  // Alignment, wrapping, best fit and literal junk.
  p.alignment = Alignment::LowerRight;
  lay = LayoutRichText("ab", p, FakeMeasure);
  // Two bytes are 40 wide and one line is 50 tall, so the lower-right corner of the box is reached
  // from (960, 350).
  EXPECT_FLOAT_EQ(lay.runs[0].x, 1000 - 40);
  EXPECT_FLOAT_EQ(lay.runs[0].y, 400 - 50);
  p.box = {170, 400};
  // Two words with a space take 60 + 20 + 60 = 140 of the 170 available. A third would need 220,
  // so it moves to the next line.
  lay = LayoutRichText("aaa bbb ccc", p, FakeMeasure);  // a word is 60 wide, a space 20
  ASSERT_EQ(lay.lineWidths.size(), 2u);
  EXPECT_EQ(lay.lineWidths[0], 140);  // no trailing blank at the break
  EXPECT_EQ(lay.runs.back().text, "ccc");
  p.bestFit = true;
  p.wrap = false;
  p.box = {100, 400};
  // Ten bytes at size s are 5 * s wide, so the largest size that fits in 100 is 20.
  lay = LayoutRichText("abcdefghij", p, FakeMeasure);
  EXPECT_EQ(lay.runs[0].size, 20);
  EXPECT_LE(lay.size.x, 100);
  // A colour that cannot be read and a size of zero are not treated as tags. The text is kept
  // letter for letter, closing tag included, in one span with the base style.
  auto spans = ParseRichText("<color=nope>x</color><size=0>y", Color{}, 10);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].text, "<color=nope>x</color><size=0>y");
}

TEST_F(UiTest, TextLayoutUsesTheBoldFace) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* label = Widget(canvas, "Label", {}, {900, 300})->AddComponent<Text>();
  label->fontSize = 40;
  label->SetText("<color=#FF0000>red</color> <size=80>big</size>\nline2");
  auto runs = label->Layout();
  // Glyph widths come from a real font here, so the checks use bounds and order instead of exact
  // positions.
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs.front().text, "red");
  EXPECT_EQ(runs.front().color, (Color{1, 0, 0, 1}));
  EXPECT_GT(runs.front().width, 40);  // three bold glyphs at 40 px
  EXPECT_EQ(runs.back().text, "line2");
  EXPECT_EQ(runs.back().line, 1);
  // If the last line carried on from the one before, it would start at or after that run's end.
  // Starting to the left of it shows that the line was laid out afresh.
  EXPECT_LT(runs.back().x, runs[runs.size() - 2].x + runs[runs.size() - 2].width);  // centred lines
}

// The larger-text setting grows the texts that follow it, and best fit still keeps each inside
// its rect: roomy labels grow, tight ones stay as large as fits, others keep their size.
TEST_F(UiTest, LargerTextGrowsFollowingTextsInsideTheirRects) {
  auto* canvas = MakeCanvas("Canvas", 0);
  // Wrapping is off, so best fit can make the text fit only by reducing its size, down to 25. The
  // three labels differ only in their box and in whether they follow the setting.
  auto label = [&](const char* name, Vec2 box, bool follows) {
    auto* t = Widget(canvas, name, {}, box)->AddComponent<Text>();
    t->fontSize = 50;
    t->bestFit = true;
    t->minFontSize = 25;
    t->wrap = false;
    t->followsTextScale = follows;
    t->SetText("SLOW MOTION");
    return t;
  };
  Text* roomy = label("Roomy", {900, 200}, true);
  Text* tight = label("Tight", {360, 80}, true);
  Text* fixed = label("Fixed", {900, 200}, false);
  // Taken before the setting changes. No frame runs anywhere in this test, so the preferred sizes
  // must be worked out on each call.
  const Vec2 roomy1 = roomy->preferredSize(), tight1 = tight->preferredSize(), fixed1 = fixed->preferredSize();
  rt.Sub<UiSystem>().textScale = 1.25f;
  // Asks for more than 15 percent of growth, not the full 25, so the check does not depend on
  // glyph widths scaling exactly.
  EXPECT_GT(roomy->preferredSize().x, roomy1.x * 1.15f);
  EXPECT_EQ(fixed->preferredSize().x, fixed1.x);
  // A tight label may grow or stay as it is, but it must never shrink because larger text was
  // asked for.
  EXPECT_GE(tight->preferredSize().x, tight1.x);
  EXPECT_LE(tight->preferredSize().x, 360);
  EXPECT_LE(tight->preferredSize().y, 80);
  rt.Sub<UiSystem>().textScale = 1;
  EXPECT_EQ(roomy->preferredSize().x, roomy1.x) << "back to its size when the setting is off";
}

struct EventLog : Component, IAnimationEventReceiver {
  SF_COMPONENT(EventLog)
 public:
  std::vector<std::pair<std::string, float>> seen;
  void OnAnimationEvent(const std::string& fn) override {
    // The clip time is read inside the callback, which shows where the clip stood for this event
    // and not where the step ended. It needs an Animator on the same object when an event fires,
    // but not before.
    seen.emplace_back(fn, GetComponent<Animator>()->clipTime());
  }
};
const ComponentType& EventLog::Type() {
  static ComponentType& t = Describe<EventLog>("EventLog").type();
  return t;
}

// Puts a log and an Animator on one object. Most tests move the Animator with Step instead of
// running frames, so the time that passes is exactly the number given.
struct AnimatorTest : UiTest {
  GameObject* go = nullptr;
  Animator* anim = nullptr;
  EventLog* events = nullptr;
  void SetUp() override {
    UiTest::SetUp();
    go = rt.scene.CreateObject("Panel");
    events = go->AddComponent<EventLog>();
    anim = go->AddComponent<Animator>();
  }
  // Empties the log, so each check sees only the events since the last one. The times are
  // discarded too, so a test that needs them must read them first.
  std::vector<std::string> Take() {
    std::vector<std::string> v;
    for (auto& e : events->seen) v.push_back(e.first);
    events->seen.clear();
    return v;
  }
};
using Names = std::vector<std::string>;

TEST_F(AnimatorTest, EventsFireOnceInOrderEvenOverBigSteps) {
  // The events are listed out of order on purpose: they must fire by time. One sits at 0 and one
  // at the very end, the two places where a range check can lose an event.
  AnimationClip c{"Show", 1.0f, false, {}, {{0.75f, "C"}, {0.25f, "A"}, {0.5f, "B"}, {1.0f, "End"}, {0, "Start"}}, {}};
  anim->AddClip(c);
  anim->Play("Show");
  // An eighth of a second is exact in binary, so two such steps add up to exactly 0.25, where A is
  // due.
  anim->Step(0.125f);
  EXPECT_EQ(Take(), (Names{"Start"}));
  anim->Step(0.125f);  // lands exactly on A
  EXPECT_EQ(Take(), (Names{"A"}));
  // Goes from 0.25 to 0.375. A must not fire a second time just because this step starts on it.
  anim->Step(0.125f);
  EXPECT_EQ(Take(), Names{});
  // Starts at 0.375 and runs far past the end. The three events left fire in time order, and the
  // clip then stops since it does not loop.
  anim->Step(5.0f);
  ASSERT_EQ(events->seen.size(), 3u);
  EXPECT_FLOAT_EQ(events->seen[1].second, 0.75f);  // each event sees its own time
  EXPECT_EQ(Take(), (Names{"B", "C", "End"}));
  EXPECT_FALSE(anim->IsPlaying());
  // A finished clip has nothing left to fire, however much more time passes.
  anim->Step(1.0f);
  EXPECT_EQ(Take(), Names{});

  AnimationClip lap{"Lap", 1.0f, true, {}, {{0.25f, "Tick"}, {0.75f, "Tock"}}, {}};
  anim->AddClip(lap);
  anim->Play("Lap");
  // Two and a half laps: both events in each full lap, then Tick at 2.25. Tock would be due at
  // 2.75, and the clip rests at 0.5 of its third lap.
  anim->Step(2.5f);
  EXPECT_EQ(Take(), (Names{"Tick", "Tock", "Tick", "Tock", "Tick"}));
  EXPECT_NEAR(anim->clipTime(), 0.5f, 1e-5f);
  EXPECT_TRUE(anim->IsPlaying());

  // An event that switches clips stops the rest of the old clip's events.
  AnimationClip close = Clips::Close("OnClose");
  // Added so that the old clip still has an event that a step of one second would reach if
  // playback did not switch.
  close.events.push_back({0.25f, "Later"});
  anim->AddClip(close);
  anim->AddClip(Clips::Pulse());
  // Calls Play from inside an event, while Step is still working through the clip. Step has to
  // notice the switch, or Later would reach the log as well.
  anim->onEvent = [this](const std::string& fn) { if (fn == "OnClose") anim->Play("Pulse"); };
  anim->Play("Close");
  anim->Step(1.0f);
  EXPECT_EQ(Take(), (Names{"OnClose"}));
  EXPECT_EQ(anim->currentClip(), "Pulse");
}

TEST_F(AnimatorTest, TriggersAndFlagsChooseClips) {
  anim->AddClip(Clips::Pulse());
  anim->AddClip(Clips::Press());
  anim->AddClip(Clips::PopIn());
  anim->AddClip(Clips::Close());
  anim->defaultClip = "Pulse";
  anim->AddTriggerTransition("Pressed", "Press");
  anim->AddBoolTransition("Open", true, "PopIn");
  anim->AddBoolTransition("Open", false, "Close", "PopIn");  // closes only from the open state
  // The Animator was already active when its default clip was named, so the object is switched off
  // and on to make it start that clip.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(anim->currentClip(), "Pulse");

  anim->SetTrigger("Pressed");
  // Setting a trigger only records it; the clip changes in the next step. The same step then
  // advances the new clip, so its opening event is already in the log.
  anim->Step(0.01f);
  EXPECT_EQ(anim->currentClip(), "Press");
  EXPECT_EQ(Take(), (Names{"Sfx"}));
  anim->Step(0.05f);
  EXPECT_NEAR(go->transform().localScale().x, 0.9f, 0.01f);  // the squash
  // By now 0.26 s have been played, enough to reach the closing event and bring the scale back to
  // exactly 1.
  anim->Step(0.2f);
  EXPECT_EQ(Take(), (Names{"DoActive"}));
  EXPECT_EQ(go->transform().localScale().x, 1.0f);

  // The flag matches the Close transition, but that one applies only from PopIn and the current
  // clip is Press.
  anim->SetBool("Open", false);  // not from PopIn: stays
  anim->Step(0.01f);
  EXPECT_EQ(anim->currentClip(), "Press");
  anim->SetBool("Open", true);
  // A step of no time still takes the transition and applies the pose at time 0, so the panel
  // cannot flash at full size before it grows.
  anim->Step(0.0f);
  EXPECT_EQ(anim->currentClip(), "PopIn");
  EXPECT_EQ(go->transform().localScale().x, 0.0f);  // first pose shows at once
  EXPECT_TRUE(anim->GetBool("Open"));
  anim->SetBool("Open", false);
  // One step both takes the transition and plays Close far enough to reach its event.
  anim->Step(0.3f);
  EXPECT_EQ(anim->currentClip(), "Close");
  EXPECT_EQ(Take(), (Names{"ClosePanel"}));

  // Resetting a trigger that is not set does nothing. One that is set and then reset before a step
  // is lost, so Press must not start.
  anim->ResetTrigger("Pressed");
  anim->SetTrigger("Pressed");
  anim->ResetTrigger("Pressed");
  anim->Step(0.01f);
  EXPECT_EQ(anim->currentClip(), "Close");
}

TEST_F(AnimatorTest, UnscaledAnimatorsRunWhileTheGameIsPaused) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* paused = Widget(canvas, "Paused", {}, {100, 100});
  auto* running = Widget(canvas, "Running", {}, {100, 100});
  auto* child = Widget(running, "Child", {}, {50, 50});
  child->AddComponent<Image>();
  for (auto* w : {paused, running}) {
    w->AddComponent<CanvasGroup>();
    auto* a = w->AddComponent<Animator>();
    a->AddClip(Clips::PopIn());
    AnimationClip slide = Clips::SlideIn({0, -400});
    // The track names the child it acts on, so an Animator on the parent can colour a widget below
    // it. It ends at 0.4 s, inside the half second played here.
    slide.tracks.push_back(Track::Of(AnimProperty::Color, "Child").Key(0, Color{1, 0, 0, 1}).Key(0.4f, Color{0, 0, 1, 1}));
    a->AddClip(slide);
    a->AddTriggerTransition("Show", "SlideIn");
  }
  running->GetComponent<Animator>()->updateMode = Animator::UpdateMode::UnscaledTime;
  // Both widgets get the same trigger and the same frames; only the update mode differs.
  Time::SetTimeScale(0);
  for (auto* w : {paused, running}) w->GetComponent<Animator>()->SetTrigger("Show");
  for (int i = 0; i < 30; ++i) rt.Frame(kDt);
  // The stopped Animator still took its trigger and shows the first pose: 400 below the centre,
  // 960 - 400 = 560, and fully transparent. No time has passed to move it on.
  EXPECT_EQ(paused->GetComponent<RectTransform>()->WorldCenter(), (Vec2{540, 560}));
  EXPECT_EQ(paused->GetComponent<CanvasGroup>()->alpha, 0);
  EXPECT_NEAR(running->GetComponent<RectTransform>()->WorldCenter().y, 960, 1e-3f);
  EXPECT_EQ(running->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(child->GetComponent<Image>()->color, (Color{0, 0, 1, 1}));
  // The offset is undone when another clip takes over.
  paused->GetComponent<Animator>()->Play("PopIn");
  // Without undoing the slide's offset, PopIn would play 400 units too low, because it does not
  // move the widget itself.
  EXPECT_EQ(paused->transform().localPosition(), (Vec3{0, 0, 0}));
  Time::SetTimeScale(1);
}

TEST_F(UiTest, HiddenPanelsDrawNothing) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* panel = Widget(canvas, "Panel", {}, {600, 600});
  auto* img = panel->AddComponent<Image>();
  img->color = Color::Hex(0x3EC98B);
  img->shadow = true;
  auto* label = Widget(panel, "Label", {}, {500, 100})->AddComponent<Text>();
  label->SetText("Hello");
  // A quarter of the screen size, so the pixel read below, (135, 180), is the point (540, 1200).
  // That is 240 above the centre: inside the panel's 300, and clear of the label's 50.
  Canvas cv(270, 480);
  auto render = [&] {
    RenderSystem::Get().RenderFrame(cv);
    return cv.PixelAt(135, 180);  // inside the panel, off the text
  };
  Color shown = render();
  EXPECT_NEAR(shown.g, 0xC9 / 255.0f, 0.02f);
  // The panel's image and the label, each counted once.
  EXPECT_EQ(UiSystem::Get().drawnLastFrame(), 2);

  auto* group = panel->AddComponent<CanvasGroup>();
  // The group sits on the panel, yet the label must disappear with it. The count of 0 shows that
  // nothing was drawn, not merely drawn transparent.
  group->alpha = 0;
  EXPECT_EQ(render(), (Color{0, 0, 0, 1}));
  EXPECT_EQ(UiSystem::Get().drawnLastFrame(), 0);
  // Opacity is restored before the panel is deactivated, so the second check tests that alone.
  group->alpha = 1;
  panel->SetActive(false);
  EXPECT_EQ(render(), (Color{0, 0, 0, 1}));
  EXPECT_EQ(UiSystem::Get().drawnLastFrame(), 0);
}

// A whole-screen picture of opaque art hides the world and every widget drawn before it,
// which are then not drawn at all; anything less than whole, opaque and at full opacity does not.
TEST_F(UiTest, AWholeScreenOpaquePictureHidesWhatLiesUnderIt) {
  int underDrawn = 0;
  // Art draws around its own centre, so a full fill starts at minus half the size. This function
  // counts its calls through a reference to a local, which is why it is removed before the test
  // returns.
  ArtRegistry::Register("test_under", [&](Canvas& c, const ArtParams& p) {
    ++underDrawn;
    c.FillRect({-p.size.x / 2, -p.size.y / 2}, p.size, Paint(Color{1, 0, 0, 1}));
  });
  ArtRegistry::Register("test_cover", [](Canvas& c, const ArtParams& p) {
    c.FillRect({-p.size.x / 2, -p.size.y / 2}, p.size, Paint(Color{0, 0, 1, 1}));
  });
  // The registry is told about opacity separately; registering a function does not imply it.
  ArtRegistry::MarkOpaque("test_cover");
  auto* world = rt.scene.CreateObject("Camera");
  world->AddComponent<Camera>();
  auto* ball = rt.scene.CreateObject("Ball")->AddComponent<ShapeRenderer>();
  ball->shape = ShapeRenderer::Shape::Circle;
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* under = FullScreenPanel(canvas, "Under", Color{1, 1, 1, 1})->GetComponent<Image>();
  under->sprite = "test_under";
  GameObject* coverObj = FullScreenPanel(canvas, "Cover", Color{1, 1, 1, 1});
  auto* cover = coverObj->GetComponent<Image>();
  cover->sprite = "test_cover";
  auto* group = coverObj->AddComponent<CanvasGroup>();
  auto* label = Widget(coverObj, "Label", {}, {500, 100})->AddComponent<Text>();
  label->SetText("On top");
  Canvas cv(270, 480);
  auto render = [&] {
    // Cleared on each call, so the count belongs to one frame only.
    underDrawn = 0;
    RenderSystem::Get().RenderFrame(cv);
    return cv.PixelAt(20, 20);
  };
  EXPECT_EQ(render(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(underDrawn, 0);
  // This counter is for the world: the circle in front of the camera is skipped too, not just the
  // widgets below.
  EXPECT_EQ(RenderSystem::Get().drawnLastFrame(), 0);
  EXPECT_EQ(UiSystem::Get().drawnLastFrame(), 2);  // the cover and the text over it

  // Each case breaks one of the conditions and then restores it, so a failure points at that
  // condition.
  struct Case {
    const char* what;
    std::function<void()> change, undo;
  };
  // The changes are small where a loose test might let them pass: an opacity of 0.998, or a height
  // 4 units short of the screen's 1920.
  const Case shows[] = {
      {"half faded", [&] { group->alpha = 0.5f; }, [&] { group->alpha = 1; }},
      {"a hair transparent", [&] { cover->color.a = 0.998f; }, [&] { cover->color.a = 1; }},
      {"not marked opaque", [&] { cover->sprite = "test_under"; }, [&] { cover->sprite = "test_cover"; }},
      {"a pixel short of the screen", [&] { coverObj->GetComponent<RectTransform>()->sizeDelta = {0, -4}; },
       [&] { coverObj->GetComponent<RectTransform>()->sizeDelta = {0, 0}; }},
      {"half filled", [&] { cover->fillMethod = Image::FillMethod::Horizontal, cover->fillAmount = 0.5f; },
       [&] { cover->fillMethod = Image::FillMethod::None, cover->fillAmount = 1; }},
  };
  for (const Case& c : shows) {
    c.change();
    render();
    // At least one, not exactly one: in the case without the mark the cover itself uses the
    // counting art, so the count rises to two.
    EXPECT_GE(underDrawn, 1) << c.what;
    EXPECT_EQ(RenderSystem::Get().drawnLastFrame(), 1) << c.what;
    c.undo();
  }
  render();
  EXPECT_EQ(underDrawn, 0);
  // Replacing the art drops its mark: the new function has not said it is opaque.
  ArtRegistry::Register("test_cover", [](Canvas&, const ArtParams&) {});
  render();
  // The replacement draws nothing at all, so had the old mark survived, the picture below would be
  // missing from the screen.
  EXPECT_EQ(underDrawn, 1);
  ArtRegistry::Remove("test_under");
  ArtRegistry::Remove("test_cover");
}

TEST_F(UiTest, AStillCardIsCopiedAsDrawnAndRedrawnWhenItChanges) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* card = Widget(canvas, "Card", {13, -7}, {600, 400});
  auto* img = card->AddComponent<Image>();
  img->color = Color::Hex(0x3EC98B);
  img->gradient = Image::Gradient::Vertical;
  img->gradientColor = Color::Hex(0x1F7A52);
  img->shadow = img->gloss = true;
  img->outlineWidth = 6;
  Canvas cv(270, 480);
  auto frame = [&] {
    RenderSystem::Get().RenderFrame(cv);
    // Copies the pixels out, because the next frame draws into the same canvas.
    return std::vector<uint32_t>(cv.Pixels(), cv.Pixels() + 270 * 480);
  };
  // The largest gap in any one 8-bit channel of any pixel. An average would hide a few badly wrong
  // pixels among the many untouched ones. Both pictures must be the same size.
  auto largestDifference = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (int s = 0; s < 32; s += 8)
        most = std::max(most, std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF)));
    return most;
  };
  // A hair of transparency draws the card directly, shape by shape.
  img->color.a = 0.998f;
  const auto direct = frame();
  img->color.a = 1;
  const auto first = frame(), again = frame();
  // The second frame has nothing new to show, so it must match the first bit for bit.
  EXPECT_EQ(first, again);
  EXPECT_LE(largestDifference(first, direct), 3);  // rounding of the copy
  // Whatever shows is part of the picture: a new colour, a new size, half a pixel of move.
  img->color = Color::Hex(0xE5383B);
  // A change this large in some channel is far beyond rounding, so the old picture cannot have
  // been used again.
  EXPECT_GT(largestDifference(frame(), first), 100);
  img->color = Color::Hex(0x3EC98B);
  // Back to the first colour, the result must be exactly the first picture, whether it was kept or
  // made anew.
  EXPECT_EQ(frame(), first);
  card->GetComponent<RectTransform>()->sizeDelta = {500, 400};
  EXPECT_GT(largestDifference(frame(), first), 100);
  card->GetComponent<RectTransform>()->sizeDelta = {600, 400};
  card->GetComponent<RectTransform>()->anchoredPosition = {14, -7};  // half a pixel at this size
  img->color.a = 0.998f;
  // Drawn directly at the new place, because the move changes the pixels along the edges and the
  // earlier pictures no longer serve as a reference.
  const auto movedDirect = frame();
  img->color.a = 1;
  EXPECT_LE(largestDifference(frame(), movedDirect), 3);
}

TEST_F(UiTest, RadialFillShowsOnlyTheSweptPart) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* img = Widget(canvas, "Timer", {}, {400, 400})->AddComponent<Image>();
  img->color = Color{1, 1, 1, 1};
  // Half of the 400 unit side, which makes the square a circle. On this half-size canvas its
  // radius is 100 pixels.
  img->cornerRadius = 200;
  img->fillMethod = Image::FillMethod::Radial360;
  img->fillOrigin = 2;  // from the top
  img->fillAmount = 0.25f;
  Canvas cv(540, 960);
  RenderSystem::Get().RenderFrame(cv);
  // Clockwise from the top: the upper-right quarter is lit, the others are not.
  EXPECT_GT(cv.PixelAt(270 + 60, 480 - 60).r, 0.9f);
  EXPECT_LT(cv.PixelAt(270 - 60, 480 - 60).r, 0.1f);
  EXPECT_LT(cv.PixelAt(270 + 60, 480 + 60).r, 0.1f);
}

TEST(UiSkeleton, TimelinesMoveBonesRelativeToTheirRestPose) {
  SkeletonData d;
  d.bones = {{"root", -1, {0, 0}, 0, 0, {1, 1}, "", 0}, {"arm", 0, {0, 10}, 0, 5, {1, 1}, "arm", 0}};
  SkeletonClip& wave = d.animations.emplace_back(SkeletonClip{"wave", 1, {}});
  // Halfway through, the linear keys give the arm 45 degrees and lift the root by 2. The arm's
  // rest offset of 10 is added to that, so its joint is at y 12 and its tip at about (3.54,
  // 15.54).
  wave.Add("arm", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(1, 90.0f, Ease::Linear);
  wave.Add("root", BoneTimeline::Kind::Translate).Key(0, Vec2{0, 0}).Key(1, Vec2{0, 4}, Ease::Linear);
  std::vector<Affine2> pose;
  d.ComputePose(&wave, 0.5f, pose);
  Vec2 tip = pose[1].Apply({5, 0});  // end of the arm, 45 degrees up, lifted by 2
  EXPECT_NEAR(tip.x, 5 * std::cos(kPi / 4), 1e-4f);
  EXPECT_NEAR(tip.y, 12 + 5 * std::sin(kPi / 4), 1e-4f);
  // With no clip the bones take their rest pose. The same vector is passed again, so values left
  // from the earlier pose must be overwritten.
  d.ComputePose(nullptr, 0.5f, pose);
  EXPECT_EQ(pose[1].Apply({5, 0}), (Vec2{5, 10}));
}

// ---- A sample screen, drawn for people to look at ----

void StarArt(Canvas& c, const ArtParams& p) {
  std::vector<Vec2> pts;
  float R = std::min(p.size.x, p.size.y) * 0.5f;
  // Ten corners 36 degrees apart, starting straight up. Even ones lie on the outer radius and odd
  // ones at 0.48 of it, which gives five points.
  for (int i = 0; i < 10; ++i) {
    float a = kPi / 2 + i * kPi / 5;
    float r = i % 2 ? R * 0.48f : R;
    pts.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  std::vector<Vec2> shadow;
  // The same outline moved down by a tenth of the radius and drawn first, so only its lower edge
  // shows.
  for (auto q : pts) shadow.push_back({q.x, q.y - R * 0.1f});
  // The sample screen tints earned stars with red 1 and missing ones with red 0.45, which fall on
  // either side of this limit.
  const bool lit = p.color.r > 0.5f;  // a dark tint asks for an empty slot
  c.FillPolygon(shadow, Paint(lit ? Color::Hex(0xB7791F) : Color::Hex(0x1E2A6B)));
  c.FillPolygon(pts, lit ? Paint::Vertical(R, -R, Color::Hex(0xFFE066), Color::Hex(0xF5A524))
                         : Paint::Vertical(R, -R, Color::Hex(0x3A4FA0), Color::Hex(0x2C3C86)));
  c.StrokePolygon(pts, R * 0.09f, Paint(lit ? Color{0.35f, 0.2f, 0.05f, 1} : Color::Hex(0x1E2A6B)));
}

void LockArt(Canvas& c, const ArtParams& p) {
  float s = std::min(p.size.x, p.size.y);
  // The ring is drawn first so that the body hides its lower part: the body's top edge is at 0.05
  // of the size, leaving only the arch above it.
  c.StrokeCircle({0, s * 0.12f}, s * 0.2f, s * 0.09f, Paint(Color::Hex(0xC9CED9)));
  c.FillRoundRect({-s * 0.3f, -s * 0.4f}, {s * 0.6f, s * 0.45f}, s * 0.08f,
                  Paint::Vertical(0, -s * 0.4f, Color::Hex(0xF2C94C), Color::Hex(0xD69E2E)),
                  {s * 0.04f, Color::Hex(0x5A3E12)});
  c.FillCircle({0, -s * 0.15f}, s * 0.06f, Paint(Color::Hex(0x5A3E12)));
}

// Hands back the timer image so a caller can change its fill. The scene owns the image, so the
// pointer is good only while that object exists.
struct SampleScreen {
  Image* timer = nullptr;
};

// The kind of screen the menus are made of: a dimmed background, a panel with a title, a
// timer ring, three buttons and a grid of level buttons with stars or locks.
SampleScreen BuildSampleScreen(UiTest& t) {
  // The names must be registered before the screen is drawn, since the images refer to their art
  // by name. Both are plain functions that hold no test state.
  ArtRegistry::Register("test_star", StarArt);
  ArtRegistry::Register("test_lock", LockArt);
  SampleScreen s;
  auto* canvas = t.MakeCanvas("Canvas", 0);
  auto* bg = t.FullScreenPanel(canvas, "Background", Color::Hex(0x3B2C85));
  auto* bgi = bg->GetComponent<Image>();
  bgi->gradient = Image::Gradient::Vertical;
  bgi->color = Color::Hex(0x2A3FA8);
  bgi->gradientColor = Color::Hex(0x5B2A86);
  // Square corners let the background reach the very edges of the screen.
  bgi->cornerRadius = 0;

  auto* panel = t.Widget(canvas, "Panel", {0, 20}, {920, 1540});
  auto* pi = panel->AddComponent<Image>();
  pi->color = Color::Hex(0xFFF6E5);
  pi->gradientColor = Color::Hex(0xF3DDB8);
  pi->gradient = Image::Gradient::Vertical;
  pi->cornerRadius = 56;
  pi->outlineWidth = 8;
  pi->outlineColor = Color::Hex(0x3A2462);
  pi->shadow = true;

  // The ribbon's centre is at 980 + 700 = 1680, and at 150 tall it reaches 1755, just over the
  // panel's top edge at 1750.
  auto* ribbon = t.Widget(panel, "Ribbon", {0, 700}, {700, 150});
  auto* ri = ribbon->AddComponent<Image>();
  ri->color = Color::Hex(0xFF7A59);
  ri->gradientColor = Color::Hex(0xE5484D);
  ri->gradient = Image::Gradient::Vertical;
  ri->cornerRadius = 40;
  ri->outlineWidth = 7;
  ri->outlineColor = Color::Hex(0x3A2462);
  ri->shadow = true;
  ri->gloss = true;
  auto* title = t.Widget(ribbon, "Title", {0, 4}, {640, 130})->AddComponent<Text>();
  title->SetText("LEVEL <color=#FFE066>12</color>");
  title->fontSize = 84;
  title->outlineWidth = 6;
  title->bestFit = true;

  auto* ring = t.Widget(panel, "TimerBack", {-260, 460}, {200, 200});
  auto* rb = ring->AddComponent<Image>();
  rb->color = Color::Hex(0xE4D3B4);
  rb->cornerRadius = 100;
  rb->outlineWidth = 6;
  rb->outlineColor = Color::Hex(0x3A2462);
  // A disc of 176 inside one of 200 leaves a rim 12 wide. Its corner radius of 88 is half its
  // side, which keeps it round.
  auto* fill = t.Widget(ring, "Fill", {}, {176, 176});
  s.timer = fill->AddComponent<Image>();
  s.timer->color = Color::Hex(0x4CD6A0);
  s.timer->gradientColor = Color::Hex(0x1FA67A);
  s.timer->gradient = Image::Gradient::Vertical;
  s.timer->cornerRadius = 88;
  s.timer->fillMethod = Image::FillMethod::Radial360;
  s.timer->fillOrigin = 2;
  s.timer->fillAmount = 0.68f;
  auto* secs = t.Widget(ring, "Seconds", {}, {160, 100})->AddComponent<Text>();
  secs->SetText("42");
  secs->fontSize = 64;
  secs->outlineWidth = 5;

  auto* info = t.Widget(panel, "Info", {150, 460}, {560, 200})->AddComponent<Text>();
  info->SetText("Knock down <color=#E5484D>every pin</color>\n<size=36>with 3 balls or fewer</size>");
  info->fontSize = 44;
  info->color = Color::Hex(0x3A2462);

  auto* grid = t.Widget(panel, "Levels", {0, -40}, {820, 560});
  auto* gl = grid->AddComponent<GridLayoutGroup>();
  // Three columns take 3 * 240 + 2 * 40 = 800 of the 820 available, and two rows take 540 of 560,
  // so the block is centred with a small margin.
  gl->cellSize = {240, 250};
  gl->spacing = {40, 40};
  gl->constraintCount = 3;
  gl->childAlignment = Alignment::MiddleCenter;
  for (int i = 0; i < 6; ++i) {
    // The first four cells are open and the last two are locked, so both looks appear on one
    // screen.
    bool locked = i >= 4;
    auto* cell = t.Widget(grid, "Level", {}, {240, 250});
    auto* ci = cell->AddComponent<Image>();
    ci->color = locked ? Color::Hex(0x8E8AA8) : Color::Hex(0x5B8DEF);
    ci->gradientColor = locked ? Color::Hex(0x6D6888) : Color::Hex(0x3D5FD6);
    ci->gradient = Image::Gradient::Vertical;
    ci->cornerRadius = 40;
    ci->outlineWidth = 6;
    ci->outlineColor = Color::Hex(0x2A1F55);
    ci->shadow = true;
    ci->gloss = true;
    cell->AddComponent<Button>()->interactable = !locked;
    if (locked) {
      auto* lock = t.Widget(cell, "Lock", {0, 10}, {150, 150})->AddComponent<Image>();
      lock->sprite = "test_lock";
      continue;
    }
    auto* num = t.Widget(cell, "Number", {0, 30}, {200, 130})->AddComponent<Text>();
    num->SetText(std::to_string(i + 9));
    num->fontSize = 92;
    num->outlineWidth = 6;
    // Gives 3, 2, 1 and 3 stars to the four open cells, so full and partly empty rows both show.
    int stars = 3 - i % 3;
    for (int k = 0; k < 3; ++k) {
      // The stars are 66 apart around the cell's centre, with the middle one 8 lower to make a
      // shallow arc.
      auto* st = t.Widget(cell, "Star", {(k - 1) * 66.0f, k == 1 ? -64.0f : -56.0f}, {64, 64})->AddComponent<Image>();
      st->sprite = "test_star";
      st->color = k < stars ? Color{1, 1, 1, 1} : Color{0.45f, 0.42f, 0.6f, 1};
    }
  }
  // The cells were all created at the same place and the caller renders without running a frame
  // first, so they have to be placed now.
  gl->ApplyLayout();

  struct B { const char* name; const char* label; Vec2 pos; Vec2 size; uint32_t top, bottom; };
  const B buttons[] = {{"Play", "PLAY", {0, -470}, {560, 170}, 0x5EE6A8, 0x22B07D},
                       {"Retry", "RETRY", {-225, -650}, {380, 130}, 0x6CC4FF, 0x2F86E0},
                       {"Menu", "MENU", {225, -650}, {380, 130}, 0xFFB547, 0xF0812A}};
  for (const B& b : buttons) {
    auto* go = t.Widget(panel, b.name, b.pos, b.size);
    auto* im = go->AddComponent<Image>();
    im->color = Color::Hex(b.top);
    im->gradientColor = Color::Hex(b.bottom);
    im->gradient = Image::Gradient::Vertical;
    // Corner and text size both follow the button's height, so the taller Play button keeps the
    // proportions of the other two: 170 * 0.42 is about 71.
    im->cornerRadius = b.size.y * 0.42f;
    im->outlineWidth = 7;
    im->outlineColor = Color::Hex(0x2A1F55);
    im->shadow = true;
    im->gloss = true;
    go->AddComponent<Button>();
    auto* tx = t.Widget(go, "Label", {0, 4}, b.size - Vec2{40, 20})->AddComponent<Text>();
    tx->SetText(b.label);
    tx->fontSize = b.size.y * 0.42f;
    tx->outlineWidth = 6;
  }
  return s;
}

TEST_F(UiTest, SampleScreenRendersCrispAtBothSizes) {
  BuildSampleScreen(*this);
  // The pictures go to the directory named in this variable when it is set, and to the system's
  // temporary directory otherwise.
  const char* dir = std::getenv("SF_SHOT_DIR");
  std::filesystem::path out = dir ? dir : std::filesystem::temp_directory_path().string();
  for (int w : {540, 1080}) {
    // The same layout is drawn at both sizes, 540 by 960 and 1080 by 1920, so everything has to
    // scale with the canvas.
    Canvas cv(w, w * 16 / 9);
    RenderSystem::Get().RenderFrame(cv);
    const float k = w / 1080.0f;
    // Takes a point in layout units, scales it and flips it, because canvas rows count from the
    // top. The checks below can then use one set of positions for both sizes.
    auto at = [&](Vec2 logical) { return cv.PixelAt(int(logical.x * k), int((1920 - logical.y) * k)); };
    // The panel is centred at y 980. Play button face (mint), off its label; background
    // corner; panel body.
    Color play = at({540 - 230, 980 - 470 - 30});
    EXPECT_GT(play.g, 0.6f);
    EXPECT_LT(play.r, 0.4f);
    EXPECT_GT(at({20, 1900}).b, 0.5f);
    // At x 120 this lies between the panel's left edge at 80 and the first level button at 140, so
    // it shows bare panel.
    Color panel = at({540 - 420, 980 + 200});
    EXPECT_GT(panel.r, 0.9f);
    // The title text is there: white pixels inside the ribbon.
    int white = 0;
    // Walks one row of pixels through the middle of the ribbon. The step is one canvas pixel,
    // turned back into layout units for the lookup.
    for (int x = int(300 * k); x < int(780 * k); ++x) {
      Color c = at({x / k, 980 + 700});
      white += c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
    }
    // The limit scales with the picture, 5 pixels at the small size and 10 at the large, since a
    // letter covers fewer pixels when drawn smaller.
    EXPECT_GT(white, 10 * k);
    // Different names keep the second picture from overwriting the first.
    std::string name = w == 540 ? "ui_test_screen.png" : "ui_test_screen_1080.png";
    EXPECT_TRUE(SavePng(cv, (out / name).string()));
  }
}

}  // namespace
