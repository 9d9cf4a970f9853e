/*
 * Runs the water, liquid, bubble, balloon, pump and pipe gadgets of a level. Liquid drops are
 * bodies cloned under the generator's object, and the liquid manager looks up the bodies beneath
 * its own object afresh both to draw them and to tell whether they still move. Contacts, taps and
 * slices set off the one-shot effects, with delayed calls ending a puff or putting a used bubble
 * zone away. FloatersBusy sums this up for the level from the pumps' enabled colliders and the
 * speed of the drops.
 */
#include "game/physics/gadgets/floaters.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/clip_library.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "game/feedback/effect_controllers.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/layers.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"
#include "game/physics/rope.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::Vec2;
using eng::Vec3;

// ---------------- water ----------------

const eng::ComponentType& WaterZone::Type() {
  static eng::ComponentType& t = eng::Describe<WaterZone>("WaterZone")
                                     .Field("pos", &WaterZone::pos)
                                     .Field("splashEnergy", &WaterZone::splashEnergy, 0, 1e6)
                                     .type();
  return t;
}

void WaterZone::OnTriggerEnter2D(eng::Collider2D* other) {
  // Trigger colliders are passed over as well as liquid, so a zone overlapping the pool does not
  // splash.
  if (!other || other->isTrigger || other->gameObject()->layer() == layer::Liquid) return;
  eng::Rigidbody2D* b = other->attachedRigidbody();
  if (!b) return;
  // Kinetic energy, half the mass times the speed squared. With the default limit of 1, a mass of
  // 2 at speed 1 has exactly 1 and stays silent, while at speed 2 it has 4 and splashes.
  if (0.5f * b->mass * b->velocity().SqrLength() <= splashEnergy) return;
  // Counted before the feedback, so the count holds even when no sound or effect controller
  // exists.
  ++splashes_;
  if (auto* s = SoundManager::Instance) s->WaterDrop();
  if (auto* fx = EffectController::Instance; fx && pos) fx->WaterSplash(other->transform(), &pos->transform());
}

const eng::ComponentType& Waterfall::Type() {
  static eng::ComponentType& t = eng::Describe<Waterfall>("Waterfall")
                                     .Field("renderer", &Waterfall::renderer)
                                     .Field("scrollSpeed", &Waterfall::scrollSpeed, -100, 100)
                                     .type();
  return t;
}

void Waterfall::Update() {
  time_ += eng::Time::deltaTime();
  // Worked out from the total time, not added up step by step: 10 s at 0.34 gives 3.4. A change of
  // scrollSpeed therefore rescales the whole offset, including the time already passed.
  scrollVector.y = time_ * scrollSpeed;
}

// ---------------- liquid ----------------

const eng::ComponentType& LiquidManager::Type() {
  static eng::ComponentType& t =
      eng::RendererFields(eng::Describe<LiquidManager>("LiquidManager")).Field("dropRadius", &LiquidManager::dropRadius, 0.01, 2).type();
  return t;
}

