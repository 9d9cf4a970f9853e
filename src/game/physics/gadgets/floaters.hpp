#pragma once
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/effector_2d.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/world_pointer.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/physics/gadgets/gadget_kit.hpp"
#include "game/physics/slice_controller.hpp"

namespace game {

class Rope;

// A pool: what falls in with more than `splashEnergy` joules of motion splashes. Drops of
// liquid pouring in are not counted, or a stream would splash drop after drop.
class WaterZone : public eng::Component {
  SF_COMPONENT(WaterZone)
 public:
  eng::Handle<eng::GameObject> pos;  // a point on the surface
  float splashEnergy = 1;

  void OnTriggerEnter2D(eng::Collider2D* other) override;
  int splashes() const { return splashes_; }

 private:
  int splashes_ = 0;
};

// Falling water whose picture scrolls down at `scrollSpeed`.
class Waterfall : public eng::Component {
  SF_COMPONENT(Waterfall)
 public:
  eng::Handle<eng::SpriteRenderer> renderer;
  eng::Vec2 scrollVector;
  float scrollSpeed = 0.34f;
  void Update() override;

 private:
  float time_ = 0;
};

// Draws the drops of liquid of its object's children as one merged blob: each drop a wide
// disc, outline under fill, so neighbours run together.
class LiquidManager : public eng::Renderer {
  SF_COMPONENT(LiquidManager)
 public:
  float dropRadius = 0.12f;
  void SetMaterialColor(eng::Color c) { color = c; }
  void Draw(eng::RenderContext& ctx) override;
  // True while some drop still moves.
  bool Moving() const;

 private:
  std::vector<eng::Vec2> scratch_;
};

// Makes `_numLiquid` drops from `liquidTemplate` at creation, laid in rows over the source
// area (drops made on one point would burst apart).
class LiquidGenarate : public eng::Component {
  SF_COMPONENT(LiquidGenarate)
 public:
  int _numLiquid = 10;
  float _width = 1, _height = 1;
  eng::Handle<eng::GameObject> liquidTemplate;

  void Awake() override;
};

// Fades the liquid's tint in and out, 0.01 of alpha a frame.
class AlphaChannelPicker : public eng::Component {
  SF_COMPONENT(AlphaChannelPicker)
 public:
  eng::Handle<LiquidManager> WSpawner;
  eng::Color color;
  int wise = 1;
  void Update() override;
};

// Wraps the first ball through it in a bubble; single use, switched off at once.
class BubbleZone : public eng::Component {
  SF_COMPONENT(BubbleZone)
 public:
  Clip bubbleFillSFX = nullptr;
  eng::Handle<eng::CircleCollider2D> c;
  eng::Handle<eng::GameObject> look;

  void Awake() override;
  void OnTriggerEnter2D(eng::Collider2D* other) override;
  void Hide();
  void Deactive();
};

// A balloon that floats up with the rope it carries; no faster than 3 sideways or 2 up.
class Balloon : public eng::Component, public ISliceBurstable {
  SF_COMPONENT(Balloon)
 public:
  eng::Handle<Rope> rope;
  eng::Handle<eng::Rigidbody2D> rb;
  Clip clip = nullptr;
  eng::Vec3 vel;

  void Awake() override;
  void FixedUpdate() override;
  void Explode() override;
  static eng::Vec2 Clamp(eng::Vec2 v);
};

// A bellows the player taps: each tap is a puff of 0.3 s pushing what is in front of it.
class Pump : public eng::Component, public eng::IWorldPointerHandler {
  SF_COMPONENT(Pump)
 public:
  eng::Handle<eng::AreaEffector2D> effector;
  eng::Handle<eng::BoxCollider2D> bc;
  eng::Handle<eng::ParticleSystem> ps;
  Clip pumpSFX = nullptr;
  eng::Handle<eng::GameObject> handTut;

  void Awake() override;
  void OnWorldPointerDown(eng::Vec2 world) override;
  void Puff();
  void ResetPump();
  bool blowing() const { return bc && bc->enabled(); }
  // A loose body lies where a puff would push it.
  bool FacesSomething() const;
  int puffs() const { return puffs_; }
  gadget::Throb throb;

 private:
  int puffs_ = 0;
};

// A pipe whose stream pushes what it meets along the pipe's up axis with `power` × 2 newtons.
class Pipe : public eng::Component {
  SF_COMPONENT(Pipe)
 public:
  eng::Handle<eng::GameObject> blade;
  eng::Handle<eng::AreaEffector2D> stream;
  float power = 5;

  void Awake() override;
  void Update() override;
};

// True while liquid still runs or a pump is puffing.
bool FloatersBusy(const eng::GameObject& level);

}  // namespace game
