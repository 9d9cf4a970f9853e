#pragma once
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace eng {

class RenderSystem;

// Orthographic 2D camera. The view follows the object's world position and rotation, so a
// parent rig that moves or shakes moves the view. Screen points are logical screen pixels
// (eng::Screen), origin bottom left.
class Camera : public Component {
  SF_COMPONENT(Camera)
 public:
  float orthographicSize = 10;  // half the visible height in world units
  Color backgroundColor = Color::Hex(0x1B2350);
  float depth = 0;

  Camera();
  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();

  float aspect() const;  // Screen::width / Screen::height
  // z of the screen point = distance in front of the camera; world z = camera z + z.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // World units -> logical screen pixels (y up).
  Affine2 WorldToScreenMatrix() const;
  float screenPixelsPerUnit() const;
  Vec2 viewSize() const { return {2 * HalfHeight() * aspect(), 2 * HalfHeight()}; }

  uint64_t creationSerial() const { return serial_; }

 private:
  friend class RenderSystem;
  float HalfHeight() const { return orthographicSize > 1e-4f ? orthographicSize : 1e-4f; }
  RenderSystem* system_ = nullptr;
  uint64_t serial_ = 0;
};

// Points eng::InputScript::worldToScreen at Camera::main(), so scripted swipes in world
// units land where the player would touch.
void InstallCameraConversions();

}  // namespace eng