void LiquidManager::Draw(eng::RenderContext& ctx) {
  // The member buffer is cleared and refilled on each draw, which keeps its capacity and spares an
  // allocation per frame.
  std::vector<Vec2>& at = scratch_;
  at.clear();
  for (auto* rb : gameObject()->GetComponentsInChildren<eng::Rigidbody2D>(false)) {
    const Vec2 p = rb->position();
    if (ctx.Visible(p, dropRadius * 2)) at.push_back(p);
  }
  if (at.empty() || color.a <= 0) return;
  eng::Canvas& c = ctx.canvas;
  // Outline and shine are both derived from `color`, so a new tint or alpha reaches all three
  // passes. A red of 0.5 gives 0.275 in the outline and 0.85 in the shine; the shine is capped at
  // 1.
  const eng::Color edge{color.r * 0.55f, color.g * 0.6f, color.b * 0.75f, color.a};
  const eng::Color shine{std::min(1.0f, color.r + 0.35f), std::min(1.0f, color.g + 0.35f), std::min(1.0f, color.b + 0.3f), color.a * 0.8f};
  // Outline under body: overlapping discs of each pass merge into one shape. The shine goes
  // only on drops of the surface (none just above), so the body does not read as beads.
  const float r = dropRadius;
  for (Vec2 p : at) c.FillCircle(p, r * 2.1f, eng::Paint(edge));
  for (Vec2 p : at) c.FillCircle(p, r * 1.85f, eng::Paint(color));
  for (Vec2 p : at) {
    bool covered = false;
    // With a radius of 0.12, a drop is covered by another one 0.06 to 0.36 higher and less than
    // 0.18 to the side. The lower bound also keeps a drop from covering itself, and the upper one
    // lets a drop far above leave the shine alone. Each visible drop may be compared with all the
    // others, so the cost grows with the square of their number.
    for (Vec2 q : at)
      if (q.y > p.y + r * 0.5f && q.y < p.y + r * 3 && std::fabs(q.x - p.x) < r * 1.5f) {
        covered = true;
        break;
      }
    if (!covered) c.FillEllipse(p + Vec2{0, r * 1.1f}, {r * 1.2f, r * 0.35f}, eng::Paint(shine));
  }
}

// A drop counts only if its body is awake and faster than 0.05, so slight jitter does not keep the
// liquid busy. Squared speeds are compared, which saves a square root.
bool LiquidManager::Moving() const {
  for (auto* rb : gameObject()->GetComponentsInChildren<eng::Rigidbody2D>(false))
    if (rb->IsAwake() && rb->velocity().SqrLength() > 0.05f * 0.05f) return true;
  return false;
}

const eng::ComponentType& LiquidGenarate::Type() {
  static eng::ComponentType& t = eng::Describe<LiquidGenarate>("LiquidGenarate")
                                     .Field("_numLiquid", &LiquidGenarate::_numLiquid, 0, 1000)
                                     .Field("_width", &LiquidGenarate::_width, 0, 20)
                                     .Field("_height", &LiquidGenarate::_height, 0, 20)
                                     .Field("liquidTemplate", &LiquidGenarate::liquidTemplate)
                                     .type();
  return t;
}

void LiquidGenarate::Awake() {
  eng::GameObject* tpl = liquidTemplate.get();
  if (!tpl || _numLiquid <= 0) return;
  // Rows across the source area, as many to a row as its shape suggests.
  const int perRow = std::max(1, static_cast<int>(std::round(std::sqrt(_numLiquid * std::max(_width, 0.01f) / std::max(_height, 0.01f)))));
  // Rounded up so that a part-filled last row still counts. Ten drops over a 1 by 1 area give
  // round(3.16) = 3 to a row and 4 rows, the last holding one drop. The floor of 0.01 on width and
  // height above keeps a flat area from dividing by zero.
  const int rows = (_numLiquid + perRow - 1) / perRow;
  for (int i = 0; i < _numLiquid; ++i) {
    const int col = i % perRow, row = i / perRow;
    // Columns run from edge to edge: 3 to a row at width 1 stand at -0.5, 0 and 0.5. A single
    // column, like a single row below, is centred at 0, as the divisor would be zero.
    const float x = perRow > 1 ? -_width * 0.5f + _width * static_cast<float>(col) / static_cast<float>(perRow - 1) : 0;
    const float y = rows > 1 ? -_height * 0.5f + _height * static_cast<float>(row) / static_cast<float>(rows - 1) : 0;
    eng::GameObject* drop = eng::CurrentScene().Instantiate(*tpl, gameObject());
    drop->transform().SetLocalPosition({x, y, 0});
    drop->SetActive(true);
  }
}

const eng::ComponentType& AlphaChannelPicker::Type() {
  static eng::ComponentType& t = eng::Describe<AlphaChannelPicker>("AlphaChannelPicker")
                                     .Field("WSpawner", &AlphaChannelPicker::WSpawner)
                                     .Field("wise", &AlphaChannelPicker::wise, -1, 1)
                                     .type();
  return t;
}

