/*
 * Runs the pieces a player touches or a ball rides on: draggable and spinning pads, platforms on
 * paths, a conveyor and a fan, plus the hint hand that teaches the pads. Pointer callbacks on the
 * pads record the press and switch the zone display; Update then moves the body while the press
 * lasts. Platforms and the fan work per physics step instead, from paths or sizes prepared
 * beforehand. A pad's first press also retires its hint, and a hint with a key stores that so it
 * stays hidden when created again.
 */
#include "game/physics/gadgets/pads.hpp"

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/animator.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::Vec2;
using eng::Vec3;

namespace {
// Both handles are optional. The pads use it in opposite senses: the draggable pad shows its zone
// while pressed, the spin pad hides it while pressed.
void Show(eng::Handle<eng::Animator>& ani, eng::Handle<eng::GameObject>& zone, bool show) {
  if (ani) ani->SetTrigger(show ? "show" : "hide");
  if (zone) zone->SetActive(show);
}
}  // namespace

// ---------------- hint hand and finger ----------------

const eng::ComponentType& GadgetHandHint::Type() {
  static eng::ComponentType& t = eng::Describe<GadgetHandHint>("GadgetHandHint")
                                     .Field("key", &GadgetHandHint::key)
                                     .Field("tap", &GadgetHandHint::tap)
                                     .Field("slide", &GadgetHandHint::slide)
                                     .type();
  return t;
}

void GadgetHandHint::Awake() {
  // A hint without a key has nothing stored to look up, so it appears each time it is created.
  if (!key.empty() && Prefs().GetInt(key, 0) != 0) gameObject()->SetActive(false);
}

void GadgetHandHint::Update() {
  // Press, slide, lift, over and over: a cosmetic loop on frame time.
  t_ = std::fmod(t_ + eng::Time::deltaTime(), 1.6f);
  // Eases from 0 to 1 over the first 1.2 s (0.5 at 0.6 s), then holds at the far end until the
  // loop restarts. A zero slide leaves the hand tapping on the spot.
  const float along = slide.Length() > 0 ? 0.5f - 0.5f * std::cos(std::min(t_, 1.2f) / 1.2f * 3.14159265f) : 0;
  // Goes 0 to 1 in 0.15 s, stays 1 until 1.35 s and falls back to 0 at 1.6 s; at 1.475 s it is
  // 0.5.
  const float press = t_ < 0.15f ? t_ / 0.15f : (t_ > 1.35f ? (1.6f - t_) / 0.25f : 1);
  // The hand sits on the target only at full press; lifted, it stands off by (0.18, -0.32).
  transform()->SetLocalPosition({tap + slide * along + eng::Vec2{0.18f, -0.32f} * (1 - press), 0});
}

void GadgetHandHint::Used() {
  if (!key.empty()) Prefs().SetInt(key, 1);
  gameObject()->SetActive(false);
}

void GadgetHandHint::Used(eng::GameObject* hint) {
  // Pads call this on every press, so a missing or already hidden hint returns early and the key
  // isn't written again.
  if (!hint || !hint->activeSelf()) return;
  if (auto* h = hint->GetComponent<GadgetHandHint>()) h->Used();
  else hint->SetActive(false);
}

eng::Camera* TouchHandler::cam = nullptr;

const eng::ComponentType& TouchHandler::Type() {
  static eng::ComponentType& t = eng::Describe<TouchHandler>("TouchHandler").type();
  return t;
}

void TouchHandler::Awake() { cam = eng::Camera::main(); }

void TouchHandler::OnDestroy() {
  if (cam == eng::Camera::main()) cam = nullptr;
}

Vec3 TouchHandler::GetMousePosition() {
  Vec2 s = eng::Input::mousePosition();
  eng::Camera* c = cam ? cam : eng::Camera::main();
  Vec2 w = c ? c->ScreenToWorldPoint({s.x, s.y, 10}).xy() : s;
  // The point is lowered by 3.9, so a pointer at world y 5 returns 1.1. With no camera at all, the
  // input is the raw screen position.
  return {w.x, w.y - 3.9f, 0};
}

