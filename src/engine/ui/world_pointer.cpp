#include "engine/ui/world_pointer.hpp"

#include "engine/input/input.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_system.hpp"

namespace eng {

WorldPointer& WorldPointer::Get() { return Runtime::Get().Sub<WorldPointer>(); }
WorldPointer* WorldPointer::Find() { return Runtime::Exists() ? Runtime::Get().FindSub<WorldPointer>() : nullptr; }

WorldPointer::WorldPointer() {
  // Joins the list after the widgets, so it sees which press they took.
  UiSystem::Get();
}

namespace {
Vec2 FingerWorld() {
  Vec2 s = Input::mousePosition();
  Camera* cam = Camera::main();
  return cam ? cam->ScreenToWorldPoint({s.x, s.y, 10}).xy() : s;
}

// The nearest handler on the object or up its parents: a press anywhere on a gadget's
// parts (the spin pad's blade, the crate's planks) is the gadget's.
Component* HandlerOn(GameObject* go) {
  if (!go || !go->activeInHierarchy()) return nullptr;
  for (GameObject* g = go; g; g = g->parent())
    for (auto& c : g->components())
      if (c->enabled() && dynamic_cast<IWorldPointerHandler*>(c.get())) return c.get();
  return nullptr;
}
}  // namespace

Component* WorldPointer::HandlerAt(Vec2 world) const {
  if (!Runtime::Get().FindSub<PhysicsWorld>()) return nullptr;
  // Several colliders may lie under the finger (a pad over a wind area): the first with a
  // handler wins, smallest area first so a small gadget inside a big trigger is reachable.
  Collider2D* found[16];
  int n = PhysicsWorld::Get().OverlapCircle(world, 0.0f, kAllLayers, found, 16);
  Component* best = nullptr;
  float bestArea = 0;
  for (int i = 0; i < n; ++i) {
    Collider2D* c = found[i];
    if (!c->OverlapPoint(world)) continue;
    Component* h = HandlerOn(c->gameObject());
    if (!h) continue;
    float area = c->BoundsArea();
    if (!best || area < bestArea) {
      best = h;
      bestArea = area;
    }
  }
  return best;
}

void WorldPointer::FrameBegin() {
  const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0), held = Input::GetMouseButton(0);
  if (!down && !up && !held) return;
  Vec2 w = FingerWorld();
  auto release = [&] {
    if (auto* h = dynamic_cast<IWorldPointerHandler*>(target_.get())) h->OnWorldPointerUp(w);
    target_.reset();
  };
  if (down && up && held) release();  // lifted and pressed again within one frame
  if (down) {
    release();
    auto* ui = UiSystem::Find();
    bool onWidget = ui && ui->PressBeganOnWidget();
    Component* h = onWidget ? nullptr : HandlerAt(w);
    pressBeganOnObject_ = h != nullptr;
    target_ = Handle<Component>(h);
    if (auto* wh = dynamic_cast<IWorldPointerHandler*>(h)) wh->OnWorldPointerDown(w);
  }
  if (held && target_) {
    // A handler switched off mid-drag lets go.
    if (!target_->isActiveAndEnabled()) {
      release();
    } else if (auto* wh = dynamic_cast<IWorldPointerHandler*>(target_.get())) {
      wh->OnWorldPointerDrag(w);
    }
  }
  if (up && !held) release();
}

void WorldPointer::BeforeSceneClear() {
  target_.reset();
  pressBeganOnObject_ = false;
}

}  // namespace eng
