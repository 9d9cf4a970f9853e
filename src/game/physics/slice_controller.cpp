/*
 * Reads the press, drag and release of one finger and turns them into a cut. Update arms the swipe
 * after a short hold or a long enough move, draws the line while the finger is down, and on
 * release either cuts the nearest rope segment for a tap or casts one ray from press to release.
 * Ropes hit are sliced and balloons burst at once, while BladeFlight merely moves the pointer
 * along the path afterwards. OnSlice then counts the cut and tells the listeners.
 */
#include "game/physics/slice_controller.hpp"

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/animator.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/world_pointer.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/layers.hpp"
#include "game/physics/rope.hpp"

namespace game {

using eng::Input;
using eng::Vec2;
using eng::Vec3;

const eng::ComponentType& SliceController::Type() {
  static eng::ComponentType& t = eng::Describe<SliceController>("SliceController")
                                     .Field("pointer", &SliceController::pointer)
                                     .Field("lr", &SliceController::lr)
                                     .Field("ani", &SliceController::ani)
                                     .Field("useInstance", &SliceController::useInstance)
                                     .Field("canSlice", &SliceController::canSlice)
                                     .Field("timer", &SliceController::timer)
                                     .type();
  return t;
}

void SliceController::Awake() {
  eng::WorldPointer::Get();
  if (useInstance) Instance = this;
  // A mask of 0 counts as unset, so a value given beforehand is kept.
  if (mask == 0) mask = kSliceMask;
}

void SliceController::OnDestroy() {
  // Another controller may have taken Instance since, and that one must stay registered.
  if (Instance == this) Instance = nullptr;
}

Vec3 SliceController::ToWorld(Vec2 screen) {
  auto* cam = eng::Camera::main();
  // Without a main camera the screen coordinates are passed on unchanged, with z at 0.
  return cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 10}) : Vec3{screen.x, screen.y, 0};
}

void SliceController::Active() { gameObject()->SetActive(true); }

void SliceController::Deactive() {
  if (pointer) pointer->SetActive(false);
  canSlice = true;
  // Forgetting the press keeps a release seen after the next Active from cutting from an old
  // starting point.
  pressed_ = false;
  gameObject()->SetActive(false);
}

void SliceController::Update() {
  if (!canSlice) return;
  if (ignoringTouch_) {
    // The second test ends the ignoring even when the frame of the release itself was not seen
    // here.
    if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) ignoringTouch_ = false;
    return;
  }
  bool shown = pointer && pointer->activeSelf();
  if (Input::GetMouseButtonDown(0)) {
    // A press on a button, or on a gadget the finger works, is not a swipe.
    auto* ui = eng::Runtime::Get().FindSub<eng::UiSystem>();
    auto* world = eng::WorldPointer::Find();
    ignoringTouch_ = (ui && ui->PressBeganOnWidget()) || (world && world->PressBeganOnObject());
    if (ignoringTouch_) return;
    // The blade of the last cut is only a look: a new swipe takes the pointer over at once.
    if (flight_.running()) {
      StopCoroutine(flight_);
      if (pointer) pointer->SetActive(false);
      shown = false;
    }
    // A flick's press and first moves can arrive in one frame: the swipe starts at the press.
    Vec3 p = ToWorld(Input::pressPosition());
    if (pointer) pointer->transform().SetPosition(p);
    from = p;
    // The timer doubles as the swipe's state: above 0 it counts down the hold, at 0 or below the
    // next held frame shows the trail, and 100000 marks the trail as shown.
    timer = 0.15f;
    pressed_ = true;
  }
  if (Input::GetMouseButton(0)) {
    if (timer > 0) {
      timer -= eng::Time::deltaTime();
    } else {
      if (auto* s = SoundManager::Instance) s->PlayRandomSFX(s->readySliceSFXs, 1);
      if (pointer) pointer->SetActive(true);
      shown = pointer && pointer->activeSelf();
      if (lr) {
        lr->SetPositionCount(2);
        lr->SetPosition(0, pointer ? pointer->transform().position() : from);
      }
      timer = 100000;
    }
    Vec3 p = ToWorld(Input::mousePosition());
    // The limit of 10 tells a waiting swipe from one already shown, which must not be armed again.
    // A move from (0, 0) to (0.3, 0.4) is exactly 0.5 and does not arm it yet.
    if (timer < 10 && (p.xy() - from.xy()).Length() > kArmDistance) timer = 0;
    if (pointer) pointer->transform().SetRight((p - from).xy());
    if (shown && lr && lr->positionCount() >= 2) lr->SetPosition(1, p);
  }
  if (!Input::GetMouseButtonUp(0) || !pressed_) return;
  pressed_ = false;
  to = ToWorld(Input::mousePosition());
  // Tested before the swipe because a still finger held past 0.15 seconds has its trail showing
  // too, and that must be hidden and treated as a tap.
  if (tapToCut && (to - from).xy().Length() <= kArmDistance) {
    if (pointer) pointer->SetActive(false);
    if (lr) lr->SetPositionCount(0);
    if (TapCut(to.xy())) OnSlice();
    return;
  }
  // A flick released before its trail could show still cuts along press to release.
  if (!shown && (to - from).xy().Length() > kArmDistance && pointer) {
    pointer->transform().SetPosition(from);
    pointer->SetActive(true);
    shown = true;
  }
  if (shown) {
    if (auto* s = SoundManager::Instance) s->PlayRandomSFX(s->sliceSFXs, 1);
    if (lr) lr->SetPositionCount(0);
    flight_ = StartCoroutine(BladeFlight());
    Vec2 d = (to - from).xy();
    float len = d.Length();
    // A release exactly on the press point has no direction to cast along, so it counts as no
    // hits. The limit of 10 is the size of hits.
    int n = len > 0 ? eng::PhysicsWorld::Get().Raycast(from.xy(), d, len, mask, hits, 10) : 0;
    for (int i = 0; i < n; ++i) {
      eng::Collider2D* c = hits[i].collider;
      if (!c) continue;
      if (c->gameObject()->CompareTag("Balloon")) {
        for (auto& comp : c->gameObject()->components())
          if (auto* b = dynamic_cast<ISliceBurstable*>(comp.get())) b->Explode();
        continue;
      }
      // The ray may cross several segments of one rope and call Slice for each; a segment that an
      // earlier call switched off ends its walks at once.
      if (auto* rope = c->gameObject()->GetComponentInParent<Rope>()) rope->Slice(c->attachedRigidbody());
    }
    // However many colliders the ray met, the listeners hear of one cut per swipe.
    if (n > 0) OnSlice();
  }
}