// ---------------- draggable pad ----------------

const eng::ComponentType& MoveablePad::Type() {
  static eng::ComponentType& t = eng::Describe<MoveablePad>("MoveablePad")
                                     .Field("rb", &MoveablePad::rb)
                                     .Field("pointA", &MoveablePad::pointA)
                                     .Field("pointB", &MoveablePad::pointB)
                                     .Field("zoneAni", &MoveablePad::zoneAni)
                                     .Field("zoneTransform", &MoveablePad::zoneTransform)
                                     .Field("pad", &MoveablePad::pad)
                                     .Field("shadow", &MoveablePad::shadow)
                                     .Field("handTut", &MoveablePad::handTut)
                                     .type();
  return t;
}

void MoveablePad::Awake() {
  eng::WorldPointer::Get();
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
  // A missing end falls back to the pad's own position. With both missing the rail has length 0,
  // and RailPoint returns that one spot.
  a = pointA ? pointA->transform().position() : transform()->position();
  b = pointB ? pointB->transform().position() : transform()->position();
  center = (a + b) * 0.5f;
  radius = (b - a).xy().Length() * 0.5f;
  // This limit also protects RailPoint's division by b.x - a.x: the branch that uses it runs only
  // when the ends are at least 0.03 apart in x. The height test for `useY` does the same for b.y -
  // a.y.
  vertical = std::fabs(a.x - b.x) < 0.03f;
  // Following the finger's height needs a rail that climbs; a flat one follows its x.
  useY = std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) > 1e-3f;
  if (shadow) shadow->transform().SetLocalPosition(shadow->transform().localPosition() - Vec3{0, 0.25f, 0});
}

void MoveablePad::Start() {
  if (zoneTransform) zoneTransform->SetActive(false);
}

void MoveablePad::OnWorldPointerDown(Vec2 world) {
  if (!rb) return;
  Show(zoneAni, zoneTransform, true);
  // Keeps the gap between finger and body, so the pad doesn't jump to centre itself under the
  // finger.
  offsetTouch = Vec3{world - rb->position(), 0};
  finger_ = world;
  isPressing = true;
  GadgetHandHint::Used(handTut.get());
}

void MoveablePad::OnWorldPointerUp(Vec2) {
  Show(zoneAni, zoneTransform, false);
  isPressing = false;
}

// Takes one coordinate from the finger, works out the other from the rail's slope, then limits the
// result to the rail's ends. For a rail from (0, 0) to (4, 2) and no grab offset, a finger at (3,
// 5) gives (3, 1.5).
Vec2 MoveablePad::RailPoint(Vec2 world) const {
  Vec2 p = world - offsetTouch.xy();
  float x, y;
  if (vertical) {
    x = a.x;
    y = p.y;
  } else if (useY) {
    y = p.y;
    x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
  } else {
    x = p.x;
    y = a.y + (p.x - a.x) * (b.y - a.y) / (b.x - a.x);
  }
  Vec2 off = Vec2{x, y} - center.xy();
  float len = off.Length();
  // The rail is a segment around `center`, so shortening the offset to `radius` lands on an end:
  // on the rail (0, 0) to (4, 2), x 6 gives offset (4, 2), halved to (2, 1), which is the end (4,
  // 2).
  if (len > radius && len > 0) off = off * (radius / len);
  return center.xy() + off;
}

void MoveablePad::Update() {
  if (!isPressing || !rb) return;
  if (vertical) offsetTouch.x = 0;
  Vec2 target = RailPoint(finger_);
  offset = Vec3{target - center.xy(), 0};
  // Aims halfway between the body's present position and the target, so a gap of 1 asks for a move
  // of 0.5 and the pad eases in.
  rb->MovePosition(Vec2::Lerp(rb->position(), target, 0.5f));
}

void MoveablePad::Push() {
  // One bump at a time: a second one would take a raised position as its base and leave the pad
  // displaced.
  if (!isPushing) StartCoroutine(Bump());
}

