/*
 * Breaks a vessel either from a hard enough collision or from a direct call to GlassBreak, and
 * both ways end in the same one-time sequence. That sequence hides the intact picture, turns the
 * solid parts off, throws the listed shards along the blow and hides them again after shardLife.
 * The broken_ flag is shared by both entries: once it is set, later hits and calls return at once.
 * Awake has to run first, since it finds the body and hides the shards.
 */
#include "game/physics/gadgets/glass.hpp"

#include <cmath>

#include "engine/audio/clip_library.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/layers.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::Vec2;

const eng::ComponentType& GlassController::Type() {
  static eng::ComponentType& t = eng::Describe<GlassController>("GlassController")
                                     .Field("glass", &GlassController::glass)
                                     .Field("listPiece", &GlassController::listPiece)
                                     .Field("force", &GlassController::force, 0, 10000)
                                     .Field("breakSpeed", &GlassController::breakSpeed, 0.5, 100)
                                     .Field("tut", &GlassController::tut)
                                     .Field("isGlass", &GlassController::isGlass)
                                     .Field("isTeaCup", &GlassController::isTeaCup)
                                     .Field("isCup", &GlassController::isCup)
                                     .Field("isBottle", &GlassController::isBottle)
                                     .Field("_rigid", &GlassController::_rigid)
                                     .Field("shardLife", &GlassController::shardLife, 0.1, 10)
                                     .type();
  return t;
}

void GlassController::Awake() {
  if (!_rigid) _rigid = GetComponent<eng::Rigidbody2D>();
  if (!breakSFX) breakSFX = eng::ClipLibrary::Get("glass_break");
  for (auto& p : listPiece)
    if (p) p->SetActive(false);
  DisplayTut();
}

// Each kind has its own saved flag, written as soon as the hint is shown, so the next vessel of
// that kind hides it. With several kinds set, the last one in the table decides whether the hint
// stays visible; with none set, the hint is left as it was.
void GlassController::DisplayTut() {
  if (!tut) return;
  const std::pair<bool, const char*> kinds[] = {
      {isGlass, "GlassTut"}, {isTeaCup, "TeaCupTut"}, {isCup, "CupTut"}, {isBottle, "BottleTut"}};
  for (const auto& [is, key] : kinds) {
    if (!is) continue;
    if (Prefs().GetInt(key, 0) == 1) {
      tut->SetActive(false);
    } else {
      tut->SetActive(true);
      Prefs().SetInt(key, 1);
    }
  }
}

void GlassController::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (broken_ || !col.collider || col.collider->isTrigger) return;
  if (col.collider->gameObject()->layer() == layer::Liquid) return;  // a drop never breaks it
  const Vec2 v = col.relativeVelocity;
  // Only the size of the relative velocity counts, not mass or direction: at the default 4, a hit
  // at 3.9 does nothing and one at exactly 4 breaks it.
  if (v.Length() < breakSpeed) return;
  GlassBreak(v);
  // What struck it goes on through, slowed, instead of bouncing off glass that is gone.
  eng::Rigidbody2D* other = col.rigidbody;
  if (other && other->bodyType == eng::RigidbodyType2D::Dynamic) {
    const Vec2 own = _rigid ? _rigid->velocity() : Vec2{};
    other->SetVelocity((own + v) * 0.7f);
  }
}

void GlassController::StopSolidParts() {
  eng::GameObject* go = gameObject();
  auto child = [&](int i) { return i < static_cast<int>(go->children().size()) ? go->children()[static_cast<size_t>(i)].get() : nullptr; };
  // Parts are looked up by child index and collider type, so reordering the children would leave a
  // solid part standing. A missing child or collider is skipped.
  for (int i : {0, 1})
    if (eng::GameObject* c = child(i))
      if (auto* pc = c->GetComponent<eng::PolygonCollider2D>()) pc->SetEnabled(false);
  for (int i : {2, 3})
    if (eng::GameObject* c = child(i))
      if (auto* cc = c->GetComponent<eng::CircleCollider2D>()) cc->SetEnabled(false);
  if (eng::GameObject* c = child(2))
    if (auto* bc = c->GetComponent<eng::BoxCollider2D>()) bc->SetEnabled(false);
  if (eng::Rigidbody2D* rb = _rigid.get()) {
    // A kinematic body keeps whatever velocity it has, so both speeds are cleared before the
    // switch, or the vessel would drift on.
    rb->SetVelocity({0, 0});
    rb->SetAngularVelocity(0);
    rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
    rb->Sleep();
  }
}

void GlassController::GlassBreak(Vec2 dir) {
  if (broken_) return;
  broken_ = true;
  const float len = dir.Length();
  const Vec2 d = len > 1e-4f ? dir * (1.0f / len) : Vec2{0, -1};
  if (eng::GameObject* g = glass.get())
    for (size_t i = 0; i < 2 && i < g->children().size(); ++i) g->children()[i]->SetActive(false);
  StopSolidParts();
  if (tut) tut->SetActive(false);
  const Vec2 at = transform()->position().xy();
  gadget::Sfx(breakSFX, 1);
  gadget::Shake(0.08f, 0.1f);
  gadget::Impact(at);
  // A fixed spin per shard, not a random one: the shards are bodies, and a replay must put
  // every body where it was.
  float spin = 320;
  for (auto& h : listPiece) {
    eng::GameObject* p = h.get();
    if (!p) continue;
    p->SetActive(true);
    auto* rb = p->GetComponent<eng::Rigidbody2D>();
    if (!rb) continue;
    rb->AddForce(d * force);
    rb->SetAngularVelocity(spin);
    // The spin flips sign and grows by 15% from shard to shard: 320, -368, 423.2 and so on. A
    // shard without a body is skipped before this line and uses up no turn.
    spin = -spin * 1.15f;
  }
  Invoke(
      [this] {
        for (auto& h : listPiece)
          if (h) h->SetActive(false);
      },
      shardLife);
}

}  // namespace game
