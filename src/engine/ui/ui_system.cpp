/*
 * Keeps the list of enabled canvases, paints their widget trees over the world and turns mouse
 * presses into handler calls. Painting and hit testing walk the same trees in opposite orders, so
 * the widget painted last is the first to be hit. CoversView may run ahead of Draw and count the
 * graphics hidden behind an opaque one; Draw uses that count once. Objects remembered between
 * calls are held as handles, because callbacks and scene changes can destroy them.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/render/raster/font.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/pointer_events.hpp"

namespace eng {

UiSystem& UiSystem::Get() { return Runtime::Get().Sub<UiSystem>(); }
UiSystem* UiSystem::Find() { return Runtime::Exists() ? Runtime::Get().FindSub<UiSystem>() : nullptr; }

UiSystem::UiSystem() {
  // Constructed before it joins the subsystem list: Input (and the render system) go first,
  // so widgets see this frame's pointer in FrameBegin.
  Runtime::Get().Sub<Input>();
  RenderSystem::Get().AddOverlay(this);
}

UiSystem::~UiSystem() = default;

Font& UiSystem::font() {
  // The font is created at the first request, so a system that shows no text need not load one.
  if (!font_) font_ = std::make_unique<Font>();
  return *font_;
}

void UiSystem::AddCanvas(UiCanvas* c) {
  // A canvas already listed keeps its place; handles to destroyed canvases are swept out when a
  // new one joins.
  for (auto& h : canvases_)
    if (h.get() == c) return;
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Handle<UiCanvas>& h) { return !h; }),
                  canvases_.end());
  canvases_.emplace_back(c);
}

void UiSystem::RemoveCanvas(UiCanvas* c) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [c](const Handle<UiCanvas>& h) { return !h || h.get() == c; }),
                  canvases_.end());
}

std::vector<UiCanvas*> UiSystem::SortedCanvases() const {
  std::vector<UiCanvas*> out;
  for (auto& h : canvases_) {
    UiCanvas* c = h.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    const GameObject* p = c->gameObject()->parent();
    // A nested canvas is reached through its parent's tree, so its own sortingOrder is not
    // compared here.
    if (p && p->GetComponentInParent<UiCanvas>()) continue;  // drawn inside its parent canvas
    out.push_back(c);
  }
  // The stable sort keeps equal orders in the order they were enabled, so of two canvases at 0 the
  // later one is on top.
  std::stable_sort(out.begin(), out.end(), [](const UiCanvas* a, const UiCanvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

namespace {

WidgetFrame ParentFrameOf(const GameObject& go) { return go.parent() ? FrameOf(*go.parent()) : WidgetFrame::Screen(); }
GroupState ParentGroupOf(const GameObject& go) { return go.parent() ? GroupState::Of(*go.parent()) : GroupState{}; }

// First object from `go` up that has an active component implementing T.
template <typename T>
GameObject* Bubble(GameObject* go) {
  for (; go; go = go->parent())
    for (auto& c : go->components())
      if (c->isActiveAndEnabled() && ComponentAs<T>(c.get())) return go;
  return nullptr;
}

// Calls fn on each active component of go implementing T; survives callbacks that add,
// remove or destroy components.
template <typename T, typename Fn>
void Deliver(GameObject* go, Fn&& fn) {
  // A null object is accepted, so callers can pass on the result of Bubble unchecked.
  if (!go) return;
  // The targets are collected first because a callback may change the component list being walked.
  std::vector<Handle<Component>> targets;
  for (auto& c : go->components())
    if (ComponentAs<T>(c.get())) targets.emplace_back(c.get());
  for (auto& h : targets) {
    Component* c = h.get();
    // Checked again before each call: an earlier callback may have destroyed or disabled this one.
    if (!c || !c->isActiveAndEnabled()) continue;
    fn(*ComponentAs<T>(c));
  }
}

}  // namespace

GameObject* UiSystem::HitTree(const GameObject& go, const WidgetFrame& parent, GroupState gs, Vec2 p) const {
  if (!go.activeSelf()) return nullptr;
  const WidgetFrame f = ChildFrame(go, parent);
  gs = gs.Apply(go);
  const auto& kids = go.children();
  // Children are tried last to first and before this object, the reverse of painting. They come
  // before the blocksRaycasts test because a child group with ignoreParentGroups can turn raycasts
  // back on below a group that switched them off.
  for (size_t i = kids.size(); i-- > 0;)
    if (GameObject* hit = HitTree(*kids[i], f, gs, p)) return hit;
  if (!gs.blocksRaycasts) return nullptr;
  bool inside = false, local = false;
  Vec2 lp;
  for (auto& c : go.components()) {
    auto* g = ComponentAs<const Graphic>(c.get());
    if (!g || !g->raycastTarget || !g->enabled()) continue;
    // The point is converted once per object, and not at all where no graphic takes raycasts.
    if (!local) { lp = f.ToLocal(p); local = true; }
    if (g->HitLocal(lp, f.rect)) { inside = true; break; }
  }
  return inside ? const_cast<GameObject*>(&go) : nullptr;
}

GameObject* UiSystem::HitTest(Vec2 screen) const {
  auto list = SortedCanvases();
  for (size_t i = list.size(); i-- > 0;) {
    const GameObject& root = *list[i]->gameObject();
    if (GameObject* hit = HitTree(root, ParentFrameOf(root), ParentGroupOf(root), screen)) return hit;
  }
  return nullptr;
}

bool UiSystem::PointerOverWidget() const { return HitTest(Input::mousePosition()) != nullptr; }

void UiSystem::PointerDown(Vec2 p) {
  GameObject* hit = HitTest(p);
  // Set for any widget that was hit, even one without handlers, and before the callbacks run, so
  // they already see the new value.
  pressBeganOnWidget_ = hit != nullptr;
  pressTarget_.reset();
  clickTarget_.reset();
  if (!hit) return;
  Handle<GameObject> hitH(hit);
  GameObject* down = Bubble<IPointerDownHandler>(hit);
  GameObject* click = Bubble<IPointerClickHandler>(hit);
  // Without a down handler the click object takes the press, so PointerUp still has an object to
  // start from. Both handles are stored before delivery, since OnPointerDown may destroy either
  // object.
  pressTarget_ = Handle<GameObject>(down ? down : click);
  clickTarget_ = Handle<GameObject>(click);
  Deliver<IPointerDownHandler>(down, [p](IPointerDownHandler& h) { h.OnPointerDown(p); });
}

void UiSystem::PointerUp(Vec2 p) {
  // The press is copied and cleared before any callback, so a handler that runs during the release
  // finds no press pending.
  Handle<GameObject> target = pressTarget_, click = clickTarget_;
  pressTarget_.reset();
  clickTarget_.reset();
  if (GameObject* t = target.get()) Deliver<IPointerUpHandler>(Bubble<IPointerUpHandler>(t), [p](IPointerUpHandler& h) { h.OnPointerUp(p); });
  // Read after the up handlers have run: if they destroyed or deactivated the object, no click
  // follows.
  GameObject* c = click.get();
  if (!c || !c->activeInHierarchy()) return;
  // Fires only when the release is still over the object that took the press.
  GameObject* hit = HitTest(p);
  // Compares handler objects, not the widgets hit: pressing a button's label and releasing on its
  // background still clicks, as both bubble up to the same button.
  if (hit && Bubble<IPointerClickHandler>(hit) == c)
    Deliver<IPointerClickHandler>(c, [p](IPointerClickHandler& h) { h.OnPointerClick(p); });
}

void UiSystem::FrameBegin() {
  const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
  if (!down && !up) return;
  const Vec2 pos = Input::mousePosition();
  // With the button still held, the release belongs to the earlier press and must go first. When
  // it is no longer held, down and up are a quick tap, and the two lines at the end deliver them
  // in that order.
  if (down && up && Input::GetMouseButton(0)) {
    // Released, then pressed again within one frame.
    PointerUp(pos);
    PointerDown(pos);
    return;
  }
  if (down) PointerDown(pos);
  if (up) PointerUp(pos);
}

void UiSystem::BeforeSceneClear() {
  // Forgets the press, so a release after the clear is not delivered to an object of the old
  // scene.
  pressTarget_.reset();
  clickTarget_.reset();
  pressBeganOnWidget_ = false;
}

std::optional<Vec2> UiSystem::LocateWidget(const std::string& path) const {
  if (!Runtime::Exists()) return std::nullopt;
  GameObject* go = CurrentScene().Find(path);
  if (!go || !go->activeInHierarchy()) return std::nullopt;
  const UiCanvas* canvas = go->GetComponentInParent<UiCanvas>();
  if (!canvas || !canvas->isActiveAndEnabled()) return std::nullopt;
  // Groups multiply: 0.04 inside 0.04 gives 0.0016, which counts as invisible. WalkGraphics uses
  // the same limit.
  if (GroupState::Of(*go).alpha <= 0.002f) return std::nullopt;
  return FrameOf(*go).Center();
}

namespace {

// Calls visit(graphic, frame, group alpha) for every enabled graphic of the tree in drawing
// order, as far as it can show.
template <typename Visit>
void WalkGraphics(GameObject& go, const WidgetFrame& parent, GroupState gs, Visit& visit) {
  if (!go.activeSelf()) return;
  const WidgetFrame f = ChildFrame(go, parent);
  gs = gs.Apply(go);
  if (gs.alpha <= 0.002f) return;  // faded out: nothing below shows
  // Index loops read the size afresh each time, so a visit that changes these lists leaves no
  // invalid iterator behind. An object's own graphics come before its children, which puts the
  // children on top.
  for (size_t i = 0; i < go.components().size(); ++i) {
    auto* g = ComponentAs<Graphic>(go.components()[i].get());
    if (g && g->enabled()) visit(*g, f, gs.alpha);
  }
  for (size_t i = 0; i < go.children().size(); ++i) WalkGraphics(*go.children()[i], f, gs, visit);
}

// Whether the rect, upright on the canvas, takes in all of `view`.
bool TakesInView(const Affine2& toCanvas, const Rect& rect, const Rect& view) {
  // A turned or skewed rect is refused because its bounds reach past its corners, and would seem
  // to cover parts of the view it leaves open.
  if (std::fabs(toCanvas.b) > 1e-6f || std::fabs(toCanvas.c) > 1e-6f) return false;
  const Rect r = WidgetFrame{toCanvas, rect}.Bounds();
  // Absorbs float rounding where an edge lies exactly on the view's edge.
  constexpr float kSlack = 1e-3f;
  return r.x <= view.x + kSlack && r.y <= view.y + kSlack && r.xMax() >= view.xMax() - kSlack &&
         r.yMax() >= view.yMax() - kSlack;
}

Affine2 OverlayToCanvas(const Affine2& canvasXf, float k) {
  // The canvas transform puts the logical screen's top-left at the origin, y down.
  return canvasXf * Affine2{k, 0, 0, -k, 0, static_cast<float>(Screen::height()) * k};
}

}  // namespace

void UiSystem::Draw(Canvas& canvas, const Affine2& screenToCanvas, float ppl) {
  drawn_ = 0;
  font().NewFrame();
  const Affine2 savedXf = canvas.Transform();
  const float savedOpacity = canvas.Opacity();
  UiDrawContext ctx{canvas, screenToCanvas, ppl, 1, Runtime::Exists() ? static_cast<float>(Time::unscaledTime()) : 0};
  // What CoversView found hidden this frame is painted over pixel for pixel: skipped.
  const size_t hidden = coverKnown_ ? hidden_ : 0;
  coverKnown_ = false;
  size_t seq = 0;
  auto draw = [&](Graphic& g, const WidgetFrame& f, float alpha) {
    // seq numbers each graphic visited, drawn or not, and must run in step with CoversView. If the
    // cover is number 3, then 0 to 2 are skipped and 3 is painted.
    if (seq++ < hidden) return;
    ctx.alpha = alpha;
    g.DrawWidget(ctx, f);
    ++drawn_;
  };
  for (UiCanvas* c : SortedCanvases()) {
    GameObject& root = *c->gameObject();
    WalkGraphics(root, ParentFrameOf(root), ParentGroupOf(root), draw);
  }
  // Widgets set their own transform and opacity, as Text does, so the caller's values are put
  // back.
  canvas.SetTransform(savedXf);
  canvas.SetOpacity(savedOpacity);
}

bool UiSystem::CoversView(const Canvas& canvas, float k, const ViewportRect& vp) {
  const Rect view{static_cast<float>(vp.x), static_cast<float>(vp.y), static_cast<float>(vp.w), static_cast<float>(vp.h)};
  const Affine2 s2c = OverlayToCanvas(canvas.Transform(), k);
  size_t seq = 0;
  std::optional<size_t> cover;  // the last graphic that hides the whole view
  auto find = [&](Graphic& g, const WidgetFrame& f, float alpha) {
    // Later covers overwrite earlier ones, leaving the topmost, which hides the most.
    if (g.PaintsRectOpaque(alpha) && TakesInView(s2c * f.toScreen, f.rect, view)) cover = seq;
    ++seq;
  };
  for (UiCanvas* c : SortedCanvases()) {
    GameObject& root = *c->gameObject();
    WalkGraphics(root, ParentFrameOf(root), ParentGroupOf(root), find);
  }
  // Zero means nothing to skip, whether no graphic covers the view or the very first one does; the
  // return value tells the two apart.
  hidden_ = cover.value_or(0);
  coverKnown_ = true;
  return cover.has_value();
}

void UiSystem::DrawOverlay(Canvas& canvas, float k) { Draw(canvas, OverlayToCanvas(canvas.Transform(), k), k); }

void InstallUiScriptHooks() {
  // The hook captures nothing and looks up the running engine at each call, so it can be installed
  // before one exists.
  InputScript::locateWidget = [](const std::string& path) -> std::optional<Vec2> {
    if (!Runtime::Exists()) return std::nullopt;
    return UiSystem::Get().LocateWidget(path);
  };
}

}  // namespace eng
