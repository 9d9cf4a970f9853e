/*
 * Works out a new pose for moving level pieces once per physics step. Small helpers send that pose
 * to the object's kinematic body if it has one, else to its transform, and read the position back
 * from the same place. The two movers that tilt by 0.8 degrees bypass them: they turn only the
 * body in `rb` and count steps, not seconds. Where there is an Awake, it has to run first, as it
 * captures the body, angle, bounds or stops the steps use.
 */
#include "game/physics/gadgets/movers.hpp"

#include <cmath>

#include "engine/time/time.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"

namespace game {

using eng::Vec2;

namespace {
// Looked up on each call, so a change of body type counts from the next call. A body of another
// type also gives null, which sends Turn and Place to the transform.
eng::Rigidbody2D* Kinematic(eng::Component& c) {
  auto* rb = c.GetComponent<eng::Rigidbody2D>();
  return rb && rb->bodyType == eng::RigidbodyType2D::Kinematic ? rb : nullptr;
}
void Turn(eng::Component& c, float deg) {
  if (auto* rb = Kinematic(c)) rb->MoveRotation(deg);
  else c.transform()->SetRotation(deg);
}
void Place(eng::Component& c, Vec2 p) {
  if (auto* rb = Kinematic(c)) rb->MovePosition(p);
  else c.transform()->SetPosition({p, c.transform()->position().z});
}
Vec2 Where(eng::Component& c) {
  auto* rb = Kinematic(c);
  return rb ? rb->position() : c.transform()->position().xy();
}
float Step() { return eng::Time::fixedDeltaTime(); }
}  // namespace

const eng::ComponentType& RotateMySelf::Type() {
  static eng::ComponentType& t = eng::Describe<RotateMySelf>("RotateMySelf")
                                     .Field("speed", &RotateMySelf::speed, -3600, 3600)
                                     .Field("rotateTrans", &RotateMySelf::rotateTrans)
                                     .type();
  return t;
}

void RotateMySelf::Awake() {
  // Starting from the authored rotation lets the first step continue from it instead of jumping to
  // 0.
  angle = transform()->rotation();
  if (rotateTrans) rotateTrans->SetActive(speed != 0);
}

void RotateMySelf::FixedUpdate() {
  if (speed == 0) return;
  angle += speed * Step();
  Turn(*this, angle);
}

const eng::ComponentType& RotateAroundObj::Type() {
  static eng::ComponentType& t = eng::Describe<RotateAroundObj>("RotateAroundObj")
                                     .Field("speed", &RotateAroundObj::speed, -3600, 3600)
                                     .Field("targetPos", &RotateAroundObj::targetPos)
                                     .type();
  return t;
}

void RotateAroundObj::FixedUpdate() {
  if (!targetPos || speed == 0) return;
  Vec2 pivot = targetPos->transform().position().xy();
  // Radians are for cos and sin only; the turn at the end adds the same step in degrees. Speed 30
  // with a 0.02 s step is 0.6 degrees.
  float a = speed * Step() * eng::kDeg2Rad, c = std::cos(a), s = std::sin(a);
  Vec2 d = Where(*this) - pivot;
  // Rotating the offset keeps its length: (1, 0) turned by 90 degrees becomes (0, 1), so a
  // positive speed runs counterclockwise.
  Place(*this, pivot + Vec2{d.x * c - d.y * s, d.x * s + d.y * c});
  float rot = Kinematic(*this) ? Kinematic(*this)->rotation() : transform()->rotation();
  Turn(*this, rot + speed * Step());
}

const eng::ComponentType& RotateLimitAngle::Type() {
  static eng::ComponentType& t = eng::Describe<RotateLimitAngle>("RotateLimitAngle")
                                     .Field("angle1", &RotateLimitAngle::angle1, -3600, 3600)
                                     .Field("angle2", &RotateLimitAngle::angle2, -3600, 3600)
                                     .Field("speed", &RotateLimitAngle::speed, 0, 3600)
                                     .type();
  return t;
}

void RotateLimitAngle::Awake() {
  angle = angle1;
  transform()->SetRotation(angle);
  // `dir` keeps the authored order while the bounds are sorted: angle1 40 and angle2 -10 give lo_
  // -10, hi_ 40 and a first swing downwards.
  dir = angle1 < angle2;
  lo_ = std::min(angle1, angle2);
  hi_ = std::max(angle1, angle2);
}

void RotateLimitAngle::FixedUpdate() {
  float step = speed * Step();
  if (dir) {
    // Clamping before the test drops the overshoot: 29.95 plus a step of 0.06 becomes exactly 30,
    // and the next step goes down.
    angle = std::min(angle + step, hi_);
    if (angle >= hi_) dir = false;
  } else {
    angle = std::max(angle - step, lo_);
    if (angle <= lo_) dir = true;
  }
  Turn(*this, angle);
}

const eng::ComponentType& BalancingMovement::Type() {
  static eng::ComponentType& t = eng::Describe<BalancingMovement>("BalancingMovement")
                                     .Field("rb", &BalancingMovement::rb)
                                     .Field("deadFrames", &BalancingMovement::deadFrames, 0, 1000)
                                     .type();
  return t;
}

void BalancingMovement::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
}

