#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/render/renderer.hpp"
#include "engine/ui/animation_clip.hpp"

namespace eng {

class Canvas;
struct SkeletonData;

// One bone of a character: placed in its parent's space (+y up), its part drawn by the
// skeleton's callback in the bone's own space (limbs run along +x for `length`).
struct BoneData {
  std::string name;
  int parent = -1;  // index of an earlier bone; -1 = the root
  Vec2 position{};
  float rotation = 0;  // degrees
  float length = 0;
  Vec2 scale{1, 1};
  std::string part;    // what the callback draws ("" = nothing)
  int drawOrder = 0;   // lower first; ties keep bone order
};

// A look: named colours ("shirt", "skin"...) and part variants ("hat" -> "crown").
struct SkinData {
  std::string name;
  std::map<std::string, Color> colors;
  std::map<std::string, std::string> variants;
};

// Keys are relative to the bone's rest pose: angles and offsets add, scales multiply.
struct BoneTimeline {
  enum class Kind { Rotate, Translate, Scale };
  std::string bone;
  Kind kind = Kind::Rotate;
  std::vector<AnimKey> keys;
  BoneTimeline& Key(float t, float v, Ease e = Ease::InOutSine) { keys.push_back({t, {v, v, v, v}, e}); return *this; }
  BoneTimeline& Key(float t, Vec2 v, Ease e = Ease::InOutSine) { keys.push_back({t, {v.x, v.y, 0, 0}, e}); return *this; }
};

struct SkeletonClip {
  std::string name;
  float length = 1;
  std::vector<BoneTimeline> timelines;
  BoneTimeline& Add(std::string bone, BoneTimeline::Kind k) {
    timelines.push_back({std::move(bone), k, {}});
    return timelines.back();
  }
};

// What the part callback gets. The canvas transform is the bone's space; opacity is set.
struct SkeletonPartContext {
  Canvas& canvas;
  const SkeletonData& skeleton;
  const BoneData& bone;
  const SkinData& skin;
  Color tint;
  float time;                    // seconds into the animation
  const std::string& animation;  // name of the animation playing ("" = rest pose)
  Color Col(const std::string& slot, Color fallback = {1, 0, 1, 1}) const;  // skin colour x tint
  const std::string& Variant(const std::string& slot) const;                // "" when none
};
using SkeletonPartFn = std::function<void(const SkeletonPartContext&)>;

struct SkeletonData {
  std::string name;
  float height = 100;  // nominal height in bone units (feet at y = 0)
  std::vector<BoneData> bones;
  std::vector<SkinData> skins;
  std::vector<SkeletonClip> animations;
  SkeletonPartFn drawPart;

  int FindBone(const std::string& n) const;
  const SkinData* FindSkin(const std::string& n) const;
  const SkeletonClip* FindAnimation(const std::string& n) const;
  // Bone -> skeleton space for every bone at time t of an animation (null: rest pose).
  void ComputePose(const SkeletonClip* anim, float t, std::vector<Affine2>& out) const;
  // Draws the whole character; `toCanvas` maps skeleton space to canvas pixels.
  void Draw(Canvas& canvas, const Affine2& toCanvas, const SkinData& skin, const SkeletonClip* anim, float t,
            Color tint, float opacity) const;
};

// Characters by name, registered by the game at start-up.
namespace SkeletonLibrary {
void Register(SkeletonData data);
const SkeletonData* Find(const std::string& name);
}  // namespace SkeletonLibrary

// A bone-animated character drawn in the world (a Renderer): skins and looping animations
// of a registered skeleton. `size` is its height in world units, feet at the object's origin.
class SkeletonAnimation : public Renderer {
  SF_COMPONENT(SkeletonAnimation)
 public:
  std::string skeleton;
  std::string skinName = "default";
  std::string animationName;
  bool loop = true;
  float timeScale = 1;
  float size = 2;
  bool flipX = false;
  bool unscaledTime = false;

  void SetSkin(const std::string& name);
  void SetAnimation(const std::string& name, bool loop = true);
  float animationTime() const { return time_; }
  const SkeletonData* data() const { return SkeletonLibrary::Find(skeleton); }
  // Time into the current animation as drawn (wrapped when looping, held at the end otherwise).
  float PoseTime() const;

  void Update() override;
  void Draw(RenderContext& ctx) override;

 private:
  float time_ = 0;
};

}  // namespace eng
