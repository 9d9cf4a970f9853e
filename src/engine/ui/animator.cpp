/*
 * Plays one keyframe clip at a time on an object and its children. Each LateUpdate runs Step: it
 * starts a pending default clip, takes at most one transition, then moves the time on, fires the
 * events passed and applies the pose. Play and Stop raise generation_, and that is how a running
 * Step learns that an event receiver has changed the animation under it. Position tracks are
 * offsets on top of the object's own place, so the amount applied is remembered for each target
 * and taken back when another clip starts.
 */
#include "engine/ui/animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_canvas.hpp"

namespace eng {

const ComponentType& Animator::Type() {
  static ComponentType& t = Describe<Animator>("Animator")
                                .Field("defaultClip", &Animator::defaultClip)
                                .Field("updateMode", &Animator::updateMode, 0, 1)
                                .Field("speed", &Animator::speed, 0, 100)
                                .Field("controller", &Animator::controller)
                                .Field("clips", &Animator::clips_)
                                .Field("triggerTransitions", &Animator::triggerTransitions_)
                                .Field("boolTransitions", &Animator::boolTransitions_)
                                .type();
  return t;
}

namespace {
// A static inside a function is built on first use, so controllers can register during static
// start-up in any order.
std::map<std::string, std::function<void(Animator&)>>& Controllers() {
  static std::map<std::string, std::function<void(Animator&)>> m;
  return m;
}
// currentClip returns a reference, so "no clip" needs a string that outlives the call.
const std::string kNone;
}  // namespace

void AnimatorControllers::Register(const std::string& name, std::function<void(Animator&)> build) {
  Controllers()[name] = std::move(build);
}

// An empty build function counts as not registered.
bool AnimatorControllers::Apply(const std::string& name, Animator& a) {
  auto it = Controllers().find(name);
  if (it == Controllers().end() || !it->second) return false;
  it->second(a);
  return true;
}

// Sorts first, because FireEvents and Track::Sample depend on time order. A clip of the same name
// is replaced in its slot, which keeps current_ pointing at it; if it was the current one, it
// restarts from 0.
void Animator::AddClip(AnimationClip clip) {
  std::stable_sort(clip.events.begin(), clip.events.end(), [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
  for (auto& t : clip.tracks)
    std::stable_sort(t.keys.begin(), t.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
  if (clip.length < 0) clip.length = 0;
  // Copied because clip is moved away before the name is used again.
  std::string name = clip.name;
  bool replacedCurrent = false;
  auto it = std::find_if(clips_.begin(), clips_.end(), [&](const AnimationClip& c) { return c.name == name; });
  if (it != clips_.end()) {
    replacedCurrent = current_ == static_cast<int>(it - clips_.begin());
    *it = std::move(clip);
  } else {
    clips_.push_back(std::move(clip));
  }
  // The default clip may arrive after OnEnable looked for it; it then starts here.
  if (replacedCurrent) Play(name);
  else if (needsDefault_ && name == defaultClip) TryDefault();
}

// The pointer leads into clips_, so adding a clip can make it invalid.
const AnimationClip* Animator::FindClip(const std::string& name) const {
  for (auto& c : clips_)
    if (c.name == name) return &c;
  return nullptr;
}

void Animator::AddTriggerTransition(const std::string& trigger, const std::string& clip, const std::string& from) {
  triggerTransitions_.push_back({trigger, clip, from});
}

void Animator::AddBoolTransition(const std::string& flag, bool value, const std::string& clip, const std::string& from) {
  boolTransitions_.push_back({flag, value, clip, from});
}

// A trigger stays set until a matching transition uses it or ResetTrigger removes it.
void Animator::SetTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

// Only a change counts as an edge for the transitions. The first call for a flag is one even with
// false, as the flag was not yet in the map.
void Animator::SetBool(const std::string& name, bool value) {
  auto it = bools_.find(name);
  if (it != bools_.end() && it->second == value) return;
  bools_[name] = value;
  boolEdges_.insert(name);
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

// Still names the clip after it has ended or been stopped, since current_ is kept.
const std::string& Animator::currentClip() const {
  return current_ >= 0 && current_ < static_cast<int>(clips_.size()) ? clips_[static_cast<size_t>(current_)].name : kNone;
}

// Caches targets by path. A missing child is cached too, so the warning comes once, while each
// later call searches again in case the child has appeared. Use the pointer before the next call,
// which may grow targets_.
Animator::Target* Animator::TargetFor(const std::string& path) {
  for (auto& [p, t] : targets_)
    if (p == path) {
      if (!t.object) t.object = Handle<GameObject>(path.empty() ? gameObject() : gameObject()->Find(path));
      return t.object ? &t : nullptr;
    }
  GameObject* go = path.empty() ? gameObject() : gameObject()->Find(path);
  if (!go) log::Warn("Animator on '{}': no child '{}'", name(), path);
  targets_.push_back({path, Target{Handle<GameObject>(go), {}}});
  return go ? &targets_.back().second : nullptr;
}

// Takes off only what the clip added, so other movement survives: an object at 100 with offset 10
// that was pushed to 130 ends at 120. Scale, rotation and colours stay as last set.
void Animator::RestoreOffsets() {
  for (auto& [p, t] : targets_) {
    if (GameObject* go = t.object.get(); go && (t.appliedOffset.x != 0 || t.appliedOffset.y != 0)) {
      Transform& tr = go->transform();
      tr.SetLocalPosition(tr.localPosition() - Vec3{t.appliedOffset, 0});
    }
    t.appliedOffset = {};
  }
}

// An unknown name leaves the running clip untouched. Playing the current clip again restarts it.
void Animator::Play(const std::string& clip) {
  auto it = std::find_if(clips_.begin(), clips_.end(), [&](const AnimationClip& c) { return c.name == clip; });
  if (it == clips_.end()) {
    log::Warn("Animator on '{}': no clip '{}'", name(), clip);
    return;
  }
  RestoreOffsets();
  current_ = static_cast<int>(it - clips_.begin());
  time_ = 0;
  playing_ = true;
  // Events at time 0 are still due; the next Step fires them.
  atStart_ = true;
  needsDefault_ = false;
  ++generation_;
  // The first pose shows at once, so a pop-in never flashes at full size for a frame.
  ApplyPose(*it, 0);
}

// The pose and its offsets stay. Step still checks transitions, so a trigger can start a clip
// again.
void Animator::Stop() {
  playing_ = false;
  atStart_ = false;
  ++generation_;
}

// While the clip is missing needsDefault_ stays set, and Step tries again each frame.
bool Animator::TryDefault() {
  if (defaultClip.empty() || !FindClip(defaultClip)) return false;
  Play(defaultClip);
  return true;
}

void Animator::Awake() {
  if (!controller.empty() && !controllerApplied_) {
    // Marked before the build runs, so the controller is applied at most once and its transitions
    // are not added twice.
    controllerApplied_ = true;
    if (!AnimatorControllers::Apply(controller, *this)) log::Warn("Animator on '{}': no controller '{}'", name(), controller);
  }
}

void Animator::OnEnable() {
  needsDefault_ = !defaultClip.empty();
  TryDefault();
  // Flags set earlier count again, as a state machine re-entered from its default would see them.
  for (auto& [flag, v] : bools_) boolEdges_.insert(flag);
}

// Unscaled time keeps an animation running while the time scale is 0, as in a pause menu.
void Animator::LateUpdate() {
  Step(updateMode == UpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

// Triggers go before flags, and within each list the first match wins. A trigger whose from does
// not fit stays set for later. When a trigger is taken, the flag edges wait for the next call.
void Animator::EvaluateTransitions() {
  const std::string& cur = currentClip();
  for (auto& tr : triggerTransitions_) {
    if (!triggers_.contains(tr.trigger) || (!tr.from.empty() && tr.from != cur)) continue;
    triggers_.erase(tr.trigger);
    Play(tr.clip);
    return;
  }
  if (boolEdges_.empty()) return;
  for (auto& tr : boolTransitions_) {
    if (!boolEdges_.contains(tr.flag) || GetBool(tr.flag) != tr.value || (!tr.from.empty() && tr.from != cur)) continue;
    boolEdges_.clear();
    if (tr.clip == cur && playing_) return;  // already there
    Play(tr.clip);
    return;
  }
  // Unlike triggers, flag changes that matched nothing are forgotten; the flag must change again,
  // or the animator be enabled again, to count.
  boolEdges_.clear();
}

void Animator::FireEvents(const AnimationClip& c, float from, float to, bool inclusiveFrom) {
  const uint64_t gen = generation_;
  Handle<GameObject> self(gameObject());
  for (const AnimEvent& e : c.events) {
    if (e.time > to) break;
    if (e.time < from || (e.time == from && !inclusiveFrom)) continue;
    time_ = e.time;  // receivers see the event's own time
    // Receivers may play another clip, deactivate or destroy the object: stop there.
    for (auto* r : gameObject()->GetComponents<IAnimationEventReceiver>()) {
      auto* comp = dynamic_cast<Component*>(r);
      if (comp && !comp->enabled()) continue;
      r->OnAnimationEvent(e.function);
      if (gen != generation_ || !self || !isActiveAndEnabled()) return;
    }
    if (onEvent) onEvent(e.function);
    if (gen != generation_ || !self || !isActiveAndEnabled()) return;
  }
}

void Animator::Step(float dt) {
  if (needsDefault_) TryDefault();
  EvaluateTransitions();
  if (current_ < 0 || !playing_) return;
  // Written this way so that NaN becomes 0 as well as negative times.
  if (!(dt >= 0)) dt = 0;
  dt *= speed;
  const uint64_t gen = generation_;
  Handle<GameObject> self(gameObject());
  auto interrupted = [&] { return gen != generation_ || !self || !isActiveAndEnabled(); };

  // The clip is looked up again after every event: a receiver may add clips.
  auto clip = [&]() -> const AnimationClip& { return clips_[static_cast<size_t>(current_)]; };
  float len = clip().length;
  float from = time_, to = time_ + dt;
  // Each pass plays one lap. With length 1, time 0.8 and a step of 0.5, to is 1.3: events from 0.8
  // to 1 fire, then those from 0 to 0.3, and the pose is taken at 0.3. A loop of nearly no length
  // is played once below instead.
  if (clip().loop && len > 1e-4f) {
    for (int wraps = 0; wraps < 1000; ++wraps) {
      const bool last = to < len;
      FireEvents(clip(), from, std::min(to, len), atStart_);
      atStart_ = false;
      // The receiver's own Play or Stop has already set time and pose; going on would overwrite
      // them.
      if (interrupted()) return;
      if (last) break;
      to -= len;
      from = 0;
      atStart_ = true;  // the next lap's time-0 events are due
      // Bounds the work of a huge step on a tiny clip: laps beyond the thousandth are folded away
      // without firing their events.
      if (wraps == 999) to = std::fmod(to, len);
    }
    time_ = to;
    ApplyPose(clip(), time_);
    return;
  }
  const float end = std::min(to, len);
  FireEvents(clip(), from, end, atStart_);
  atStart_ = false;
  if (interrupted()) return;
  time_ = end;
  // The end pose is applied before any next clip, so properties the next one does not drive hold
  // their last values.
  ApplyPose(clip(), time_);
  if (to >= len) {
    // Cleared first, so an unknown next leaves the clip ended. The next clip begins at 0; time
    // past the end is not carried over.
    playing_ = false;
    if (!clip().next.empty()) Play(clip().next);
  }
}

void Animator::ApplyPose(const AnimationClip& c, float t) {
  for (const Track& tr : c.tracks) {
    // Sampling an empty track gives zeros, which would shrink a scale to nothing.
    if (tr.keys.empty()) continue;
    Target* tg = TargetFor(tr.path);
    if (!tg) continue;
    GameObject* go = tg->object.get();
    Transform& xf = go->transform();
    const auto v = tr.Sample(t);
    switch (tr.property) {
      case AnimProperty::Position: {
        Vec2 off{v[0], v[1]};
        // Adds only the change since the last pose: going from offset 10 to 15 moves by 5, so
        // movement from other code is kept.
        xf.SetLocalPosition(xf.localPosition() + Vec3{off - tg->appliedOffset, 0});
        tg->appliedOffset = off;
        break;
      }
      case AnimProperty::Scale:
        xf.SetLocalScale({v[0], v[1], xf.localScale().z});
        break;
      case AnimProperty::Rotation:
        xf.SetLocalRotation(v[0]);
        break;
      case AnimProperty::Alpha: {
        // A CanvasGroup takes the alpha alone; without one it goes to the graphics, and to
        // renderers only if there are no graphics. The clamp catches eases that overshoot.
        if (auto* g = go->GetComponent<CanvasGroup>()) {
          g->alpha = Clamp01(v[0]);
          break;
        }
        bool any = false;
        for (auto* g : go->GetComponents<Graphic>()) { g->color.a = Clamp01(v[0]); any = true; }
        if (!any)
          for (auto* r : go->GetComponents<Renderer>()) r->color.a = Clamp01(v[0]);
        break;
      }
      case AnimProperty::Color: {
        // Sets alpha too, so on the same graphics the later of a Color and an Alpha track decides
        // it.
        Color col{v[0], v[1], v[2], v[3]};
        bool any = false;
        for (auto* g : go->GetComponents<Graphic>()) { g->color = col; any = true; }
        if (!any)
          for (auto* r : go->GetComponents<Renderer>()) r->color = col;
        break;
      }
    }
  }
}

}  // namespace eng
