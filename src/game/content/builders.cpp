#include "game/content/builders.hpp"

#include <cmath>

#include "engine/content/prefab.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/content/gadget_builders.hpp"
#include "game/content/ground_renderer.hpp"
#include "game/layers.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"

namespace game {

using eng::GameObject;
using eng::Json;
using eng::Vec2;

namespace {

std::string ReadPoints(const Json& j, std::vector<Vec2>& out, size_t minCount) {
  if (!j.is_array() || j.size() < minCount || j.size() > 512) return "expected a list of at least " + std::to_string(minCount) + " points";
  out.clear();
  for (auto& p : j) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return "a point is [x, y]";
    double x = p[0].get<double>(), y = p[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1000 || std::fabs(y) > 1000) return "point out of range";
    out.push_back({static_cast<float>(x), static_cast<float>(y)});
  }
  return {};
}

std::string ReadNumber(const Json& params, const char* key, double lo, double hi, double& v) {
  if (!params.contains(key)) return {};
  const Json& j = params[key];
  if (!j.is_number() || !std::isfinite(j.get<double>())) return std::string(key) + ": expected a number";
  double d = j.get<double>();
  if (d < lo || d > hi) return std::string(key) + ": out of range";
  v = d;
  return {};
}

std::string ReadChoice(const Json& params, const char* key, std::initializer_list<const char*> options, std::string& v) {
  if (!params.contains(key)) return {};
  if (!params[key].is_string()) return std::string(key) + ": expected a text";
  std::string s = params[key].get<std::string>();
  for (auto* o : options)
    if (s == o) { v = s; return {}; }
  return std::string(key) + ": unknown value '" + s + "'";
}

std::string CheckKeys(const Json& params, std::initializer_list<const char*> keys) {
  for (auto& [k, _] : params.items()) {
    if (k == "type") continue;
    bool ok = false;
    for (auto* key : keys) ok |= (k == key);
    if (!ok) return "unknown builder parameter '" + k + "'";
  }
  return {};
}

// A rope laid along a path: segment objects top first, each a light box on the rope layer
// hinged to the one above; the last one can hang a body and carries the distance joint
// that keeps the rope from stretching.
std::string BuildRope(const Json& p, GameObject& target, eng::BuildContext& ctx) {
  if (auto e = CheckKeys(p, {"path", "segments", "width", "top", "bottom", "linkMass", "sprite"}); !e.empty()) return e;
  std::vector<Vec2> path;
  if (!p.contains("path")) return "path: missing";
  if (auto e = ReadPoints(p["path"], path, 2); !e.empty()) return "path: " + e;
  // Links light against the ball let the chain tear under it: 0.8 keeps a 20 kg ball on a
  // hammock with its hinges closed (see the rope tests).
  double segs = 0, width = 0.14, linkMass = 0.8;
  if (!p.contains("segments")) return "segments: missing";
  if (auto e = ReadNumber(p, "segments", 1, 200, segs); !e.empty()) return e;
  if (auto e = ReadNumber(p, "width", 0.02, 2, width); !e.empty()) return e;
  if (auto e = ReadNumber(p, "linkMass", 0.001, 100, linkMass); !e.empty()) return e;
  std::string top = "world", bottom = "hang", sprite = "rope_link";
  if (auto e = ReadChoice(p, "top", {"world", "hook"}, top); !e.empty()) return e;
  if (auto e = ReadChoice(p, "bottom", {"hang", "world", "free"}, bottom); !e.empty()) return e;
  if (p.contains("sprite")) {
    if (!p["sprite"].is_string() || p["sprite"].get<std::string>().size() > 64) return "sprite: expected a name";
    sprite = p["sprite"].get<std::string>();
  }
  int n = static_cast<int>(segs);
  if (n != segs) return "segments: expected a whole number";

  // Cumulative lengths along the path, to place segment ends at equal spacing.
  std::vector<float> acc{0};
  for (size_t i = 1; i < path.size(); ++i) acc.push_back(acc.back() + (path[i] - path[i - 1]).Length());
  float total = acc.back();
  if (total < 0.05f) return "path: too short";
  auto at = [&](float s) {
    for (size_t i = 1; i < path.size(); ++i)
      if (s <= acc[i] || i + 1 == path.size()) {
        float span = acc[i] - acc[i - 1];
        float u = span > 0 ? (s - acc[i - 1]) / span : 0;
        return Vec2::Lerp(path[i - 1], path[i], std::clamp(u, 0.0f, 1.0f));
      }
    return path.back();
  };
  float len = total / static_cast<float>(n);
  if (!target.GetComponent<Rope>()) target.AddComponent<Rope>();
  eng::Rigidbody2D* prev = nullptr;
  eng::Rigidbody2D* first = nullptr;
  for (int i = 0; i < n; ++i) {
    Vec2 a = at(len * static_cast<float>(i)), b = at(len * static_cast<float>(i + 1));
    // Through the loader, so every segment counts against the file's object limit.
    std::string err;
    GameObject* seg = ctx.CreateChild(target, "Segment" + std::to_string(i), err);
    if (!seg) return err;
    seg->SetLayer(layer::Rope);
    Vec2 mid = (a + b) * 0.5f;
    seg->transform().SetLocalPosition({mid, 0});
    seg->transform().SetUp(a - b);  // local +y points up the rope, towards the anchor
    auto* rb = seg->AddComponent<eng::Rigidbody2D>();
    rb->mass = static_cast<float>(linkMass);
    // Enough drag that a loose end comes to rest in a few seconds instead of swaying on.
    rb->angularDrag = 1.0f;
    rb->linearDrag = 0.2f;
    auto* box = seg->AddComponent<eng::BoxCollider2D>();
    box->size = {static_cast<float>(width), len};
    auto* look = seg->AddComponent<eng::SpriteRenderer>();
    look->sprite = sprite;
    look->size = {static_cast<float>(width) * 1.25f, len * 1.2f};
    look->sortingOrder = 5;
    auto* hinge = seg->AddComponent<eng::HingeJoint2D>();
    hinge->anchor = {0, len * 0.5f};
    if (prev) hinge->connectedBody = prev;
    if (i == n - 1) {
      if (bottom != "free") {
        auto* below = seg->AddComponent<eng::HingeJoint2D>();
        below->anchor = {0, -len * 0.5f};
      }
      if (first && first != rb) {
        auto* dj = seg->AddComponent<eng::DistanceJoint2D>();
        dj->connectedBody = first;
        dj->anchor = {0, -len * 0.5f};
        dj->connectedAnchor = {0, len * 0.5f};
        dj->autoConfigureConnectedAnchor = false;
        dj->autoConfigureDistance = false;
        dj->distance = total * 1.01f;
        dj->maxDistanceOnly = true;
      }
    }
    if (!first) first = rb;
    prev = rb;
  }
  (void)top;  // a hooked top is connected by the rope itself (HangFirstSegment, topHook)
  return {};
}

std::string BuildGround(const Json& p, GameObject& target, eng::BuildContext&) {
  if (auto e = CheckKeys(p, {"points", "style", "friction", "visible"}); !e.empty()) return e;
  std::vector<Vec2> pts;
  if (!p.contains("points")) return "points: missing";
  if (auto e = ReadPoints(p["points"], pts, 3); !e.empty()) return "points: " + e;
  std::string style = "wood";
  static constexpr const char* kStyles[] = {"wood", "stone", "metal", "ice"};  // GroundRenderer::Style order
  if (auto e = ReadChoice(p, "style", {kStyles[0], kStyles[1], kStyles[2], kStyles[3]}, style); !e.empty()) return e;
  double friction = 0.6;
  if (auto e = ReadNumber(p, "friction", 0, 10, friction); !e.empty()) return e;
  auto* col = target.AddComponent<eng::PolygonCollider2D>();
  col->points = pts;
  col->friction = static_cast<float>(friction);
  bool visible = !p.contains("visible") || (p["visible"].is_boolean() && p["visible"].get<bool>());
  if (visible) {
    auto* r = target.AddComponent<GroundRenderer>();
    r->points = pts;
    for (int i = 0; i < 4; ++i)
      if (style == kStyles[i]) r->style = static_cast<GroundRenderer::Style>(i);
    r->sortingOrder = 10;
  }
  return {};
}

std::string BuildPin(const Json& p, GameObject& target, eng::BuildContext& ctx) {
  if (auto e = CheckKeys(p, {"mass"}); !e.empty()) return e;
  // A knock gives a pin an impulse of about 25: at 2.5 kg it flies in an arc of a metre or
  // two instead of off the screen, and a ball still carries on through a row.
  double mass = 2.5;
  if (auto e = ReadNumber(p, "mass", 0.01, 100, mass); !e.empty()) return e;
  target.SetTag("Pin");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  // Damped enough that a pile stops rocking and goes to sleep.
  rb->linearDrag = 0.1f;
  rb->angularDrag = 0.5f;
  auto* box = target.AddComponent<eng::BoxCollider2D>();
  box->size = {0.36f, 1.2f};
  box->friction = 0.5f;
  auto* poly = target.AddComponent<eng::PolygonCollider2D>();
  // The pin's true outline: wide belly, narrow neck, round head.
  poly->points = {{-0.09f, -0.6f}, {0.09f, -0.6f}, {0.19f, -0.3f}, {0.2f, -0.1f}, {0.09f, 0.18f},
                  {0.07f, 0.32f}, {0.12f, 0.48f}, {0.06f, 0.6f}, {-0.06f, 0.6f}, {-0.12f, 0.48f},
                  {-0.07f, 0.32f}, {-0.09f, 0.18f}, {-0.2f, -0.1f}, {-0.19f, -0.3f}};
  poly->friction = 0.5f;
  auto* mesh = target.AddComponent<eng::MeshRenderer>();
  mesh->mesh = "pin";
  mesh->size = {0.42f, 1.22f};
  mesh->sortingOrder = 20;
  auto* pin = target.AddComponent<Pin>();
  std::string err;
  GameObject* num = ctx.CreateChild(target, "Number", err);
  if (!num) return err;
  num->transform().SetLocalPosition({0, -0.22f, 0});
  auto* text = num->AddComponent<eng::TextMesh>();
  // Dark digits in a light rim read on every pin skin, light or dark, without telling colours.
  text->fontSize = 0.24f;
  text->color = eng::Color::Hex(0x2B2B44);
  text->outlineColor = eng::Color::Hex(0xFFFFFF);
  text->outlineWidth = 0.03f;
  text->sortingOrder = 21;
  pin->text = text;
  return {};
}

// The bubble a ball may float in: a wider collider of the ball's own and its look, off until
// the ball starts bubbling (at once with "bubbling").
std::string BuildBallBubble(const Json& p, GameObject& target, BowlingBall& ball, float radius, eng::BuildContext& ctx) {
  for (const char* key : {"bubbling", "hint"})
    if (p.contains(key) && !p[key].is_boolean()) return std::string(key) + ": expected true or false";
  std::string err;
  GameObject* look = ctx.CreateChild(target, "Bubble", err);
  if (!look) return err;
  auto* r = look->AddComponent<eng::SpriteRenderer>();
  r->sprite = "bubble";
  r->size = {radius * 2.9f, radius * 2.9f};
  r->sortingOrder = 32;
  look->SetActive(false);
  auto* col = target.AddComponent<eng::CircleCollider2D>();
  col->radius = radius * 1.35f;
  col->friction = 0.2f;
  col->bounciness = 0.3f;
  col->SetEnabled(false);
  ball.bubble = look;
  ball.bubbleCol = col;
  ball.isBubbling = p.value("bubbling", false);
  if (p.value("hint", false)) {
    GameObject* hint = ctx.CreateChild(target, "HandTut", err);
    if (!hint) return err;
    hint->transform().SetLocalPosition({radius * 0.6f, -radius * 0.6f, 0});
    auto* h = hint->AddComponent<eng::SpriteRenderer>();
    h->sprite = "tap_hint";
    h->size = {0.9f, 0.9f};
    h->sortingOrder = 40;
    hint->SetActive(false);
    ball.handTut = hint;
  }
  return {};
}

std::string BuildBall(const Json& p, GameObject& target, eng::BuildContext& ctx) {
  if (auto e = CheckKeys(p, {"radius", "mass", "gravityScale", "bubbling", "hint"}); !e.empty()) return e;
  double radius = 0.5, mass = 3, gravity = 1;
  if (auto e = ReadNumber(p, "radius", 0.05, 5, radius); !e.empty()) return e;
  if (auto e = ReadNumber(p, "mass", 0.01, 1000, mass); !e.empty()) return e;
  if (auto e = ReadNumber(p, "gravityScale", -10, 10, gravity); !e.empty()) return e;
  target.SetTag("Ball");
  auto* rb = target.AddComponent<eng::Rigidbody2D>();
  rb->mass = static_cast<float>(mass);
  rb->gravityScale = static_cast<float>(gravity);
  rb->isBullet = true;
  rb->angularDrag = 0.2f;
  auto* cc = target.AddComponent<eng::CircleCollider2D>();
  cc->radius = static_cast<float>(radius);
  cc->friction = 0.4f;
  cc->bounciness = 0.1f;
  auto* mesh = target.AddComponent<eng::MeshRenderer>();
  mesh->mesh = "ball";
  mesh->size = {static_cast<float>(radius * 2), static_cast<float>(radius * 2)};
  mesh->sortingOrder = 30;
  auto* ball = target.AddComponent<BowlingBall>();
  std::string err;
  GameObject* shine = ctx.CreateChild(target, "Mask", err);
  if (!shine) return err;
  auto* look = shine->AddComponent<eng::SpriteRenderer>();
  look->sprite = "ball_shine";
  look->size = mesh->size;
  look->sortingOrder = 31;
  ball->mask = shine;
  if (auto e = BuildBallBubble(p, target, *ball, static_cast<float>(radius), ctx); !e.empty()) return e;
  return {};
}

}  // namespace

void RegisterBuilders() {
  eng::PrefabBuilders::Register("Rope", BuildRope);
  eng::PrefabBuilders::Register("Ground", BuildGround);
  eng::PrefabBuilders::Register("Pin", BuildPin);
  eng::PrefabBuilders::Register("Ball", BuildBall);
  RegisterGadgetBuilders();
}

}  // namespace game