// The colour is read back from the manager on each frame, so a tint set elsewhere is kept and only
// its alpha is moved on.
void AlphaChannelPicker::Update() {
  LiquidManager* m = WSpawner.get();
  if (!m) return;
  color = m->color;
  color.a = std::clamp(color.a + static_cast<float>(wise) * 0.01f, 0.0f, 1.0f);
  // The clamp lands exactly on 0 or 1, which makes this test reliable: 0.995 rising becomes 1, the
  // direction flips, and the next frame gives 0.99. One full fade takes about 100 frames, however
  // long they last.
  if (color.a >= 1 || color.a <= 0) wise = -wise;
  m->SetMaterialColor(color);
}

// ---------------- bubble zone ----------------

const eng::ComponentType& BubbleZone::Type() {
  static eng::ComponentType& t =
      eng::Describe<BubbleZone>("BubbleZone").Field("c", &BubbleZone::c).Field("look", &BubbleZone::look).type();
  return t;
}

void BubbleZone::Awake() {
  // A collider or sound that is already set is kept; only a gap is filled.
  if (!c) c = GetComponent<eng::CircleCollider2D>();
  if (!bubbleFillSFX) bubbleFillSFX = eng::ClipLibrary::Get("bubble_pop");
}

void BubbleZone::OnTriggerEnter2D(eng::Collider2D* other) {
  if (!c || !c->enabled() || !other || !other->gameObject()->CompareTag("Ball")) return;
  auto* ball = other->gameObject()->GetComponent<BowlingBall>();
  if (!ball || ball->isDead) return;
  // Off before anything else: a second ball in the same step, or during the hide, passes by.
  c->SetEnabled(false);
  ball->Bubble();
  Hide();
  gadget::Sfx(bubbleFillSFX, 1);
}

// The look vanishes at once, but the object stays active for another 0.3 s. During that time it is
// the disabled collider that keeps the zone from catching a ball.
void BubbleZone::Hide() {
  gadget::Impact(transform()->position().xy());
  if (look) look->SetActive(false);
  Invoke([this] { Deactive(); }, 0.3f);
}

void BubbleZone::Deactive() { gameObject()->SetActive(false); }

// ---------------- balloon ----------------

const eng::ComponentType& Balloon::Type() {
  static eng::ComponentType& t =
      eng::Describe<Balloon>("Balloon").Field("rope", &Balloon::rope).Field("rb", &Balloon::rb).type();
  return t;
}

void Balloon::Awake() {
  if (!rb) rb = GetComponent<eng::Rigidbody2D>();
  if (!clip) clip = eng::ClipLibrary::Get("bubble_pop");
}

// Only the upward speed is limited, so a falling balloon keeps its pace: (-5, 4) becomes (-3, 2),
// while (0, -9) stays as it is.
Vec2 Balloon::Clamp(Vec2 v) { return {std::clamp(v.x, -3.0f, 3.0f), std::min(v.y, 2.0f)}; }

// The limit is applied again on each physics step, since forces and contacts can speed the body up
// between steps. `vel` keeps a copy of the limited value.
void Balloon::FixedUpdate() {
  if (!rb) return;
  const Vec2 v = Clamp(rb->velocity());
  rb->SetVelocity(v);
  vel = {v, 0};
}

void Balloon::Explode() {
  // Switching the object off at the end makes this check stop a second call, so the rope is sliced
  // and the sound played once per burst.
  if (!gameObject()->activeSelf()) return;
  gadget::Impact(transform()->position().xy());
  if (Rope* r = rope.get()) r->Slice();
  gadget::Sfx(clip, 1);
  gameObject()->SetActive(false);
}

// ---------------- pump ----------------

const eng::ComponentType& Pump::Type() {
  static eng::ComponentType& t = eng::Describe<Pump>("Pump")
                                     .Field("effector", &Pump::effector)
                                     .Field("bc", &Pump::bc)
                                     .Field("ps", &Pump::ps)
                                     .Field("handTut", &Pump::handTut)
                                     .type();
  return t;
}

