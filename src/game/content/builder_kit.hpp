#pragma once
// Pieces the gadget builders share: draw orders, reading a point, adding a look, a child or
// a kinematic body. Internal to game/content.
#include <cmath>
#include <string>

#include "engine/content/prefab.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"

namespace game::builder_kit {

using eng::BuildContext;
using eng::GameObject;
using eng::Json;
using eng::Vec2;

// Gadgets draw above the ground (10) and ropes (5), under pins (20) and balls (30).
constexpr int kBackOrder = 12;
constexpr int kFrontOrder = 14;

inline std::string ReadVec2(const Json& p, const char* key, Vec2 lo, Vec2 hi, Vec2& out) {
  if (!p.contains(key)) return {};
  const Json& j = p[key];
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return std::string(key) + ": expected [x, y]";
  double x = j[0].get<double>(), y = j[1].get<double>();
  if (!std::isfinite(x) || !std::isfinite(y) || x < lo.x || x > hi.x || y < lo.y || y > hi.y)
    return std::string(key) + ": out of range";
  out = {static_cast<float>(x), static_cast<float>(y)};
  return {};
}

template <typename T>
T* Ensure(GameObject& go) {
  auto* c = go.GetComponent<T>();
  return c ? c : go.AddComponent<T>();
}

inline eng::SpriteRenderer* Look(GameObject& go, const char* sprite, Vec2 size, int order) {
  auto* r = go.AddComponent<eng::SpriteRenderer>();
  r->sprite = sprite;
  r->size = size;
  r->sortingOrder = order;
  return r;
}

inline GameObject* Child(BuildContext& ctx, GameObject& parent, const char* name, Vec2 at, std::string& err) {
  GameObject* g = ctx.CreateChild(parent, name, err);
  if (g) g->transform().SetLocalPosition({at, 0});
  return g;
}

inline eng::Rigidbody2D* KinematicBody(GameObject& go) {
  auto* rb = go.AddComponent<eng::Rigidbody2D>();
  rb->bodyType = eng::RigidbodyType2D::Kinematic;
  return rb;
}

}  // namespace game::builder_kit