bool SliceController::TapCut(Vec2 at) {
  eng::Collider2D* found[16];
  const int n = eng::PhysicsWorld::Get().OverlapCircle(at, kTapReach, LayerBit(layer::Rope), found, 16);
  Rope* rope = nullptr;
  eng::Rigidbody2D* segment = nullptr;
  float best = 0;
  for (int i = 0; i < n; ++i) {
    eng::Rigidbody2D* rb = found[i] ? found[i]->attachedRigidbody() : nullptr;
    Rope* owner = rb ? found[i]->gameObject()->GetComponentInParent<Rope>() : nullptr;
    if (!owner) continue;
    const float d = (rb->position() - at).Length();
    // Distance is measured to the body's position, not to the edge of its collider. On a tie the
    // segment found first stays: with 0.3, 0.2 and 0.2 the second wins.
    if (segment && d >= best) continue;
    rope = owner;
    segment = rb;
    best = d;
  }
  if (!rope) return false;
  if (auto* s = SoundManager::Instance) s->PlayRandomSFX(s->sliceSFXs, 1);
  rope->Slice(segment);
  return true;
}

eng::Routine SliceController::BladeFlight() {
  if (ani) ani->SetTrigger("Slice");
  while (pointer) {
    Vec3 p = pointer->transform().position();
    Vec2 d = to.xy() - p.xy();
    float dist = d.Length();
    if (dist <= 0.1f) break;
    // The blade covers at most 0.8 units a frame and never overshoots: 5 units take six full steps
    // and a last one of 0.2.
    float step = std::min(0.8f, dist);
    Vec2 np = p.xy() + d * (step / dist);
    pointer->transform().SetPosition({np, p.z});
    co_await eng::Wait::NextFrame();
  }
  if (pointer) pointer->SetActive(false);
}

// Entries in callback stay for later cuts, while act2 and act are used up by one. A callback must
// not add to or remove from the list while it is being walked.
void SliceController::OnSlice() {
  ++cuts_;
  for (auto& cb : callback)
    if (cb) cb();
  if (act2) {
    // The handler is moved out and the member cleared before the call, so a handler that registers
    // a new one does not have it wiped afterwards.
    auto f = std::move(act2);
    act2 = nullptr;
    f(true);
  }
  if (act) {
    auto f = std::move(act);
    act = nullptr;
    f();
  }
}

}  // namespace game
