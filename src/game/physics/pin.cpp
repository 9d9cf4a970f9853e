/*
 * Takes a pin from standing to knocked down. Awake gathers the components and leaves the box
 * collider on and the polygon collider off. Update and OnCollisionEnter2D then watch for a reason
 * to fall and hand a push to Explode, which sets isDead, swaps the colliders and has the enclosing
 * LevelMap check itself. isDead silences both watchers, yet a later Explode still pushes the
 * fallen pin.
 */
#include "game/physics/pin.hpp"

#include <cmath>

#include "engine/core/random.hpp"
#include "game/art/skins.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"

namespace game {

const eng::ComponentType& Pin::Type() {
  static eng::ComponentType& t = eng::Describe<Pin>("Pin")
                                     .Field("isDead", &Pin::isDead)
                                     .Field("text", &Pin::text)
                                     .type();
  return t;
}

void Pin::Awake() {
  rb = GetComponent<eng::Rigidbody2D>();
  mesh = GetComponent<eng::MeshRenderer>();
  pc = GetComponent<eng::PolygonCollider2D>();
  bc = GetComponent<eng::BoxCollider2D>();
  if (bc) bc->SetEnabled(true);
  if (pc) pc->SetEnabled(false);
  ChangeSkin(-1);
}

// An rd of -1 means the pin chosen in PrefInfo1. Skin 0 is the one that shows the text.
void Pin::ChangeSkin(int rd) {
  if (!mesh) mesh = GetComponent<eng::MeshRenderer>();
  if (rd == -1) rd = PrefInfo1::Get().GetCurrentPin();
  if (text) text->gameObject()->SetActive(rd == 0);
  if (mesh) mesh->SetMaterial(art::PinMaterial(rd));
}

void Pin::SetText(int index) {
  if (text) text->SetText(std::to_string(index));
}

void Pin::Update() {
  if (isDead || !rb) return;
  float rot = rb->rotation();
  if (std::fabs(rot) > 45.0f || rb->velocity().Length() > 10.0f) {
    auto& r = eng::Random::Global();
    float a = r.Range(2, 4), b = r.Range(2, 4);
    // The push follows the lean: at -50 degrees s is -1, and a fast pin with rotation 0 goes to
    // the positive side.
    float s = rot < 0 ? -1.0f : 1.0f;
    Explode({s * a, b, 0});
  }
}

void Pin::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (isDead || !col.rigidbody) return;
  float v2 = col.relativeVelocity.SqrLength();
  // Energy is half the other body's mass times speed squared: mass 1 at speed 11 gives 60.5,
  // enough from a ball but not from a pin.
  float e = 0.5f * col.rigidbody->mass * v2;
  eng::GameObject* other = col.collider ? col.collider->gameObject() : nullptr;
  if (!other) return;
  bool isBall = other->CompareTag("Ball"), isPin = other->CompareTag("Pin");
  if (!((isBall && e > 50.0f) || (isPin && e > 100.0f))) return;
  eng::Vec2 point = col.contacts.empty() ? transform()->position().xy() : col.contacts[0].point;
  if (isPin) PlayEffect(EffectType::Impact, {point, 0});
  PlayEffect(EffectType::Impact2, {point, 0});
  auto& r = eng::Random::Global();
  float a = static_cast<float>(r.RangeInt(16, 25));
  float b = static_cast<float>(r.RangeInt(10, 20));
  float d = point.x < transform()->localPosition().x ? 1.0f : -1.0f;
  Explode({d * a, b, 0});
}

void Pin::Explode(eng::Vec3 force) {
  bool knockedNow = false;
  if (!isDead) {
    isDead = true;
    if (pc) pc->SetEnabled(true);
    if (bc) bc->SetEnabled(false);
    knockedNow = true;
  }
  if (rb) {
    auto& r = eng::Random::Global();
    eng::Vec2 off;
    // Draws again until the point lies in the unit circle: (0.9, 0.9) has squared length 1.62 and
    // is refused. Pushing off centre makes the pin spin.
    do {
      off = {r.Range(-1, 1), r.Range(-1, 1)};
    } while (off.SqrLength() > 1.0f);
    rb->AddForceAtPosition(force.xy(), rb->position() + off, eng::ForceMode2D::Impulse);
  }
  // Only the level this pin stands in counts it; pins of the home scenery belong to none.
  if (knockedNow)
    if (auto* map = gameObject()->GetComponentInParent<LevelMap>()) map->Check();
}

}  // namespace game
