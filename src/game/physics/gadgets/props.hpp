#pragma once
#include <array>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/feedback/sound_manager.hpp"

namespace game {

// Plain physical props: they only give sound and impact feedback.

// A heavy block: a contact whose energy, ½ × own mass × |relative velocity|², is above
// `threshold` joules thuds, shakes the camera a little and puffs at the first contact point.
class PhysicBlock : public eng::Component {
  SF_COMPONENT(PhysicBlock)
 public:
  eng::Handle<eng::Rigidbody2D> rb;
  std::vector<Clip> impactSFXs;
  float threshold = 800;

  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
  int hits() const { return hits_; }

 private:
  int hits_ = 0;
};

// A ball-like prop tagged "Sphere" (portals and buttons take it); its shine keeps upright.
class Sphere : public eng::Component {
  SF_COMPONENT(Sphere)
 public:
  eng::Handle<eng::GameObject> mask;
  eng::Vec3 offsetPos;
  eng::Vec3 defaultAngle{38.378f, 0, 0};

  void Awake() override;
  void Update() override;
};

// A stick that clacks when it strikes something faster than `minBreak` world units a second.
class StickController : public eng::Component {
  SF_COMPONENT(StickController)
 public:
  eng::Handle<eng::Rigidbody2D> _rigid;
  float f = 0;
  float minBreak = 1;

  void Awake() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
};

// A block that clacks when it meets another block or the ground.
class BlockController : public eng::Component {
  SF_COMPONENT(BlockController)
 public:
  void OnCollisionEnter2D(const eng::Collision2D& col) override;
};

enum class ObjectColor { brown = 0, blue = 1, pink = 2, green = 3, yellow = 4, orange = 5 };

// A coloured shape. Every colour but brown makes a shape that is not round count as ground.
class ColorObjectController : public eng::Component {
  SF_COMPONENT(ColorObjectController)
 public:
  std::array<eng::Color, 6> listColor{eng::Color::Hex(0xA0693C), eng::Color::Hex(0x4FA3FF), eng::Color::Hex(0xFF7EB6),
                                      eng::Color::Hex(0x5CD65C), eng::Color::Hex(0xFFD23F), eng::Color::Hex(0xFF8C2E)};
  eng::Handle<eng::SpriteRenderer> spriteRenderer;
  int color = 0;  // an ObjectColor
  bool isCircle = false;

  void Awake() override;
  void ChangeColor(int cl);
};

}  // namespace game
