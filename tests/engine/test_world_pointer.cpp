/*
 * Plays a finger over a small world and checks which object's handler hears it. A helper turns a
 * world point into a screen point through the main camera, queues it as input and steps the
 * runtime one frame, so a press has to find its way back from screen to collider. Handlers write
 * what they hear to a log, and the tests compare whole logs, which catches missing, extra and
 * misordered calls alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/world_pointer.hpp"

using namespace eng;

namespace {

class Grip : public Component, public IWorldPointerHandler {
  SF_COMPONENT(Grip)
 public:
  std::vector<std::string> log;
  void OnWorldPointerDown(Vec2 w) override { Note("down", w); }
  void OnWorldPointerDrag(Vec2 w) override { Note("drag", w); }
  void OnWorldPointerUp(Vec2 w) override { Note("up", w); }
  // Only x is kept, rounded to a whole number, so 3.2 logs as 3 and small float errors from the
  // trip through screen space do not upset the comparison.
  void Note(const char* k, Vec2 w) { log.push_back(std::string(k) + " " + std::to_string(static_cast<int>(std::lround(w.x)))); }
};
const ComponentType& Grip::Type() {
  static ComponentType& t = Describe<Grip>("WorldPointerTestGrip").type();
  return t;
}

struct WorldPointerTest : ::testing::Test {
  Runtime rt;
  Camera* cam = nullptr;
  Grip* pad = nullptr;
  Grip* crate = nullptr;
  void SetUp() override {
    RegisterPhysicsTypes();
    PhysicsWorld::Get().SetGravity({0, 0});
    auto* c = rt.scene.CreateObject("Main Camera");
    c->SetTag("MainCamera");
    c->transform().SetPosition({0, 0, -10});
    cam = c->AddComponent<Camera>();
    WorldPointer::Get();
    // A pad whose collider is its own; a crate whose collider sits on a child of its body.
    auto* p = rt.scene.CreateObject("Pad");
    p->transform().SetPosition({-3, 0, 0});
    p->AddComponent<BoxCollider2D>()->size = {2, 1};
    pad = p->AddComponent<Grip>();
    auto* k = rt.scene.CreateObject("Crate");
    k->transform().SetPosition({3, 0, 0});
    k->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    crate = k->AddComponent<Grip>();
    // The shape has no handler of its own, so a press inside it, x from 2.5 to 3.5, must be passed
    // up to the crate's.
    rt.scene.CreateObject("Shape", k)->AddComponent<BoxCollider2D>()->size = {1, 1};
    // Scenery without a handler.
    auto* w = rt.scene.CreateObject("Wall");
    w->transform().SetPosition({0, 4, 0});
    w->AddComponent<BoxCollider2D>()->size = {2, 2};
  }
  void Pointer(Input::PointerAction a, Vec2 world) {
    Vec3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
    Input::Get().QueuePointer(a, s.xy());
    rt.Frame(Time::kFixedStep);
  }
};

TEST_F(WorldPointerTest, APressOnAGadgetIsItsUntilTheFingerLifts) {
  Pointer(Input::PointerAction::Down, {-3, 0});
  EXPECT_TRUE(WorldPointer::Get().PressBeganOnObject());
  Pointer(Input::PointerAction::Move, {0, 0});  // off the pad: still the pad's
  Pointer(Input::PointerAction::Move, {3, 0});  // over the crate: still the pad's
  Pointer(Input::PointerAction::Up, {3, 0});
  // The frame of the press logs a down and a drag at the same point, the frame of the lift only an
  // up: four inputs give five entries.
  EXPECT_EQ(pad->log, (std::vector<std::string>{"down -3", "drag -3", "drag 0", "drag 3", "up 3"}));
  EXPECT_TRUE(crate->log.empty());
  rt.Frame(Time::kFixedStep);
  EXPECT_EQ(pad->log.size(), 5u);  // nothing after the lift

  Pointer(Input::PointerAction::Down, {3.2f, 0.2f});  // the crate's child shape
  Pointer(Input::PointerAction::Up, {3.2f, 0.2f});
  EXPECT_EQ(crate->log, (std::vector<std::string>{"down 3", "drag 3", "up 3"}));
}

TEST_F(WorldPointerTest, PressesOnSceneryOrEmptySpaceReachNoOne) {
  // The wall covers y from 3 to 5, so the first point hits a collider without a handler and the
  // second hits nothing.
  for (Vec2 at : {Vec2{0, 4}, Vec2{0, -6}}) {
    Pointer(Input::PointerAction::Down, at);
    EXPECT_FALSE(WorldPointer::Get().PressBeganOnObject());
    Pointer(Input::PointerAction::Move, {-3, 0});  // dragging onto the pad does not take it
    Pointer(Input::PointerAction::Up, {-3, 0});
  }
  EXPECT_TRUE(pad->log.empty());
}

TEST_F(WorldPointerTest, AGadgetSwitchedOffMidDragLetsGo) {
  Pointer(Input::PointerAction::Down, {-3, 0});
  pad->gameObject()->SetActive(false);
  Pointer(Input::PointerAction::Move, {-2, 0});
  // The pad hears the release on the next frame, at the finger's new position, although the finger
  // is still down.
  EXPECT_EQ(pad->log, (std::vector<std::string>{"down -3", "drag -3", "up -2"}));
  EXPECT_EQ(WorldPointer::Get().pressed(), nullptr);
}

}  // namespace
