#pragma once
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"

namespace game {

// Invisible walls just outside the left and right screen edges, so balls cannot roll off.
// They follow the camera rig: up and down at once (a wall moving along itself pushes
// nothing), sideways only once the rig has come to rest, so a wall never sweeps through a
// round on its way to the next one.
class ColliderWithScreenSize : public eng::Component {
  SF_COMPONENT(ColliderWithScreenSize)
 public:
  static inline ColliderWithScreenSize* Instance = nullptr;
  float colDepth = 4;
  float zPosition = 0;
  eng::Vec2 screenSize;
  eng::Handle<eng::GameObject> leftCollider, rightCollider;
  eng::Vec3 cameraPos;
  // The walls are made on waking, before any level: every level then starts with them
  // already in the physics world, the first one played as much as a retried one.
  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  // At once where the rig stands now, as if the run had started there: a level start moves
  // the rig home, and walls left where the last level took them would differ from a fresh
  // process's for the first steps.
  void StandAtRig();

 private:
  void BuildWalls();
  void PlaceWalls(eng::Vec3 centre);
  eng::Vec3 rigSeen_{}, cameraOffset_{}, wallsAt_{};
};

// Sways or drifts the background pattern's offset ("_Offset" x) every frame.
class ScrollTexture : public eng::Component {
  SF_COMPONENT(ScrollTexture)
 public:
  float speed = 1;
  int direct = -1;
  float speedMove = 0.01f;
  bool isLoop = false;
  eng::Vec2 offset{1, 1};  // what the material's "_Offset" would hold (x, y)
  void Update() override;
};

// The level background: the chapter's gradient art filling the camera's view, with the
// scrolling pattern layer on top.
class BackgroundView : public eng::Renderer {
  SF_COMPONENT(BackgroundView)
 public:
  int style = -1;  // -1: the chapter's, from the background manager
  void Draw(eng::RenderContext& ctx) override;
};

}  // namespace game
