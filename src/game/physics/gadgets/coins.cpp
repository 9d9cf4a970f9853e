/*
 * Counts arriving coin pictures into the level total, and flies an object along a sampled
 * two-curve path. For the flight, Start calls MoveCoin, which picks a random bend, has BuildPath
 * fill `position` and hands those points to a path tween. Both halves stop the tweens of an object
 * before they move it or hide it, so an old flight cannot carry on against the new state.
 */
#include "game/physics/gadgets/coins.hpp"

#include <string>

#include "engine/core/runtime.hpp"
#include "engine/time/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/feedback/effect_controllers.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/level/game_controller.hpp"

namespace game {

using eng::Vec3;

const eng::ComponentType& Coin::Type() {
  static eng::ComponentType& t = eng::Describe<Coin>("Coin")
                                     .Field("listCoin", &Coin::listCoin)
                                     .Field("coinText", &Coin::coinText)
                                     .type();
  return t;
}

void Coin::Awake() { anim = GetComponent<eng::Animator>(); }

void Coin::Receive(eng::GameObject* picture) {
  if (auto* p = ParticleController::Instance) p->ActiveCoinParticle();
  if (picture) {
    // Stopped before the reset below, or a flight still running could move the picture away from
    // zero again.
    eng::Tweens::Kill(picture);
    if (auto* r = picture->GetComponent<eng::RectTransform>()) r->anchoredPosition = {0, 0};
    picture->SetActive(false);
  }
  auto* gc = GameController::Instance;
  // Without a controller the picture has still been put away, but no coin is counted and no sound
  // is played.
  if (!gc) return;
  // Raised before the text is written, so a total of 4 shows as 5 once this coin lands.
  gc->totalCoin += 1;
  if (coinText) coinText->SetText(std::to_string(gc->totalCoin));
  if (auto* s = SoundManager::Instance) s->Coin();
}

const eng::ComponentType& Node::Type() {
  static eng::ComponentType& t = eng::Describe<Node>("Node")
                                     .Field("start1", &Node::start1)
                                     .Field("start2", &Node::start2)
                                     .Field("start3", &Node::start3)
                                     .Field("end1", &Node::end1)
                                     .Field("end2", &Node::end2)
                                     .Field("end3", &Node::end3)
                                     .Field("numPoint", &Node::numPoint, 1, 1000)
                                     .Field("time", &Node::time)
                                     .type();
  return t;
}

void Node::Start() { MoveCoin(); }

void Node::ActiveEffect(int coin) {
  move = true;
  numberOfCoin = coin;
}

// The weights u², 2ut and t² add up to 1, so t = 0 gives p0 and t = 1 gives p2. At t = 0.5 they
// are 0.25, 0.5 and 0.25: heights 2, -2, 2 meet at 0 there.
Vec3 Node::CalculateQuadraticBeziedPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2) {
  const float u = 1 - t;
  return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

void Node::BuildPath(float r) {
  // An unset control point counts as x = 0 instead of stopping the build.
  auto x = [](const eng::Handle<eng::GameObject>& g) { return g ? g->transform().localPosition().x : 0.0f; };
  const std::array<std::array<Vec3, 3>, kCurves> curves{{
      {Vec3{x(start1), r, 1}, Vec3{x(start2), -r, 1}, Vec3{x(start3), r, 1}},
      {Vec3{x(end1), -r, 1}, Vec3{x(end2), r, 1}, Vec3{x(end3), -r, 1}},
  }};
  // With numPoint 50 this holds 100 points, the first curve in slots 0 to 49 and the second in 50
  // to 99. As l starts at 1, the first sample is at t = 0.02, not on the start point, while the
  // last is exactly on the end point.
  position.assign(static_cast<size_t>(numPoint * kCurves), {});
  // Each curve from its own start to its own end: carried on past 1, the second would leave
  // its end point and fly off.
  for (int c = 0; c < kCurves; ++c)
    for (int l = 1; l <= numPoint; ++l) {
      const auto& p = curves[static_cast<size_t>(c)];
      position[static_cast<size_t>(c * numPoint + l - 1)] =
          CalculateQuadraticBeziedPoint(static_cast<float>(l) / static_cast<float>(numPoint), p[0], p[1], p[2]);
    }
}

void Node::MoveCoin(float) {
  BuildPath(eng::Runtime::Get().cosmeticRandom.Range(-2.0f, 2.0f));
  // A flight still under way is ended first, so that two path tweens do not pull at the same
  // object.
  eng::Tweens::Kill(gameObject());
  eng::Tweens::PathLocal(*transform(), position, time, eng::PathType::Linear)->SetEase(eng::Ease::Linear);
}

void Node::Reset() {
  eng::Tweens::Kill(gameObject());
  transform()->SetLocalPosition({0, 0, 0});
}

}  // namespace game