eng::Routine MoveablePad::Bump() {
  isPushing = true;
  defaultPos = Vec3{rb ? rb->position() : transform()->position().xy(), 0};
  Vec2 up = transform()->up();
  for (int k = 1; k <= 4; ++k) {
    // Sines of 45, 90, 135 and 180 degrees over 10 give lifts of about 0.07, 0.1, 0.07 and 0, so
    // the fourth frame puts the pad back on its base.
    if (rb) rb->MovePosition(defaultPos.xy() + up * (std::sin(static_cast<float>(k) * 45 * eng::kDeg2Rad) / 10));
    co_await eng::Wait::NextFrame();
  }
  isPushing = false;
}

// ---------------- spin pad ----------------

const eng::ComponentType& SpinPad::Type() {
  static eng::ComponentType& t = eng::Describe<SpinPad>("SpinPad")
                                     .Field("rb", &SpinPad::rb)
                                     .Field("zoneAni", &SpinPad::zoneAni)
                                     .Field("zone", &SpinPad::zone)
                                     .Field("handTut", &SpinPad::handTut)
                                     .type();
  return t;
}

void SpinPad::Awake() {
  eng::WorldPointer::Get();
  if (!rb) rb = gameObject()->GetComponentInChildren<eng::Rigidbody2D>();
  // Taking over the body's rotation keeps the first press from snapping it to 0.
  a = rb ? rb->rotation() : 0;
}

void SpinPad::OnWorldPointerDown(Vec2) {
  Show(zoneAni, zone, false);
  isPressing = true;
  GadgetHandHint::Used(handTut.get());
}

void SpinPad::OnWorldPointerUp(Vec2) {
  Show(zoneAni, zone, true);
  isPressing = false;
}

void SpinPad::Update() {
  if (!isPressing || !rb) return;
  // Counts frames, not seconds: 30 frames of holding turn the pad by 60 degrees. The angle is kept
  // on release, so the next press continues from it.
  a += 2;
  rb->MoveRotation(a);
}

// ---------------- waypoint platform ----------------

const eng::ComponentType& MoveablePlatform::Type() {
  static eng::ComponentType& t = eng::Describe<MoveablePlatform>("MoveablePlatform")
                                     .Field("rb", &MoveablePlatform::rb)
                                     .Field("wayPointHolder", &MoveablePlatform::wayPointHolder)
                                     .Field("speed", &MoveablePlatform::speed, 0.001, 5)
                                     .type();
  return t;
}

void MoveablePlatform::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
  Active();
}

// Rebuilds the route from where the platform is now, followed by the holder's children in order.
// Calling it again restarts the trip from the current position.
void MoveablePlatform::Active() {
  wayPoints.clear();
  wayPoints.push_back(rb ? Vec3{rb->position(), 0} : transform()->position());
  if (wayPointHolder)
    for (auto& ch : wayPointHolder->children()) wayPoints.push_back(ch->transform().position());
  // One point is nowhere to go: the platform stays.
  canMove = wayPoints.size() >= 2 && rb;
  // Point 0 is the platform's own position, so it heads for point 1 first.
  count = canMove ? 1 : 0;
  dir = 1;
}

void MoveablePlatform::FixedUpdate() {
  if (!canMove || !rb) return;
  Vec2 target = wayPoints[static_cast<size_t>(count)].xy();
  Vec2 at = rb->position();
  if ((at - target).Length() > 0.05f) {
    // `speed` is passed without the time step, so it is world units per physics step, not per
    // second.
    rb->MovePosition(gadget::MoveTowards(at, target, speed));
    return;
  }
  count += dir;
  int n = static_cast<int>(wayPoints.size());
  // Turns back at either end without repeating the end point: with three points the targets run 1,
  // 2, 1, 0, 1. Needs the two points that `canMove` ensures.
  if (count >= n) {
    dir = -1;
    count = n - 2;
  } else if (count < 0) {
    dir = 1;
    count = 1;
  }
}

