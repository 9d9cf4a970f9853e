/*
 * Poses and draws figures made of bones, looked up by name in a shared library. SkeletonAnimation
 * advances a clock in Update; its Draw picks the skin, clip and pose time and passes them to
 * SkeletonData::Draw. That computes one matrix for each bone and calls drawPart for the bones that
 * have a part. The component draws nothing while its skeleton data is not found, so registration
 * has to come first.
 */
#include "engine/ui/skeleton_animation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/log.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/time/time.hpp"

namespace eng {

namespace {
// Outlives the calls that hand it out by reference, so Variant and the part context never refer to
// a temporary.
const std::string kEmpty;
// Created on first use, so registering from another file's static initialiser does not depend on
// initialisation order.
std::map<std::string, SkeletonData>& Library() {
  static std::map<std::string, SkeletonData> m;
  return m;
}
}  // namespace

Color SkeletonPartContext::Col(const std::string& slot, Color fallback) const {
  auto it = skin.colors.find(slot);
  Color c = it == skin.colors.end() ? fallback : it->second;
  // The tint touches only red, green and blue. Alpha stays the skin's own, since overall opacity
  // goes through the canvas.
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a};
}

const std::string& SkeletonPartContext::Variant(const std::string& slot) const {
  auto it = skin.variants.find(slot);
  return it == skin.variants.end() ? kEmpty : it->second;
}

int SkeletonData::FindBone(const std::string& n) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == n) return static_cast<int>(i);
  return -1;
}

const SkinData* SkeletonData::FindSkin(const std::string& n) const {
  for (auto& s : skins)
    if (s.name == n) return &s;
  return nullptr;
}

const SkeletonClip* SkeletonData::FindAnimation(const std::string& n) const {
  for (auto& a : animations)
    if (a.name == n) return &a;
  return nullptr;
}

// Fills `out` with one matrix for each bone, in bone order, relative to the skeleton's root. A
// null clip gives the rest pose.
void SkeletonData::ComputePose(const SkeletonClip* anim, float t, std::vector<Affine2>& out) const {
  const size_t n = bones.size();
  std::vector<float> rot(n, 0);
  std::vector<Vec2> off(n, Vec2{}), scl(n, Vec2{1, 1});
  if (anim) {
    for (const BoneTimeline& tl : anim->timelines) {
      int b = FindBone(tl.bone);
      // A timeline for a bone this skeleton lacks, or one without keys, leaves the rest pose
      // alone.
      if (b < 0 || tl.keys.empty()) continue;
      Track tr{{}, AnimProperty::Scale, tl.keys};
      auto v = tr.Sample(t);
      size_t i = static_cast<size_t>(b);
      switch (tl.kind) {
        // Keys are relative to the rest pose, and several timelines on one bone combine: a rest
        // rotation of 10 and a key of 5 give 15, while a rest scale of 2 and a key of 0.5 give 1.
        case BoneTimeline::Kind::Rotate: rot[i] += v[0]; break;
        case BoneTimeline::Kind::Translate: off[i] += Vec2{v[0], v[1]}; break;
        case BoneTimeline::Kind::Scale: scl[i] = {scl[i].x * v[0], scl[i].y * v[1]}; break;
      }
    }
  }
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const BoneData& b = bones[i];
    Affine2 local = Affine2::TRS(b.position + off[i], b.rotation + rot[i], {b.scale.x * scl[i].x, b.scale.y * scl[i].y});
    // Parents must stand before their children in `bones`, because only earlier matrices are
    // finished. A bone whose parent index is negative or not earlier is placed as a root.
    out[i] = b.parent >= 0 && static_cast<size_t>(b.parent) < i ? out[static_cast<size_t>(b.parent)] * local : local;
  }
}