void BalancingMovement::FixedUpdate() {
  if (deadFramesCount <= deadFrames) {
    ++deadFramesCount;
    return;
  }
  // The body gets the angle from before this step's advance, so an end angle set below reaches it
  // only after the pause.
  if (rb) rb->MoveRotation(angle);
  angle += wise * 0.8f;
  // Sums of 0.8 never land exactly on 30: compare past the end.
  if (angle >= 30 || angle <= -30) {
    // From 0, 37 steps give 29.6 and the 38th 30.4, cut to 30. The next advance gives 29.2, inside
    // the limits, so `wise` doesn't flip twice.
    angle = std::clamp(angle, -30.0f, 30.0f);
    deadFramesCount = 0;
    wise = -wise;
  }
}

const eng::ComponentType& MoveTrackingPoint::Type() {
  static eng::ComponentType& t = eng::Describe<MoveTrackingPoint>("MoveTrackingPoint")
                                     .Field("poss", &MoveTrackingPoint::poss)
                                     .Field("speed", &MoveTrackingPoint::speed, 0, 1000)
                                     .Field("archorRadius", &MoveTrackingPoint::archorRadius, 0.001, 100)
                                     .Field("loop", &MoveTrackingPoint::loop)
                                     .type();
  return t;
}

void MoveTrackingPoint::Awake() {
  stops_.clear();
  // Positions are copied once, so stops parented to the mover don't travel with it; empty handles
  // are dropped.
  for (auto& h : poss)
    if (h) stops_.push_back(h->transform().position().xy());
  curretPosIndex = 0;
}

void MoveTrackingPoint::FixedUpdate() {
  // One stop or none: nowhere to travel.
  if (stops_.size() < 2) return;
  Vec2 p = stops_[static_cast<size_t>(curretPosIndex)];
  Vec2 at = Where(*this);
  if ((at - p).Length() > archorRadius) {
    Place(*this, gadget::MoveTowards(at, p, speed * Step()));
    return;
  }
  int n = static_cast<int>(stops_.size());
  if (loop) {
    curretPosIndex = (curretPosIndex + 1) % n;
  } else if (dir) {
    // Three stops are visited as 0, 1, 2, 1, 0, 1. The two-stop minimum above keeps n - 2 and 1
    // valid.
    if (++curretPosIndex >= n) {
      curretPosIndex = n - 2;
      dir = false;
    }
  } else if (--curretPosIndex < 0) {
    curretPosIndex = 1;
    dir = true;
  }
}

const eng::ComponentType& SimpleRotation::Type() {
  static eng::ComponentType& t = eng::Describe<SimpleRotation>("SimpleRotation")
                                     .Field("rb", &SimpleRotation::rb)
                                     .Field("wise", &SimpleRotation::wise, -1, 1)
                                     .Field("deadFrames", &SimpleRotation::deadFrames, 0, 1000)
                                     .type();
  return t;
}

void SimpleRotation::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
  // Its direction only: a wise of 0 would never come back.
  wise = wise < 0 ? -1.0f : 1.0f;
  home_ = wise;
}

void SimpleRotation::StartRotation() {
  // A call during a run is ignored, so it can't restart the pause halfway.
  if (canRotate) return;
  canRotate = true;
  deadFramesCount = 0;
}

void SimpleRotation::FixedUpdate() {
  if (!canRotate) return;
  if (deadFramesCount <= deadFrames) {
    ++deadFramesCount;
    return;
  }
  if (rb) rb->MoveRotation(angle);
  angle += wise * 0.8f;
  // Sums of 0.8 miss 140 and 0 by a hair: compare past them.
  if (wise == home_ && angle * home_ >= 140) {
    angle = 140 * home_;
    deadFramesCount = 0;
    wise = -wise;
  } else if (wise != home_ && angle * home_ <= 0) {
    angle = 0;
    canRotate = false;
    wise = home_;
  }
}

}  // namespace game
