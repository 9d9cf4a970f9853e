#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_canvas.hpp"

namespace eng {

class Font;

// Draws every canvas in the UI overlay (after the world) and routes the pointer to widgets.
//
// Routing happens in FrameBegin. The system makes sure Input is registered before it, so
// a press or release is seen by widgets (and button listeners run) in the same frame's
// FrameBegin, before physics steps and every component's Update. Gameplay can therefore ask
// PressBeganOnWidget() in Update to leave presses on buttons alone.
class UiSystem : public Subsystem, public Overlay {
 public:
  static constexpr int kOverlayOrder = 100;

  static UiSystem& Get();
  static UiSystem* Find();  // null when the running engine has none yet
  UiSystem();
  ~UiSystem() override;

  // Topmost widget (raycast target) under a screen point: the canvas with the highest
  // sortingOrder first, then the last drawn widget. Null over empty space.
  GameObject* HitTest(Vec2 screen) const;
  bool PointerOverWidget() const;
  // Whether the current (or last) press began on a widget.
  bool PressBeganOnWidget() const { return pressBeganOnWidget_; }
  // Screen centre of an active, visible widget at a scene path ("Canvas/Home/PlayButton").
  std::optional<Vec2> LocateWidget(const std::string& objectPath) const;

  // Pointer routing; FrameBegin feeds these from Input, tests may call them directly.
  void PointerDown(Vec2 screen);
  void PointerUp(Vec2 screen);
  GameObject* pressedObject() const { return pressTarget_.get(); }

  // Draws every canvas. screenToCanvas maps logical screen pixels (y up) to canvas pixels.
  void Draw(Canvas& canvas, const Affine2& screenToCanvas, float pixelsPerLogical);
  int drawnLastFrame() const { return drawn_; }  // graphics drawn by the last Draw
  // Enabled root canvases in draw order (bottom first).
  std::vector<UiCanvas*> SortedCanvases() const;

  // The larger-text setting: texts that follow it (Text::followsTextScale) are laid out this
  // many times their font size, shrinking back (down to their smallest size) where that would
  // leave their rect. 1 = as built.
  float textScale = 1;
  Font& font();

  void AddCanvas(UiCanvas* c);
  void RemoveCanvas(UiCanvas* c);

  // Subsystem / Overlay
  void FrameBegin() override;
  void BeforeSceneClear() override;
  int overlayOrder() const override { return kOverlayOrder; }
  void DrawOverlay(Canvas& canvas, float pixelsPerLogicalPixel) override;
  // Finds the last graphic that paints the whole view opaquely; the coming Draw skips those
  // before it.
  bool CoversView(const Canvas& canvas, float pixelsPerLogicalPixel, const ViewportRect& view) override;

 private:
  GameObject* HitTree(const GameObject& go, const WidgetFrame& parent, GroupState gs, Vec2 p) const;

  std::vector<Handle<UiCanvas>> canvases_;  // in the order they were enabled
  Handle<GameObject> pressTarget_;  // receives the release
  Handle<GameObject> clickTarget_;  // gets the click when the release is over it
  bool pressBeganOnWidget_ = false;
  int drawn_ = 0;
  // Graphics, in drawing order, that CoversView found hidden for the Draw that follows it.
  size_t hidden_ = 0;
  bool coverKnown_ = false;
  std::unique_ptr<Font> font_;
};

// Registers every UI component type with the registry.
void RegisterUiTypes();
// Lets input scripts "tap" widgets by object path.
void InstallUiScriptHooks();

}  // namespace eng
