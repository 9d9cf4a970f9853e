/*
 * Plays one-shot particle bursts: a big blast, a smoke puff with a scorch, and coloured splinters.
 * Active places the effect through Begin and then restarts its emitters, so one object can serve
 * for burst after burst. IsActive reads a leading emitter where the effect has one set, and
 * otherwise whether the object is active.
 */
#include "game/feedback/explosions.hpp"

#include <algorithm>

#include "engine/audio/clip_library.hpp"
#include "engine/physics/physics.hpp"
#include "game/services/device/vibration.hpp"

namespace game {

namespace {
void Restart(eng::ParticleSystem* ps) {
  if (!ps) return;
  ps->Stop(true);
  ps->Play();
}
}  // namespace

const eng::ComponentType& Explosion::Type() {
  static eng::ComponentType& t = eng::Describe<Explosion>("Explosion", &BurstEffect::Type())
                                     .Field("Main", &Explosion::Main)
                                     .Field("Ring", &Explosion::Ring)
                                     .Field("Sparks", &Explosion::Sparks)
                                     .Field("Flash", &Explosion::Flash)
                                     .Field("Debris", &Explosion::Debris)
                                     .type();
  return t;
}

// Force 4 or less gives 0.2, force 10 gives 0.38, and force 14 or more gives 0.5.
float Explosion::RingSize(float force) { return std::clamp(force, 4.0f, 14.0f) * 0.3f / 10 + 0.08f; }

void Explosion::Active(eng::Vec3 pos) {
  Begin(pos);
  Play();
}

void Explosion::Active(eng::Vec3 pos, float force) {
  const float size = RingSize(force);
  // Ring particles vary by 0.1 below the size, so force 10 gives 0.28 to 0.38. This is written
  // before Active(pos) restarts the rings, so the new burst takes it.
  for (auto& r : Ring)
    if (r) r->startSize = {std::max(0.1f, size - 0.1f), size};
  Active(pos);
}

void Explosion::Play() {
  Restart(Main.get());
  for (auto& r : Ring) Restart(r.get());
  Restart(Sparks.get());
  Restart(Flash.get());
  for (auto& d : Debris) Restart(d.get());
}

// Main alone decides when it is set, even if sparks or debris outlast it; the first ring stands in
// for it.
bool Explosion::IsActive() const {
  if (Main) return Main->isPlaying();
  if (!Ring.empty() && Ring[0]) return Ring[0]->isPlaying();
  return gameObject()->activeInHierarchy();
}

const eng::ComponentType& ExplodeFX::Type() {
  static eng::ComponentType& t = eng::Describe<ExplodeFX>("ExplodeFX", &BurstEffect::Type())
                                     .Field("ps", &ExplodeFX::ps)
                                     .Field("blackPS", &ExplodeFX::blackPS)
                                     .type();
  return t;
}

void ExplodeFX::Active(eng::Vec3 pos) {
  Begin(pos);
  if (ps) {
    ps->startColor = {0, 0, 0, 1};
    Restart(ps.get());
  }
  Restart(blackPS.get());
  // Looks only: a query, never a push, so no stored play changes.
  eng::RaycastHit2D hit[1];
  // The ray reaches 1 unit down. With no hit the scorch plays on, and a "Straight" hit at 0.03
  // keeps it too; one at 0.05 or more, or a collider without that word in its name, stops it.
  const int n = eng::PhysicsWorld::Get().Raycast(pos.xy(), {0, -1}, 1, eng::kAllLayers, hit, 1);
  if (n > 0 && hit[0].collider && blackPS) {
    const bool straight = hit[0].collider->gameObject()->name().find("Straight") != std::string::npos;
    if (!straight || hit[0].distance >= 0.05f) blackPS->Stop(true);
  }
}

void ExplodeFX::Active(eng::Vec3 pos, eng::Color c, bool) {
  Active(pos);
  // Set after Active(pos), which writes black and would wipe the colour.
  if (ps) ps->startColor = c;
}

bool ExplodeFX::IsActive() const { return ps ? ps->isPlaying() : gameObject()->activeInHierarchy(); }

const eng::ComponentType& ExplodeEffect::Type() {
  static eng::ComponentType& t = eng::Describe<ExplodeEffect>("ExplodeEffect", &BurstEffect::Type())
                                     .Field("debrisPs", &ExplodeEffect::debrisPs)
                                     .Field("ani", &ExplodeEffect::ani)
                                     .type();
  return t;
}

void ExplodeEffect::Active(eng::Vec3 pos, eng::Color c, bool vibration) {
  Begin({0, 0, 0});
  transform()->SetLocalPosition(pos);
  if (ani) ani->Play("explode_ani");
  for (auto& d : debrisPs) {
    if (!d) continue;
    d->startColor = c;
    Restart(d.get());
  }
  // Looked up on first use and kept; after a null result the next burst asks again.
  if (!explodeSFX) explodeSFX = eng::ClipLibrary::Get("bomb");
  if (auto* s = SoundManager::Instance; s && explodeSFX) s->PlaySFX(explodeSFX, 1);
  if (vibration) Vibrate(50);
}

}  // namespace game
