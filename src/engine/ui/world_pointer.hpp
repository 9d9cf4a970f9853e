#pragma once
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/runtime.hpp"

namespace eng {

// Press, drag and release on objects of the world (crates, pads, pumps), for the nearest
// component on or above the object whose collider is under the finger. Positions are world units. A press belongs to one component until the finger lifts;
// Drag comes once per frame while held, including the frame of the press.
struct IWorldPointerHandler {
  virtual ~IWorldPointerHandler() = default;
  virtual void OnWorldPointerDown(Vec2 world) = 0;
  virtual void OnWorldPointerDrag(Vec2 world) { (void)world; }
  virtual void OnWorldPointerUp(Vec2 world) { (void)world; }
};

// Routes the finger to world handlers in FrameBegin, after the widgets had their turn: a
// press that began on a widget never reaches the world. Gameplay (the swipe) asks
// PressBeganOnObject() in Update to leave presses on gadgets alone.
class WorldPointer : public Subsystem {
 public:
  static WorldPointer& Get();
  static WorldPointer* Find();
  WorldPointer();

  bool PressBeganOnObject() const { return pressBeganOnObject_; }
  Component* pressed() const { return target_.get(); }

  void FrameBegin() override;
  void BeforeSceneClear() override;

 private:
  Component* HandlerAt(Vec2 world) const;
  Handle<Component> target_;
  bool pressBeganOnObject_ = false;
};

}  // namespace eng