// ---------------- touch-started path platform ----------------

const eng::ComponentType& TouchMove::Type() {
  static eng::ComponentType& t = eng::Describe<TouchMove>("TouchMove")
                                     .Field("rb", &TouchMove::rb)
                                     .Field("wayPointHolder", &TouchMove::wayPointHolder)
                                     .Field("speed", &TouchMove::speed, 0.01, 100)
                                     .Field("carriedObject", &TouchMove::carriedObject)
                                     .Field("con", &TouchMove::con, 0, 1000)
                                     .type();
  return t;
}

void TouchMove::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
}

void TouchMove::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (isTouchBall || !col.gameObject) return;
  eng::Rigidbody2D* other = col.rigidbody;
  // The tag may sit on the collider's object or on the object that holds its body, so a ball built
  // from several colliders counts as well.
  if (!(col.gameObject->CompareTag("Ball") || (other && other->gameObject()->CompareTag("Ball")))) return;
  Active();
  // Has to follow Active(), which clears `canMove`. A path of length 0 leaves the platform
  // standing.
  canMove = path_.length() > 0;
  isTouchBall = true;
}

void TouchMove::Active() {
  Vec2 start = rb ? rb->position() : transform()->position().xy();
  // Stored as platform minus cargo and subtracted again in FixedUpdate: a platform at (2, 0) with
  // cargo at (2, 1) gives (0, -1), so path point (5, 0) puts the cargo at (5, 1).
  if (carriedObject) carriedObjOffset = start - carriedObject->transform().position().xy();
  std::vector<Vec2> pts{start};
  if (wayPointHolder)
    for (auto& ch : wayPointHolder->children()) pts.push_back(ch->transform().position().xy());
  path_ = eng::PathLoop(pts, 10);
  time = path_.length() / speed;
  init = true;
  travelled_ = 0;
  canMove = false;
  // Speed 2 and con 10 give a delay of 10. When it runs out the platform halts, and as
  // `isTouchBall` stays set, another ball contact doesn't start it again.
  float stopAfter = speed * con * 0.5f;
  Invoke([this] {
    canMove = false;
    if (rb) rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
  }, stopAfter);
}

void TouchMove::Stop() {
  // Cleared as well as disabling, so enabling the component again doesn't by itself resume the
  // trip.
  canMove = false;
  SetEnabled(false);
}

void TouchMove::FixedUpdate() {
  if (!canMove || !rb) return;
  travelled_ += speed * eng::Time::fixedDeltaTime();
  rb->MovePosition(path_.AtDistance(travelled_));
  if (carriedObject) {
    // Uses the path point given to the body rather than the body's own position, so platform and
    // cargo get matching targets in the same step.
    Vec2 c = path_.AtDistance(travelled_) - carriedObjOffset;
    carriedObject->transform().SetPosition({c, carriedObject->transform().position().z});
  }
}


// ---------------- conveyor ----------------

const eng::ComponentType& Conveyor::Type() {
  static eng::ComponentType& t = eng::Describe<Conveyor>("Conveyor")
                                     .Field("gears", &Conveyor::gears)
                                     .Field("beltVel", &Conveyor::beltVel)
                                     .Field("arrowSR", &Conveyor::arrowSR)
                                     .Field("arrow", &Conveyor::arrow)
                                     .type();
  return t;
}

void Conveyor::Awake() {
  dir = beltVel.x > 0 ? 1 : -1;
  // Gear turn in degrees per frame, against the belt's sign: beltVel.x -250 gives 5, and an arrow
  // step of about -0.017. Both are worked out once, so a later change of `beltVel` alters only the
  // push.
  a = beltVel.x / -500 * 10;
  arrowVel = {std::fabs(beltVel.x) / 500 * static_cast<float>(dir) / 30, 0, 0};
  if (arrowSR) arrowSR->flipX = !(beltVel.x > 0);
}

