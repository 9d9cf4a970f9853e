#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace eng {

class Transform;

enum class Ease {
  Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack, OutBounce, OutElastic
};
float Evaluate(Ease e, float t);

enum class LoopType { Restart, Yoyo, Incremental };
enum class PathType { Linear, CatmullRom };

// One value animation. Build it with the factory functions of Tweens, then chain settings.
class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Apply = std::function<void(float eased, int loopIndex)>;
  Tween(Handle<Object> target, float duration, Apply apply);

  Tween& SetEase(Ease e) { ease_ = e; return *this; }
  Tween& SetDelay(float d) { delay_ = d; return *this; }
  Tween& SetLoops(int loops, LoopType t = LoopType::Restart) { loops_ = loops; loopType_ = t; return *this; }
  Tween& SetRealTime(bool real = true) { realTime_ = real; return *this; }
  Tween& OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
  Tween& OnStart(std::function<void()> fn) { onStart_ = std::move(fn); return *this; }
  Tween& SetId(int id) { id_ = id; return *this; }
  // Stops it where it is; with complete, jumps to the end and calls the completion.
  void Kill(bool complete = false);
  bool active() const { return !killed_ && !finished_; }
  bool realTime() const { return realTime_; }
  const Handle<Object>& target() const { return target_; }
  int id() const { return id_; }
  float elapsed() const { return elapsed_; }

  // Advances by dt; returns false once it is over.
  bool Step(float dt);

 private:
  Handle<Object> target_;
  bool hasTarget_;
  float duration_;
  Apply apply_;
  Ease ease_ = Ease::OutQuad;
  float delay_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  bool realTime_ = false;
  std::function<void()> onComplete_, onStart_;
  float elapsed_ = 0;
  int loopIndex_ = 0;
  bool started_ = false, killed_ = false, finished_ = false;
  int id_ = 0;
};

using TweenPtr = std::shared_ptr<Tween>;

class TweenManager {
 public:
  TweenPtr Add(TweenPtr t);
  void Step(float gameDt, float realDt);
  void KillTarget(const Object* target, bool complete = false);
  void KillAll();
  size_t count() const { return tweens_.size(); }

 private:
  std::vector<TweenPtr> tweens_;
  std::vector<TweenPtr> pending_;
  bool stepping_ = false;
};

namespace Tweens {
TweenPtr Move(Transform& t, Vec3 to, float duration);        // world position
TweenPtr MoveLocal(Transform& t, Vec3 to, float duration);
TweenPtr Scale(Transform& t, Vec3 to, float duration);
TweenPtr RotateLocal(Transform& t, float toDeg, float duration);
// A path through waypoints (local position), straight or Catmull-Rom.
TweenPtr PathLocal(Transform& t, std::vector<Vec3> points, float duration, PathType type);
TweenPtr Path(Transform& t, std::vector<Vec3> points, float duration, PathType type);
// Any float value: fades, fills, counters.
TweenPtr Float(Object* target, float from, float to, float duration, std::function<void(float)> set);
TweenPtr ColorTo(Object* target, Color from, Color to, float duration, std::function<void(Color)> set);
// A bare timer that only calls its completion.
TweenPtr Delay(Object* target, float duration, std::function<void()> done);
void Kill(Object* target, bool complete = false);
Vec3 SamplePath(const std::vector<Vec3>& pts, float t, PathType type);
}  // namespace Tweens

}  // namespace eng