void SkeletonData::Draw(Canvas& canvas, const Affine2& toCanvas, const SkinData& skin, const SkeletonClip* anim,
                        float t, Color tint, float opacity) const {
  if (!drawPart || bones.empty()) return;
  std::vector<Affine2> pose;
  ComputePose(anim, t, pose);
  std::vector<size_t> order(bones.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indices, not bones, since parent links and `pose` depend on the bone positions. The
  // stable sort keeps bone order among equal drawOrder values.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bones[a].drawOrder < bones[b].drawOrder; });
  const Affine2 saved = canvas.Transform();
  const float savedOpacity = canvas.Opacity();
  const std::string& animName = anim ? anim->name : kEmpty;
  for (size_t i : order) {
    if (bones[i].part.empty()) continue;
    // Set afresh for each part, so changes drawPart makes to the transform or opacity do not carry
    // over to the next one.
    canvas.SetTransform(toCanvas * pose[i]);
    canvas.SetOpacity(opacity);
    drawPart(SkeletonPartContext{canvas, *this, bones[i], skin, tint, t, animName});
  }
  canvas.SetTransform(saved);
  canvas.SetOpacity(savedOpacity);
}

void SkeletonLibrary::Register(SkeletonData data) {
  // The key is copied out first because `data` is moved from in the same call below.
  std::string n = data.name;
  // A repeated name replaces the old data in place. Pointers from Find keep their address, but
  // pointers to skins or clips inside the old data must not be kept.
  Library().insert_or_assign(std::move(n), std::move(data));
}

const SkeletonData* SkeletonLibrary::Find(const std::string& name) {
  auto it = Library().find(name);
  return it == Library().end() ? nullptr : &it->second;
}

const ComponentType& SkeletonAnimation::Type() {
  static ComponentType& t = []() -> ComponentType& {
    Describe<SkeletonAnimation> d("SkeletonAnimation");
    RendererFields(d)
        .Field("skeleton", &SkeletonAnimation::skeleton)
        .Field("skinName", &SkeletonAnimation::skinName)
        .Field("animationName", &SkeletonAnimation::animationName)
        .Field("loop", &SkeletonAnimation::loop)
        .Field("timeScale", &SkeletonAnimation::timeScale, 0, 100)
        .Field("size", &SkeletonAnimation::size, 0, 1e4)
        .Field("flipX", &SkeletonAnimation::flipX)
        .Field("unscaledTime", &SkeletonAnimation::unscaledTime);
    return d.type();
  }();
  return t;
}

// An unknown skin leaves the current one in force. While the skeleton itself is not found the name
// is stored unchecked, and Draw resolves it later.
void SkeletonAnimation::SetSkin(const std::string& name) {
  if (const SkeletonData* d = data(); d && !d->FindSkin(name)) {
    log::Warn("SkeletonAnimation '{}': skeleton '{}' has no skin '{}'", this->name(), skeleton, name);
    return;
  }
  skinName = name;
}

// Unlike SetSkin, this stores an unknown name after the warning, and the rest pose is shown. An
// empty name asks for the rest pose without a warning. The clock restarts even when the same clip
// is set again.
void SkeletonAnimation::SetAnimation(const std::string& name, bool lp) {
  if (const SkeletonData* d = data(); d && !name.empty() && !d->FindAnimation(name))
    log::Warn("SkeletonAnimation '{}': skeleton '{}' has no animation '{}'", this->name(), skeleton, name);
  animationName = name;
  loop = lp;
  time_ = 0;
}

float SkeletonAnimation::PoseTime() const {
  const SkeletonData* d = data();
  const SkeletonClip* a = d ? d->FindAnimation(animationName) : nullptr;
  if (!a || !(a->length > 0)) return 0;
  // At time 5 a clip of length 2 shows time 1 when looping and holds its end at 2 otherwise.
  return loop ? std::fmod(time_, a->length) : std::min(time_, a->length);
}

void SkeletonAnimation::Update() {
  float dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  // Only a looping clock is wrapped below: whole lengths are taken off, so the pose does not jump.
  // Wrapping a clip that plays once would start it over.
  time_ += dt * timeScale;
  // Keep the clock small so float precision holds over long sessions.
  if (const SkeletonData* d = data(); d && loop)
    if (const SkeletonClip* a = d->FindAnimation(animationName); a && a->length > 0 && time_ > a->length * 64)
      time_ = std::fmod(time_, a->length);
}

void SkeletonAnimation::Draw(RenderContext& ctx) {
  const SkeletonData* d = data();
  if (!d || !(size > 0) || !(d->height > 0)) return;
  const SkinData* skin = d->FindSkin(skinName);
  // An unknown skin name falls back to the first skin; a skeleton without skins is not drawn.
  if (!skin && !d->skins.empty()) skin = &d->skins.front();
  if (!skin) return;
  Affine2 model = RenderMatrix(ctx);
  // Culls by a circle around the model's origin, with half the size again as margin for parts that
  // reach out.
  if (!ctx.Visible({model.tx, model.ty}, size * 1.5f)) return;
  // Scales the skeleton's own height to `size`: a height of 200 at size 100 gives 0.5. flipX
  // negates only the x factor.
  const float k = size / d->height;
  Affine2 toCanvas = ctx.view * model * Affine2{flipX ? -k : k, 0, 0, k, 0, 0};
  // Alpha is split from the tint and passed as opacity, because Col ignores the tint's alpha.
  d->Draw(ctx.canvas, toCanvas, *skin, d->FindAnimation(animationName), PoseTime(), color.WithAlpha(1), Clamp01(color.a));
}

}  // namespace eng
