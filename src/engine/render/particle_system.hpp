#pragma once
#include <vector>

#include "engine/render/renderer.hpp"

namespace eng {

// Simple particles: spawned in a disc, flying in a cone, pulled by gravity, fading and
// shrinking over their life. Simulated in game time in the late phase with the runtime's
// seeded random source, so a frozen time scale freezes them and replays match.
class ParticleSystem : public Renderer {
  SF_COMPONENT(ParticleSystem)
 public:
  enum class Space { World = 0, Local = 1 };
  enum class ParticleShape { Circle = 0, Square = 1, Star = 2, Confetti = 3, Spark = 4 };

  Vec2 startLifetime{0.6f, 1.2f};  // seconds, min/max
  Vec2 startSpeed{1.5f, 3.0f};     // world units per second
  Vec2 startSize{0.15f, 0.3f};     // world units
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  float gravity = 0;               // times 9.81 world units/s^2, downward
  float drag = 0;                  // velocity lost per second, as a fraction
  float emissionRate = 10;         // per second while playing
  int maxParticles = 256;
  float shapeRadius = 0;           // spawn disc
  float coneAngle = 360;           // degrees of spread; 360 = all around
  float direction = 90;            // degrees, 0 = right, 90 = up (plus the object's rotation)
  bool loop = true;
  bool playOnAwake = true;
  float duration = 5;              // seconds of emission per cycle
  Space simulationSpace = Space::World;
  ParticleShape particleShape = ParticleShape::Circle;
  float sizeOverLife = 1;          // size factor at the end of life
  bool fadeOut = true;

  struct Particle {
    Vec2 pos, vel;  // in the simulation space
    float age, life;
    float size;
    float rot, spin;  // degrees, degrees per second
    Color tint;
  };

  void Play();
  void Stop(bool clear = false);
  void Emit(int n);
  void Burst(int n) { Emit(n); }
  void Clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  void SetStartColor(Color c) { startColor = c; }
  void SetStartSize(float s) { startSize = {s, s}; }

  // Advances by dt seconds of game time (the late phase calls it with the frame's time).
  void Simulate(float dt);

  void OnEnable() override;
  void LateUpdate() override;
  void Draw(RenderContext& ctx) override;

 private:
  void Spawn();
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float pending_ = 0;  // fractional particles owed to the emission rate
};

using ParticleSimulationSpace = ParticleSystem::Space;
using ParticleShape = ParticleSystem::ParticleShape;

}  // namespace eng
