/*
 * Maps between world units and logical screen pixels from an object's position, rotation and
 * orthographic size. Both point conversions go through WorldToScreenMatrix, so they stay exact
 * counterparts. Cameras enter the render system when enabled and leave it when disabled or
 * destroyed, and the main camera is looked up there.
 */
#include "engine/render/camera.hpp"

#include <atomic>

#include "engine/core/registry.hpp"
#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_system.hpp"

namespace eng {

namespace {
// Relaxed order is enough, as only the uniqueness of the numbers matters.
std::atomic<uint64_t> g_nextCameraSerial{1};
}

const ComponentType& Camera::Type() {
  static ComponentType& t = Describe<Camera>("Camera")
                                .Field("orthographicSize", &Camera::orthographicSize, 0.01, 10000)
                                .Field("backgroundColor", &Camera::backgroundColor)
                                .Field("depth", &Camera::depth)
                                .type();
  return t;
}

Camera::Camera() : serial_(g_nextCameraSerial.fetch_add(1, std::memory_order_relaxed)) {}

Camera::~Camera() {
  // Covers a camera destroyed while still registered, which would leave the render system a
  // dangling pointer.
  if (system_) system_->Unregister(this);
}

void Camera::OnEnable() {
  if (!system_) RenderSystem::Get().Register(this);
}

void Camera::OnDisable() {
  if (system_) system_->Unregister(this);
}

Camera* Camera::main() {
  if (!Runtime::Exists()) return nullptr;
  auto* rs = Runtime::Get().FindSub<RenderSystem>();
  return rs ? rs->mainCamera() : nullptr;
}

float Camera::aspect() const {
  return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

float Camera::screenPixelsPerUnit() const { return static_cast<float>(Screen::height()) / (2 * HalfHeight()); }

Affine2 Camera::WorldToScreenMatrix() const {
  const Transform& t = *transform();
  Vec3 p = t.position();
  // The camera's own scale does not zoom: only position and rotation place the view.
  Affine2 pose = Affine2::TRS(p.xy(), t.rotation(), {1, 1});
  float k = screenPixelsPerUnit();
  // With a 540 x 960 screen and size 10, k is 960 / 20 = 48, and a point one unit right of the
  // camera lands at (318, 480).
  Affine2 toScreen{k, 0, 0, k, Screen::width() * 0.5f, Screen::height() * 0.5f};
  return toScreen * pose.Inverse();
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Vec2 w = WorldToScreenMatrix().Inverse().Apply(screen.xy());
  return {w, transform()->position().z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec2 s = WorldToScreenMatrix().Apply(world.xy());
  return {s, world.z - transform()->position().z};
}

void InstallCameraConversions() {
  InputScript::worldToScreen = [](Vec2 w) {
    Camera* c = Camera::main();
    // Without a camera the point passes through unchanged.
    return c ? c->WorldToScreenPoint(Vec3{w, 0}).xy() : w;
  };
}

}  // namespace eng
