/*
 * Spawns, moves and draws short-lived particles. Each late update ages and moves the live ones,
 * removes the expired and then emits new ones at the set rate, up to the particle limit. Playing
 * and emitting are separate states, so a finished effect still counts as playing until its last
 * particle dies. Positions are kept in world or object space, and spawning, gravity and drawing
 * must agree on which.
 */
#include "engine/render/particle_system.hpp"

#include <array>
#include <cmath>

#include "engine/core/runtime.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/time.hpp"

namespace eng {

const ComponentType& ParticleSystem::Type() {
  static ComponentType& t = []() -> ComponentType& {
    using P = ParticleSystem;
    Describe<P> d("ParticleSystem");
    RendererFields(d)
        .Field("startLifetime", &P::startLifetime, 0, 1e4)
        .Field("startSpeed", &P::startSpeed, -1e4, 1e4)
        .Field("startSize", &P::startSize, 0, 1e4)
        .Field("startColor", &P::startColor)
        .Field("endColor", &P::endColor)
        .Field("gravity", &P::gravity, -1e3, 1e3)
        .Field("drag", &P::drag, 0, 1e3)
        .Field("emissionRate", &P::emissionRate, 0, 1e5)
        .Field("maxParticles", &P::maxParticles, 0, 100000)
        .Field("shapeRadius", &P::shapeRadius, 0, 1e4)
        .Field("coneAngle", &P::coneAngle, 0, 360)
        .Field("direction", &P::direction, -1e4, 1e4)
        .Field("loop", &P::loop)
        .Field("playOnAwake", &P::playOnAwake)
        .Field("duration", &P::duration, 0, 1e6)
        .Field("simulationSpace", &P::simulationSpace, 0, 1)
        .Field("particleShape", &P::particleShape, 0, 4)
        .Field("sizeOverLife", &P::sizeOverLife, 0, 1e3)
        .Field("fadeOut", &P::fadeOut);
    return d.type();
  }();
  return t;
}

void ParticleSystem::Play() {
  // Calling this during emission does not restart the cycle. Once emission has ended it starts a
  // new one, even with old particles still in flight.
  if (playing_ && emitting_) return;
  playing_ = emitting_ = true;
  time_ = 0;
  pending_ = 0;
}

// Without clear, live particles fly on to the end of their life, because Simulate moves them
// whether or not the system is playing.
void ParticleSystem::Stop(bool clear) {
  playing_ = emitting_ = false;
  pending_ = 0;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int n) {
  int room = std::max(0, maxParticles) - particleCount();
  n = std::min(n, room);
  if (n <= 0) return;
  // The reservation stops at 4096, so a huge limit does not claim its memory up front; the vector
  // grows past that when needed.
  particles_.reserve(static_cast<size_t>(std::min(std::max(0, maxParticles), 4096)));
  for (int i = 0; i < n; ++i) Spawn();
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  if (playOnAwake) {
    particles_.clear();
    // Reset first, or Play would return early and keep the old cycle's time.
    playing_ = emitting_ = false;
    Play();
  }
}

void ParticleSystem::LateUpdate() { Simulate(Time::deltaTime()); }

namespace {
// Bright party colours confetti picks from (multiplied by the start colour).
constexpr std::array<Color, 6> kConfetti = {Color::Hex(0xFFC93C), Color::Hex(0xFF6B6B), Color::Hex(0x4ED6A0),
                                            Color::Hex(0x5BC0F8), Color::Hex(0xB07CFF), Color::Hex(0xFF8FD0)};
}  // namespace

void ParticleSystem::Spawn() {
  // The number and order of draws from this generator shape every later particle, so adding or
  // moving one changes what a seed produces.
  Random& rng = Runtime::Get().cosmeticRandom;
  const Transform& t = *transform();
  const bool local = simulationSpace == Space::Local;
  // In local space the object's position and rotation are left out here, because Draw applies them
  // through its matrix.
  Vec2 origin = local ? Vec2{} : t.position().xy();
  float baseDeg = direction + (local ? 0.0f : t.rotation());

  Particle p;
  // The lower limit keeps the division by life in Draw valid.
  p.life = std::max(1e-3f, rng.Range(startLifetime.x, startLifetime.y));
  float speed = rng.Range(startSpeed.x, startSpeed.y);
  p.size = std::max(0.0f, rng.Range(startSize.x, startSize.y));
  float spread = std::clamp(coneAngle, 0.0f, 360.0f);
  float deg = baseDeg + rng.Range(-0.5f * spread, 0.5f * spread);
  // The square root spreads particles evenly over the disc: a draw of 0.25 gives half the radius,
  // which encloses a quarter of the area.
  float r = shapeRadius > 0 ? shapeRadius * std::sqrt(rng.Value()) : 0.0f;
  float a = rng.Value() * 2 * kPi;
  p.rot = rng.Range(0, 360);
  p.spin = rng.Range(-1, 1) * (particleShape == ParticleShape::Confetti ? 540.0f : 180.0f);
  p.tint = particleShape == ParticleShape::Confetti ? kConfetti[static_cast<size_t>(rng.RangeInt(0, 6))]
                                                    : Color{1, 1, 1, 1};
  p.pos = origin + Vec2{std::cos(a), std::sin(a)} * r;
  p.vel = Vec2{std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)} * speed;
  p.age = 0;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  // Written this way to turn away NaN as well as zero and negative steps.
  if (!(dt > 0)) return;
  Vec2 g{0, -9.81f * gravity};
  if (simulationSpace == Space::Local && gravity != 0) {
    // Gravity points down in the world, whichever way the emitter is turned.
    float r = -transform()->rotation() * kDeg2Rad;
    // Turns the world's down vector by the opposite of the object's rotation. At 90 degrees and
    // gravity 1 it becomes (-9.81, 0), which the object's rotation turns back to straight down.
    g = {-g.y * std::sin(r), g.y * std::cos(r)};
  }
  // Drag 2 over 0.1 s keeps 0.8 of the velocity. The clamp stops a long step from reversing it.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.vel = (p.vel + g * dt) * keep;
    p.pos += p.vel * dt;
    p.rot += p.spin * dt;
    // Survivors are packed towards the front in their old order, so the drawing order stays
    // stable.
    particles_[w++] = p;
  }
  particles_.resize(w);

  if (playing_ && emitting_) {
    float from = time_;
    time_ += dt;
    float active = dt;
    if (!loop && time_ >= duration) {
      // Only the part of the step inside the duration emits: from 4.9 s with a step of 0.3 s and a
      // duration of 5 s, that is 0.1 s.
      active = std::max(0.0f, duration - from);
      emitting_ = false;
    }
    pending_ += std::max(0.0f, emissionRate) * active;
    int n = static_cast<int>(pending_);
    // The fraction carries over: at rate 10 and steps of 0.25 s, 2.5 are owed, 2 spawn, and the
    // next step reaches 3. Whole particles that find no room are dropped, not owed.
    pending_ -= static_cast<float>(n);
    Emit(n);
    // The remainder is kept, so a long step does not shift the cycle.
    if (loop && duration > 0 && time_ >= duration) time_ = std::fmod(time_, duration);
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Draw(RenderContext& ctx) {
  if (particles_.empty()) return;
  Canvas& c = ctx.canvas;
  const Affine2 base = simulationSpace == Space::Local ? ctx.view * RenderMatrix(ctx) : ctx.view;
  // Ten corners alternating between radius 1 and 0.45, starting at the top; built once.
  static const std::array<Vec2, 10> kStar = [] {
    std::array<Vec2, 10> s{};
    for (int i = 0; i < 10; ++i) {
      float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5;
      float r = i % 2 ? 0.45f : 1.0f;
      s[static_cast<size_t>(i)] = {std::cos(a) * r, std::sin(a) * r};
    }
    return s;
  }();
  const bool local = simulationSpace == Space::Local;
  for (const Particle& p : particles_) {
    float t = p.age / p.life;
    float size = p.size * Lerp(1, sizeOverLife, t);
    if (size <= 0) continue;
    // Local positions are not in world units, so the visibility test applies to world-space
    // particles only.
    if (!local && !ctx.Visible(p.pos, size * 2)) continue;
    Color col = Tint(Tint(Color::Lerp(startColor, endColor, t), p.tint), color);
    // The fade starts slowly: halfway through life 75% of the alpha remains.
    if (fadeOut) col.a *= 1 - t * t;
    // About one step of an 8-bit channel, too faint to see.
    if (col.a <= 0.004f) continue;
    Paint paint(col);
    switch (particleShape) {
      case ParticleShape::Circle:
        c.SetTransform(base);
        c.FillCircle(p.pos, size * 0.5f, paint);
        break;
      case ParticleShape::Square:
        c.SetTransform(base * Affine2::TRS(p.pos, p.rot, {size, size}));
        c.FillRoundRect({-0.5f, -0.5f}, {1, 1}, 0.12f, paint);
        break;
      case ParticleShape::Star:
        c.SetTransform(base * Affine2::TRS(p.pos, p.rot, {size * 0.5f, size * 0.5f}));
        c.FillPolygon(kStar, paint);
        break;
      case ParticleShape::Confetti: {
        // A paper strip tumbling: its width swings as it turns over.
        float flip = std::cos(p.rot * 2.3f * kDeg2Rad);
        // Keeps a sliver visible when the strip is edge-on and stops the transform from collapsing
        // to zero width; the sign is preserved.
        if (std::fabs(flip) < 0.08f) flip = flip < 0 ? -0.08f : 0.08f;
        c.SetTransform(base * Affine2::TRS(p.pos, p.rot, {size * flip, size * 0.55f}));
        c.FillRect({-0.5f, -0.5f}, {1, 1}, paint);
        break;
      }
      case ParticleShape::Spark: {
        float speed = p.vel.Length();
        Vec2 dir = speed > 1e-4f ? p.vel / speed : Vec2{0, 1};
        // The streak trails behind the particle and grows with speed: at speed 4 it is 0.2 units
        // longer than the particle's size.
        float len = size + speed * 0.05f;
        c.SetTransform(base);
        c.FillCapsule(p.pos - dir * len, p.pos, size * 0.18f, paint);
        break;
      }
    }
  }
}

}  // namespace eng