void Conveyor::Update() {
  for (auto& g : gears)
    if (g) g->transform().SetLocalRotation(g->transform().localRotation() + a);
  if (!arrow) return;
  Vec3 p = arrow->transform().localPosition() + arrowVel;
  // Multiplying by `dir` lets one test serve both ways: on a leftward belt, x -0.41 passes as 0.41
  // and the arrow restarts at 0.4.
  if (p.x * static_cast<float>(dir) >= 0.4f) p = {-0.4f * static_cast<float>(dir), p.y, p.z};
  arrow->transform().SetLocalPosition(p);
}

void Conveyor::OnCollisionStay2D(const eng::Collision2D& col) {
  // Despite its name `beltVel` is applied as a force, so a heavier body gains speed more slowly.
  // Bodies of other types aren't pushed.
  if (col.rigidbody && col.rigidbody->bodyType == eng::RigidbodyType2D::Dynamic)
    col.rigidbody->AddForce(beltVel.xy());
}

// ---------------- fan ----------------

const eng::ComponentType& Fan::Type() {
  static eng::ComponentType& t = eng::Describe<Fan>("Fan")
                                     .Field("effector", &Fan::effector)
                                     .Field("force", &Fan::force, -100000, 100000)
                                     .Field("mask", &Fan::mask, -2147483648.0, 2147483647.0)
                                     .Field("bc", &Fan::bc)
                                     .Field("distance", &Fan::distance, 0.1, 100)
                                     .Field("maxDistance", &Fan::maxDistance, 0.1, 100)
                                     .Field("wind", &Fan::wind)
                                     .type();
  return t;
}

void Fan::Awake() {
  if (!effector) effector = GetComponent<eng::AreaEffector2D>();
  if (!bc) bc = GetComponent<eng::BoxCollider2D>();
  if (effector) effector->forceMagnitude = force;
  dir = Vec3{transform()->right(), 0};
  SetReach(distance);
}

void Fan::SetReach(float d) {
  // Called on every physics step, so changes under 0.001 are dropped to avoid resizing the
  // collider for nothing.
  if (std::fabs(d - reach_) < 1e-3f) return;
  reach_ = d;
  if (bc) {
    bc->size = {d, bc->size.y};
    // The box grows from its middle, so moving it by half its length keeps the near edge at the
    // fan: reach 6 covers 0 to 6.
    bc->SetOffset({d / 2, 0});
  }
  if (wind) {
    wind->size = {d, wind->size.y};
    wind->transform()->SetLocalPosition({d / 2, 0, wind->transform()->localPosition().z});
  }
}

void Fan::FixedUpdate() {
  // From the fan's place in the world, past every trigger: wind goes through coins and portals.
  dir = Vec3{transform()->right(), 0};
  // Hits that are skipped below, such as the fan's own colliders and dynamic bodies, also take up
  // these eight places.
  eng::RaycastHit2D hits[8];
  int n = eng::PhysicsWorld::Get().Raycast(transform()->position().xy(), dir.xy(), maxDistance,
                                           static_cast<uint32_t>(mask), hits, 8, false);
  // Stands when nothing on the ray blocks the wind.
  float d = maxDistance;
  for (int i = 0; i < n; ++i) {
    // Its own housing does not stop its wind, nor does what the wind blows: a ball on the
    // ray would otherwise cut off the wind that should carry it.
    bool own = false;
    // Climbs from the collider's object through its parents, so colliders on the fan's children
    // count as its own.
    for (const eng::GameObject* g = hits[i].collider->gameObject(); g && !own; g = g->parent()) own = g == gameObject();
    eng::Rigidbody2D* body = hits[i].collider->attachedRigidbody();
    if (own || (body && body->bodyType == eng::RigidbodyType2D::Dynamic)) continue;
    // The first blocking hit ends the search, which relies on the hits being ordered nearest
    // first. The minimum keeps the box from shrinking to zero size when an obstacle touches the
    // fan.
    d = std::max(hits[i].distance, 0.05f);
    break;
  }
  SetReach(d);
}

}  // namespace game
