#pragma once
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"

namespace game {

// A bowling pin: knocks itself down when it tips past 45 degrees, moves fast or takes a
// hard hit, and reports the knock once.
class Pin : public eng::Component {
  SF_COMPONENT(Pin)
 public:
  bool isDead = false;
  eng::Handle<eng::Rigidbody2D> rb;
  eng::Handle<eng::MeshRenderer> mesh;
  eng::Handle<eng::PolygonCollider2D> pc;
  eng::Handle<eng::BoxCollider2D> bc;
  eng::Handle<eng::TextMesh> text;

  void Awake() override;
  void Update() override;
  void OnCollisionEnter2D(const eng::Collision2D& col) override;

  void ChangeSkin(int rd);
  void SetText(int index);
  void Explode(eng::Vec3 force);
};

}  // namespace game
