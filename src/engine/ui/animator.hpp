#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/animation_clip.hpp"

namespace eng {

// Components that take the named events of their object's animator clips.
struct IAnimationEventReceiver {
  virtual ~IAnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const std::string& function) = 0;
};

// Plays authored clips on its object and children. Triggers and boolean flags pick clips
// through transitions; events of a clip fire once each, in time order, on every component of
// the object that implements IAnimationEventReceiver. Stepped in the late phase.
class Animator : public Component {
  SF_COMPONENT(Animator)
 public:
  enum class UpdateMode { GameTime, UnscaledTime };

  std::string defaultClip;      // played when enabled
  UpdateMode updateMode = UpdateMode::GameTime;
  float speed = 1;
  std::string controller;       // clips and transitions of a registered controller, added on Awake
  // Called for every event as well, after the receivers.
  std::function<void(const std::string&)> onEvent;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void Play(const std::string& clip);
  void Stop();
  const std::string& currentClip() const;
  bool IsPlaying() const { return playing_; }
  float clipTime() const { return time_; }

  void AddClip(AnimationClip clip);  // replaces a clip of the same name
  const AnimationClip* FindClip(const std::string& name) const;
  void AddTriggerTransition(const std::string& trigger, const std::string& clip, const std::string& from = {});
  void AddBoolTransition(const std::string& flag, bool value, const std::string& clip, const std::string& from = {});

  // Advances by dt seconds (transitions first); LateUpdate calls it with the frame's time.
  void Step(float dt);

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  struct Target {
    Handle<GameObject> object;
    Vec2 appliedOffset{};
  };
  void EvaluateTransitions();
  bool TryDefault();
  void ApplyPose(const AnimationClip& c, float t);
  void RestoreOffsets();
  void FireEvents(const AnimationClip& c, float from, float to, bool inclusiveFrom);
  Target* TargetFor(const std::string& path);

  std::vector<AnimationClip> clips_;
  std::vector<TriggerTransition> triggerTransitions_;
  std::vector<BoolTransition> boolTransitions_;
  std::set<std::string> triggers_;
  std::map<std::string, bool> bools_;
  std::set<std::string> boolEdges_;
  std::vector<std::pair<std::string, Target>> targets_;  // by track path
  int current_ = -1;
  float time_ = 0;
  bool playing_ = false;
  bool atStart_ = false;   // events at time 0 are still due
  bool needsDefault_ = false;
  uint64_t generation_ = 0;
  bool controllerApplied_ = false;
};

// Named sets of clips and transitions, so prefab files can give an animator its graph.
namespace AnimatorControllers {
void Register(const std::string& name, std::function<void(Animator&)> build);
bool Apply(const std::string& name, Animator& a);
}  // namespace AnimatorControllers

}  // namespace eng
