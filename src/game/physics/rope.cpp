/*
 * Builds, hangs and cuts ropes made of hinged segments, and runs the hooks and the puff that go
 * with them. Rope gathers its segments in Awake; a cut then walks the list from the struck segment
 * towards each end, collects what must go and switches it off. RopeHanger makes a new rope for a
 * ball that enters its trigger, while Hook joins its own hinge to what touches it. The order of
 * segmentRBs matters throughout, since the walks use neighbouring indices as neighbouring links.
 */
#include "game/physics/rope.hpp"

#include <algorithm>

#include "engine/audio/clip_library.hpp"

namespace game {

using eng::GameObject;
using eng::HingeJoint2D;
using eng::Rigidbody2D;

const eng::ComponentType& Rope::Type() {
  static eng::ComponentType& t = eng::Describe<Rope>("Rope")
                                     .Field("SegmentsMode", &Rope::SegmentsMode, 0, 1)
                                     .Field("OverflowMode", &Rope::OverflowMode, 0, 2)
                                     .Field("useBendLimit", &Rope::useBendLimit)
                                     .Field("bendLimit", &Rope::bendLimit, 0, 180)
                                     .Field("weight", &Rope::weight, 0, 10000)
                                     .Field("overideMass", &Rope::overideMass)
                                     .Field("FirstSegmentConnectionAnchor", &Rope::FirstSegmentConnectionAnchor)
                                     .Field("LastSegmentConnectionAnchor", &Rope::LastSegmentConnectionAnchor)
                                     .Field("overlapFactor", &Rope::overlapFactor, -1, 1)
                                     .Field("nodes", &Rope::nodes)
                                     .Field("WithPhysics", &Rope::WithPhysics)
                                     .Field("HangFirstSegment", &Rope::HangFirstSegment)
                                     .Field("HangLastSegment", &Rope::HangLastSegment)
                                     .Field("belowHook", &Rope::belowHook)
                                     .Field("topHook", &Rope::topHook)
                                     .type();
  return t;
}

void Rope::Awake() {
  // The lists are emptied first so that a second Awake cannot enter the same segment twice.
  joints.clear();
  segmentRBs.clear();
  bcs.clear();
  for (auto* j : gameObject()->GetComponentsInChildren<HingeJoint2D>(true)) joints.emplace_back(j);
  for (auto* r : gameObject()->GetComponentsInChildren<Rigidbody2D>(true)) segmentRBs.emplace_back(r);
  for (auto* b : gameObject()->GetComponentsInChildren<eng::BoxCollider2D>(true)) bcs.emplace_back(b);
  if (segmentRBs.empty()) return;
  if (HangLastSegment && belowHook) {
    auto hinges = segmentRBs.back()->gameObject()->GetComponents<HingeJoint2D>();
    // The last segment needs two hinges for this: hinge 0 stays as it was built and hinge 1 takes
    // the hanging body. With a single hinge nothing is joined here.
    if (hinges.size() >= 2) hinges[1]->SetConnectedBody(belowHook.get());
  }
  if (HangFirstSegment && topHook) {
    auto hinges = segmentRBs.front()->gameObject()->GetComponents<HingeJoint2D>();
    if (!hinges.empty()) hinges[0]->SetConnectedBody(topHook.get());
  }
}

// Where a segment has several hinges the last one counts, so on the bottom segment WalkRope sees
// the body that Awake joined to hinge 1. The result is null for a segment without hinges.
HingeJoint2D* Rope::LastHinge(GameObject* seg) {
  auto hinges = seg->GetComponents<HingeJoint2D>();
  return hinges.empty() ? nullptr : hinges.back();
}

// Adds segments to removal from start in the direction of step, until the list runs out or a
// segment is gone or inactive. A start outside the list adds nothing, which is what happens above
// a cut at index 0. A hinge with no connected body cancels the walk: the list is emptied and just
// the anchor is switched off.
Rope::Walk Rope::WalkRope(int start, int step, GameObject* anchor, std::vector<GameObject*>& removal) {
  int n = static_cast<int>(segmentRBs.size());
  for (int i = start; i >= 0 && i < n; i += step) {
    Rigidbody2D* rb = segmentRBs[static_cast<size_t>(i)].get();
    if (!rb) return Walk::Ended;
    GameObject* seg = rb->gameObject();
    if (!seg->activeSelf()) return Walk::Ended;
    removal.push_back(seg);
    HingeJoint2D* link = LastHinge(seg);
    Rigidbody2D* far = link ? link->connectedBodyPtr() : nullptr;
    if (link && !far) {
      // Fixed to the world here: only the anchor segment goes.
      removal.clear();
      if (anchor) {
        anchor->SetActive(false);
        if (auto* h = anchor->GetComponent<HingeJoint2D>()) h->SetEnabled(false);
      }
      return Walk::Cancelled;
    }
    if (far && far->gameObject()->CompareTag("Ball")) {
      for (auto& b : bcs)
        if (b) b->gameObject()->SetLayer(0);
      // The end segment in the walking direction may also carry a distance joint, which is
      // separate from the hinges and has to be released on its own for the ball to come free.
      Rigidbody2D* end = step > 0 ? segmentRBs.back().get() : segmentRBs.front().get();
      if (end)
        if (auto* dj = end->gameObject()->GetComponent<eng::DistanceJoint2D>()) dj->SetEnabled(false);
    }
  }
  return Walk::Ended;
}

void Rope::Remove(std::vector<GameObject*>& removal) {
  for (size_t k = 0; k < removal.size(); ++k) {
    // The entries are raw pointers and segments are switched off, not destroyed, so the list stays
    // usable for the second pass of a cut.
    GameObject* seg = removal[k];
    if (!seg->activeSelf()) continue;  // removed by an earlier pass of the same cut
    eng::Vec3 pos = seg->transform().position();
    seg->SetActive(false);
    if (auto* h = seg->GetComponent<HingeJoint2D>()) h->SetEnabled(false);
    // Every third index gets a puff: ten active segments give four, at 0, 3, 6 and 9.
    if (k % 3 == 0) PlayEffect(EffectType::Rope, pos);
  }
}

// Cuts at the given body, and does nothing if it is null or not part of this rope. With ten
// segments and a cut at index 4, the first walk covers 4 to 9 and the second 3 down to 0. The
// struck segment belongs to the first walk, so the second starts one above it.
void Rope::Slice(Rigidbody2D* part) {
  auto it = std::find_if(segmentRBs.begin(), segmentRBs.end(), [part](auto& h) { return h.get() == part; });
  if (it == segmentRBs.end() || !part) return;
  int index = static_cast<int>(it - segmentRBs.begin());
  // The swipe's ray no longer sees this rope: a rope is cut only once.
  for (auto& r : segmentRBs)
    if (r) r->gameObject()->SetLayer(0);
  wasCut_ = true;
  GameObject* anchor = part->gameObject();
  std::vector<GameObject*> removal;
  WalkRope(index, +1, anchor, removal);
  Remove(removal);
  WalkRope(index - 1, -1, anchor, removal);
  Remove(removal);
}

// Takes the rope away from the top down without a struck segment. It needs a live first segment,
// which also serves as the anchor, and otherwise leaves the cut flag alone.
void Rope::Slice() {
  if (segmentRBs.empty() || !segmentRBs.front()) return;
  std::vector<GameObject*> removal;
  WalkRope(0, +1, segmentRBs.front()->gameObject(), removal);
  Remove(removal);
  wasCut_ = true;
}

// ---------------- RopeHanger ----------------

const eng::ComponentType& RopeHanger::Type() {
  static eng::ComponentType& t =
      eng::Describe<RopeHanger>("RopeHanger").Field("ropeTemplate", &RopeHanger::ropeTemplate).type();
  return t;
}

void RopeHanger::Awake() {
  if (!clip) clip = eng::ClipLibrary::Get("whoosh");
}

void RopeHanger::OnTriggerEnter2D(eng::Collider2D* other) {
  if (!other || !other->gameObject()->CompareTag("Ball")) return;
  if (auto* s = SoundManager::Instance) s->PlaySFX(clip, 1);
  Rigidbody2D* body = other->attachedRigidbody();
  if (!body || !ropeTemplate) return;
  // A body already in the list has been given its rope, so coming back through the trigger plays
  // the sound and nothing more.
  for (auto& h : list)
    if (h.get() == body) return;
  list.emplace_back(body);
  GameObject* rope = eng::CurrentScene().Instantiate(*ropeTemplate, gameObject());
  rope->SetActive(false);
  // Rope::Awake is where belowHook gets joined to the last hinge, so the ball has to be attached
  // before that runs.
  if (auto* r = rope->GetComponent<Rope>()) r->Attach(body);
  // The rope's up axis points from the hanger to the ball: a ball at (3, 4) under a hanger at (3,
  // 6) gives (0, -2).
  eng::Vec2 up = body->transform()->localPosition().xy() - transform()->localPosition().xy();
  rope->transform().SetUp(up);
  PlayEffect(EffectType::Impact, {body->position(), 0});
  rope->SetActive(true);
}

// ---------------- Hook ----------------

const eng::ComponentType& Hook::Type() {
  static eng::ComponentType& t = eng::Describe<Hook>("Hook").Field("check", &Hook::check).type();
  return t;
}

void Hook::Awake() {
  hingeJoint2D.clear();
  for (auto* h : gameObject()->GetComponents<HingeJoint2D>()) hingeJoint2D.emplace_back(h);
}

void Hook::OnTriggerEnter2D(eng::Collider2D* other) {
  if (check || !other) return;
  bool block = other->gameObject()->CompareTag("Block");
  if (!block && !other->gameObject()->CompareTag("Stick")) return;
  if (!hingeJoint2D.empty() && hingeJoint2D[0]) {
    hingeJoint2D[0]->SetConnectedBody(other->attachedRigidbody());
    // A hook authored without a catch holds nothing until it takes one.
    hingeJoint2D[0]->SetEnabled(true);
  }
  // A stick leaves check false, so a later catch can still take over the hinge; a block closes the
  // hook to both.
  if (block) check = true;
}

// ---------------- RotateHook ----------------

const eng::ComponentType& RotateHook::Type() {
  static eng::ComponentType& t = eng::Describe<RotateHook>("RotateHook").Field("cos", &RotateHook::cos).type();
  return t;
}

void RotateHook::Awake() { hingeJoint2D = GetComponent<HingeJoint2D>(); }

void RotateHook::Update() {
  if (!hingeJoint2D) return;
  // Here cos is a plain factor, not the function: with a joint speed of 90, a cos of -1 gives -90
  // and turns the wheel against its hinge.
  rotateSpeed = cos * hingeJoint2D->jointSpeed();
  transform()->Rotate(rotateSpeed);
}

// ---------------- RopeCutEffect ----------------

const eng::ComponentType& RopeCutEffect::Type() {
  static eng::ComponentType& t = eng::Describe<RopeCutEffect>("RopeCutEffect").type();
  return t;
}

void RopeCutEffect::Active(eng::Vec3 pos) {
  transform()->SetLocalPosition(pos);
  gameObject()->SetActive(true);
  // A puff reused before its second is over still has a timer pending; without cancelling it, the
  // old timer would hide the new puff early.
  CancelInvoke();
  Invoke([this] { Deactive(); }, 1.0f);
}

bool RopeCutEffect::IsActive() const { return gameObject()->activeSelf(); }

}  // namespace game
