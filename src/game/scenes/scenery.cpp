/*
 * Builds the side walls that fence the play area and draws the background behind it. The wall
 * component sizes its walls once from the camera's view, then moves them in fixed steps by
 * comparing the rig's position with the one it saw last. Separately, the scroll component does no
 * drawing: it advances an offset, which the background view reads from the same object when it
 * draws the pattern.
 */
#include "game/scenes/scenery.hpp"

#include <cmath>

#include "engine/core/runtime.hpp"
#include "engine/core/screen.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/art_registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/feedback/background_manager.hpp"
#include "game/layers.hpp"

namespace game {

const eng::ComponentType& ColliderWithScreenSize::Type() {
  static eng::ComponentType& t = eng::Describe<ColliderWithScreenSize>("ColliderWithScreenSize")
                                     .Field("colDepth", &ColliderWithScreenSize::colDepth, 0.01, 1000)
                                     .Field("zPosition", &ColliderWithScreenSize::zPosition)
                                     .type();
  return t;
}

void ColliderWithScreenSize::Awake() {
  Instance = this;
  BuildWalls();
}
void ColliderWithScreenSize::OnDestroy() {
  // A newer instance may have taken the pointer since this one woke, and must not be cleared by
  // the older one's end.
  if (Instance == this) Instance = nullptr;
}

void ColliderWithScreenSize::BuildWalls() {
  auto& scene = eng::CurrentScene();
  eng::GameObject* right = scene.CreateObject("RightCollider", gameObject());
  eng::GameObject* left = scene.CreateObject("LeftCollider", gameObject());
  for (auto* w : {right, left}) {
    w->SetLayer(layer::BackGround);
    w->AddComponent<eng::BoxCollider2D>();
  }
  rightCollider = right;
  leftCollider = left;
  auto* cam = eng::Camera::main();
  if (!cam) return;
  // The rig may be sliding in already (a level started at once): the walls stand where the
  // camera is when the rig is home, and follow it from there.
  cameraPos = cam->transform()->position();
  if (auto* rig = cam->transform()->parent()) {
    // Home is the rig at the origin, so the camera's local position is also its world position
    // there. The offset is kept to turn later rig positions into wall centres.
    cameraOffset_ = cam->transform()->localPosition();
    cameraPos = cameraOffset_;
    rigSeen_ = rig->position();
  }
  wallsAt_ = cameraPos;
  float w = static_cast<float>(eng::Screen::width()), h = static_cast<float>(eng::Screen::height());
  eng::Vec3 p0 = cam->ScreenToWorldPoint({0, 0, 0});
  eng::Vec3 pw = cam->ScreenToWorldPoint({w, 0, 0});
  eng::Vec3 ph = cam->ScreenToWorldPoint({0, h, 0});
  // Distances between world points do not depend on where the camera stands, so a rig caught in
  // mid-slide still gives the right half width and half height.
  screenSize.x = eng::Vec3::Distance(p0, pw) * 0.5f;
  screenSize.y = eng::Vec3::Distance(p0, ph) * 0.5f;
  eng::Vec3 scale{colDepth, 2 * screenSize.y, colDepth};
  for (auto* wall : {right, left}) wall->transform().SetLocalScale(scale);
  PlaceWalls(cameraPos);
}

// Half the wall's thickness is added so that its inner face, not its middle, lies on the screen
// edge. With a half width of 5 and a colDepth of 4 the wall centres are 7 from the middle and
// their inner faces 5.
void ColliderWithScreenSize::PlaceWalls(eng::Vec3 centre) {
  wallsAt_ = centre;
  const float half = screenSize.x + colDepth * 0.5f;
  rightCollider->transform().SetPosition({centre.x + half, centre.y, zPosition});
  leftCollider->transform().SetPosition({centre.x - half, centre.y, zPosition});
}

// Skips the rest test of FixedUpdate and moves the walls sideways at once. Recording the rig's
// position as seen makes the next fixed step compare against this place and not the one before the
// jump.
void ColliderWithScreenSize::StandAtRig() {
  auto* cam = eng::Camera::main();
  eng::Transform* rig = cam ? cam->transform()->parent() : nullptr;
  if (!rig || !leftCollider || !rightCollider) return;
  rigSeen_ = rig->position();
  PlaceWalls(rigSeen_ + cameraOffset_);
}

void ColliderWithScreenSize::FixedUpdate() {
  auto* cam = eng::Camera::main();
  eng::Transform* rig = cam ? cam->transform()->parent() : nullptr;
  if (!rig || !leftCollider || !rightCollider) return;
  // The rig, not the camera: a shake moves only the camera and must not move the walls.
  const eng::Vec3 now = rig->position();
  // At rest means that x has barely changed since the last fixed step. For a rig sliding from 0 to
  // 20 the walls keep their old x throughout and jump to the new one on the first step where x
  // repeats.
  const bool atRest = std::fabs(now.x - rigSeen_.x) < 1e-4f;
  rigSeen_ = now;
  eng::Vec3 centre = wallsAt_;
  if (atRest) centre.x = now.x + cameraOffset_.x;
  centre.y = now.y + cameraOffset_.y;
  // Compared with the last placed centre, not the last step, so tiny drifts add up until they do
  // move the walls.
  if (std::fabs(centre.x - wallsAt_.x) < 1e-4f && std::fabs(centre.y - wallsAt_.y) < 1e-4f) return;
  PlaceWalls(centre);
}

const eng::ComponentType& ScrollTexture::Type() {
  static eng::ComponentType& t = eng::Describe<ScrollTexture>("ScrollTexture")
                                     .Field("speed", &ScrollTexture::speed)
                                     .Field("direct", &ScrollTexture::direct, -1, 1)
                                     .Field("speedMove", &ScrollTexture::speedMove)
                                     .Field("isLoop", &ScrollTexture::isLoop)
                                     .type();
  return t;
}

// When looping, speed is the swaying value itself: from 1 with direct -1 it falls by 0.01 a frame
// to about 0.9, turns, and climbs to about 1.1. It has to start inside that band, because direct
// flips on each frame spent outside it. The step is per frame and takes no account of elapsed
// time.
void ScrollTexture::Update() {
  if (isLoop) {
    speed += static_cast<float>(direct) * 0.01f;
    if (speed <= 0.9f || speed >= 1.1f) direct = -direct;
  } else {
    speed -= speedMove * static_cast<float>(direct);
  }
  offset = {speed, 1};
}

const eng::ComponentType& BackgroundView::Type() {
  static eng::ComponentType& t = eng::Describe<BackgroundView>("BackgroundView")
                                     .Field("style", &BackgroundView::style, -1, 64)
                                     .Field("sortingLayer", &BackgroundView::sortingLayer, -1000, 1000)
                                     .type();
  return t;
}

void BackgroundView::Draw(eng::RenderContext& ctx) {
  int s = style >= 0 ? style : BackGroundManager::currentChapterStyle();
  eng::Vec2 c = (ctx.worldMin + ctx.worldMax) * 0.5f;
  eng::Vec2 size = ctx.worldMax - ctx.worldMin;
  eng::ArtParams p;
  p.size = size;
  p.time = 0;
  p.seed = static_cast<uint64_t>(s);
  // Twelve art names are shared by all styles, while the seed keeps the full number: style 14
  // draws background_2 with seed 14.
  std::string name = "background_" + std::to_string(s % 12);
  eng::Affine2 model = eng::Affine2::TRS(c, 0, {1, 1});
  eng::detail::DrawArt(ctx, *this, name, model, p, "BackgroundView");
  if (auto* scroll = GetComponent<ScrollTexture>()) {
    // A copy of the parameters carries the scroll offset as time, so the pattern moves and the
    // gradient beneath stays at time 0.
    eng::ArtParams q = p;
    q.time = scroll->offset.x;
    eng::detail::DrawArt(ctx, *this, "background_pattern", model, q, "BackgroundView");
  }
}

}  // namespace game
