/*
 * Eases, steps and builds value animations. The Tweens factories wrap a setter in a Tween and give
 * it to the Runtime's TweenManager, whose Step feeds each tween game or real time. The tween turns
 * its elapsed time into 0..1, eases it with Evaluate and passes the result to the setter. A tween
 * tied to an object ends without its completion once a step finds that object gone. Setters and
 * callbacks can start further tweens during a step, so those wait in a second list until the pass
 * is over.
 */
#include "engine/time/tween.hpp"

#include <algorithm>
#include <optional>

#include "engine/core/object.hpp"
#include "engine/core/runtime.hpp"

namespace eng {

// t is clamped, but the result may leave 0..1: InBack at 0.5 gives about -0.09, so setters must
// cope with overshoot.
float Evaluate(Ease e, float t) {
  t = Clamp01(t);
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    // Four parabolas, shifted so that neighbours meet at 1. At t = 0.5 the second applies: 0.5 -
    // 0.5455 = -0.0455, and 7.5625 * 0.00207 + 0.75 gives 0.766.
    case Ease::OutBounce: {
      constexpr float n1 = 7.5625f, d1 = 2.75f;
      if (t < 1 / d1) return n1 * t * t;
      if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
      if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
    case Ease::OutElastic: {
      // The ends are returned exactly; the formula alone gives about 1.0005 at t = 1 and would
      // leave the value past its goal.
      if (t == 0 || t == 1) return t;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    }
  }
  return t;
}

// hasTarget_ can read target_ because target_ is declared first. It keeps "never had an object"
// apart from "the object is gone", as target_ tests false in both cases.
Tween::Tween(Handle<Object> target, float duration, Apply apply)
    : target_(std::move(target)), hasTarget_(static_cast<bool>(target_)), duration_(std::max(0.0f, duration)),
      apply_(std::move(apply)) {}

// finished_ is set before the completion runs, so a Kill made from inside it stops at the guard. A
// tween still in its delay jumps to the end without calling onStart_.
void Tween::Kill(bool complete) {
  if (killed_ || finished_) return;
  if (complete) {
    if (apply_ && (!hasTarget_ || target_)) apply_(Evaluate(ease_, 1), loopIndex_);
    finished_ = true;
    if (onComplete_) onComplete_();
  }
  killed_ = true;
}

bool Tween::Step(float dt) {
  if (killed_ || finished_) return false;
  if (hasTarget_ && !target_) { killed_ = true; return false; }
  if (delay_ > 0) {
    delay_ -= dt;
    if (delay_ > 0) return true;
    // Time beyond the delay is played at once: a delay of 0.05 with steps of 0.02 runs out on the
    // third, which starts with 0.01.
    dt = -delay_;
    delay_ = 0;
  }
  if (!started_) {
    started_ = true;
    if (onStart_) onStart_();
  }
  elapsed_ += dt;
  // One pass per round, so a long step still ends each round it crosses: with endless loops,
  // duration 0.5 and 1.25 elapsed, two rounds apply their end value and the third applies raw 0.5.
  for (;;) {
    float raw = duration_ <= 0 ? 1.0f : std::min(1.0f, elapsed_ / duration_);
    bool backwards = loopType_ == LoopType::Yoyo && (loopIndex_ % 2 == 1);
    float t = backwards ? 1 - raw : raw;
    if (apply_) apply_(Evaluate(ease_, t), loopIndex_);
    // The setter may have destroyed the target, so look again before going on to the completion.
    if (hasTarget_ && !target_) { killed_ = true; return false; }
    if (raw < 1.0f) return true;
    ++loopIndex_;
    // A negative loop count never ends; 0 counts as 1.
    if (loops_ >= 0 && loopIndex_ >= std::max(1, loops_)) {
      finished_ = true;
      if (onComplete_) onComplete_();
      return false;
    }
    elapsed_ = duration_ > 0 ? elapsed_ - duration_ : 0;
    // An endless tween of zero length gets one round per Step, as looping on here would never
    // return.
    if (duration_ <= 0) return true;
  }
}

// Growing tweens_ during a pass could move the element Step holds by reference. A tween added then
// first runs on the next pass.
TweenPtr TweenManager::Add(TweenPtr t) {
  (stepping_ ? pending_ : tweens_).push_back(t);
  return t;
}

void TweenManager::Step(float gameDt, float realDt) {
  stepping_ = true;
  for (size_t i = 0; i < tweens_.size(); ++i) {
    auto& t = tweens_[i];
    // Ended entries are only emptied here, which keeps the indexes steady; the erase after the
    // loop removes them.
    if (!t->Step(t->realTime() ? realDt : gameDt)) t.reset();
  }
  stepping_ = false;
  tweens_.erase(std::remove(tweens_.begin(), tweens_.end(), nullptr), tweens_.end());
  for (auto& p : pending_) tweens_.push_back(std::move(p));
  pending_.clear();
}

// Only marks tweens as over; the next Step drops them. Entries can be null when a callback calls
// this in the middle of a pass.
void TweenManager::KillTarget(const Object* target, bool complete) {
  auto kill = [&](std::vector<TweenPtr>& v) {
    for (auto& t : v)
      if (t && t->target().get() == target) t->Kill(complete);
  };
  kill(tweens_);
  kill(pending_);
}

void TweenManager::KillAll() {
  tweens_.clear();
  pending_.clear();
}

namespace Tweens {

namespace {
// The setters below hold a raw Transform pointer. The handle made here guards it: Tween checks its
// target before calling the setter.
TweenPtr Make(Object* target, float d, Tween::Apply a) {
  return Runtime::Get().tweens.Add(std::make_shared<Tween>(Handle<Object>(target), d, std::move(a)));
}
}  // namespace

// Start values are read when the tween begins moving, like a tween library does after its delay.
TweenPtr Move(Transform& t, Vec3 to, float d) {
  // Shared, so that copies of the setter use one start value. It is read once, and later loops
  // begin from the same place.
  auto from = std::make_shared<std::optional<Vec3>>();
  Transform* tr = &t;
  return Make(t.gameObject(), d, [tr, to, from](float e, int) {
    if (!*from) *from = tr->position();
    tr->SetPosition(Vec3::Lerp(**from, to, e));
  });
}
TweenPtr MoveLocal(Transform& t, Vec3 to, float d) {
  auto from = std::make_shared<std::optional<Vec3>>();
  Transform* tr = &t;
  return Make(t.gameObject(), d, [tr, to, from](float e, int) {
    if (!*from) *from = tr->localPosition();
    tr->SetLocalPosition(Vec3::Lerp(**from, to, e));
  });
}
TweenPtr Scale(Transform& t, Vec3 to, float d) {
  auto from = std::make_shared<std::optional<Vec3>>();
  Transform* tr = &t;
  return Make(t.gameObject(), d, [tr, to, from](float e, int) {
    if (!*from) *from = tr->localScale();
    tr->SetLocalScale(Vec3::Lerp(**from, to, e));
  });
}
// The angle is blended as a plain number, so going from 350 to 10 turns back through 180.
TweenPtr RotateLocal(Transform& t, float to, float d) {
  auto from = std::make_shared<std::optional<float>>();
  Transform* tr = &t;
  return Make(t.gameObject(), d, [tr, to, from](float e, int) {
    if (!*from) *from = tr->localRotation();
    tr->SetLocalRotation(Lerp(**from, to, e));
  });
}

// Each segment gets an equal share of t, whatever its length. With 4 points, t = 0.5 gives f =
// 1.5: segment 1, halfway. Clamping makes an overshooting ease rest at the path's ends.
Vec3 SamplePath(const std::vector<Vec3>& p, float t, PathType type) {
  if (p.empty()) return {};
  if (p.size() == 1) return p[0];
  t = Clamp01(t);
  size_t segs = p.size() - 1;
  float f = t * static_cast<float>(segs);
  // At t = 1 f equals segs, so the cap picks the last segment with u = 1 and i + 1 stays in range.
  size_t i = std::min(segs - 1, static_cast<size_t>(f));
  float u = f - static_cast<float>(i);
  if (type == PathType::Linear) return Vec3::Lerp(p[i], p[i + 1], u);
  // The curve needs a neighbour on both sides; at the ends of the path the end point stands in for
  // it.
  const Vec3& p0 = p[i == 0 ? 0 : i - 1];
  const Vec3& p1 = p[i];
  const Vec3& p2 = p[i + 1];
  const Vec3& p3 = p[std::min(p.size() - 1, i + 2)];
  float u2 = u * u, u3 = u2 * u;
  return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) * 0.5f;
}

TweenPtr PathLocal(Transform& t, std::vector<Vec3> pts, float d, PathType type) {
  Transform* tr = &t;
  auto shared = std::make_shared<std::vector<Vec3>>(std::move(pts));
  auto started = std::make_shared<bool>(false);
  return Make(t.gameObject(), d, [tr, shared, started, type](float e, int) {
    // The object's own position becomes the first point, once, when movement begins. Three
    // waypoints thus make three segments, and loops do not add more.
    if (!*started) { shared->insert(shared->begin(), tr->localPosition()); *started = true; }
    tr->SetLocalPosition(SamplePath(*shared, e, type));
  });
}
TweenPtr Path(Transform& t, std::vector<Vec3> pts, float d, PathType type) {
  Transform* tr = &t;
  auto shared = std::make_shared<std::vector<Vec3>>(std::move(pts));
  auto started = std::make_shared<bool>(false);
  return Make(t.gameObject(), d, [tr, shared, started, type](float e, int) {
    if (!*started) { shared->insert(shared->begin(), tr->position()); *started = true; }
    tr->SetPosition(SamplePath(*shared, e, type));
  });
}
TweenPtr Float(Object* target, float from, float to, float d, std::function<void(float)> set) {
  return Make(target, d, [from, to, set = std::move(set)](float e, int) { set(Lerp(from, to, e)); });
}
TweenPtr ColorTo(Object* target, Color from, Color to, float d, std::function<void(Color)> set) {
  return Make(target, d, [from, to, set = std::move(set)](float e, int) { set(Color::Lerp(from, to, e)); });
}
// With no setter, Step only counts the time. If the target goes first, done is not called.
TweenPtr Delay(Object* target, float d, std::function<void()> done) {
  auto t = Make(target, d, nullptr);
  t->SetEase(Ease::Linear).OnComplete(std::move(done));
  return t;
}
void Kill(Object* target, bool complete) { Runtime::Get().tweens.KillTarget(target, complete); }

}  // namespace Tweens
}  // namespace eng