void Pump::Awake() {
  eng::WorldPointer::Get();
  if (!pumpSFX) pumpSFX = eng::ClipLibrary::Get("pump");
  if (bc) bc->SetEnabled(false);
  // Off between puffs: an effector that is on keeps the level from ever reading as settled.
  if (effector) effector->SetEnabled(false);
  // The hint shows until a tap on it has been stored. The key is the same for all pumps, so one
  // lesson serves for each pump created later.
  if (handTut) handTut->SetActive(Prefs().GetInt("PumpTut", 0) == 0);
}

void Pump::OnWorldPointerDown(Vec2) { Puff(); }

void Pump::Puff() {
  ++puffs_;
  // The preference is written only while the hint is visible, so ordinary taps do not touch the
  // store.
  if (handTut && handTut->activeSelf()) {
    handTut->SetActive(false);
    Prefs().SetInt("PumpTut", 1);
  }
  // The enabled collider is also what blowing() reads, so from here until ResetPump the level
  // counts as busy.
  if (bc) bc->SetEnabled(true);
  if (effector) effector->SetEnabled(true);
  Invoke([this] { ResetPump(); }, 0.3f);
  gadget::Sfx(pumpSFX, 1);
  if (ps) ps->Play();
}

void Pump::ResetPump() {
  if (bc) bc->SetEnabled(false);
  if (effector) effector->SetEnabled(false);
}

// Reads only the size and offset of the box, so it also works between puffs, when the collider is
// disabled.
bool Pump::FacesSomething() const {
  const eng::BoxCollider2D* area = bc.get();
  if (!area) return false;
  // The offset is turned with the pump: at (1, 0) after a quarter turn to the left, an offset of
  // (0, 2) puts the centre at (-1, 0).
  const Vec2 centre = transform()->position().xy() + transform()->right() * area->offset.x + transform()->up() * area->offset.y;
  eng::Collider2D* near[16];
  // The circle's radius is half the longer side, 2 for a 2 by 4 box, so it reaches past the short
  // side and leaves out the corners. At most 16 colliders are looked at.
  const int n = eng::PhysicsWorld::Get().OverlapCircle(centre, std::max(area->size.x, area->size.y) * 0.5f, eng::kAllLayers, near, 16);
  for (int i = 0; i < n; ++i) {
    eng::Rigidbody2D* b = near[i]->attachedRigidbody();
    // Fixed or kinematic bodies would not give way to a puff, and liquid is not counted as a
    // target.
    if (b && b->bodyType == eng::RigidbodyType2D::Dynamic && near[i]->gameObject()->layer() != layer::Liquid) return true;
  }
  return false;
}

// ---------------- pipe ----------------

const eng::ComponentType& Pipe::Type() {
  static eng::ComponentType& t = eng::Describe<Pipe>("Pipe")
                                     .Field("blade", &Pipe::blade)
                                     .Field("stream", &Pipe::stream)
                                     .Field("power", &Pipe::power, 0, 10000)
                                     .type();
  return t;
}

void Pipe::Awake() {
  // Set once, so a later change of `power` does not reach the stream. A power of 5 gives a force
  // of 10.
  if (auto* s = stream.get()) s->forceMagnitude = power * 2;
}

void Pipe::Update() {
  // The step is per frame, not per second, so the blade turns faster at a higher frame rate.
  if (blade) blade->transform().SetLocalRotation(blade->transform().localRotation() + 12);
}

// Returns at the first busy gadget. The pumps come first, as theirs is a plain flag check, while
// the liquid needs a walk over its drops.
bool FloatersBusy(const eng::GameObject& level) {
  for (auto* p : level.GetComponentsInChildren<Pump>(false))
    if (p->blowing()) return true;
  for (auto* m : level.GetComponentsInChildren<LiquidManager>(false))
    if (m->Moving()) return true;
  return false;
}

}  // namespace game
