#pragma once
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/runtime.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/viewport.hpp"

namespace eng {

class Camera;
class Font;
class RenderSystem;

// Screen-space layer drawn after the world (the UI). On entry the canvas transform maps the
// logical screen's top-left corner to (0, 0) in canvas pixels (y down) and the clip is the
// screen's area: a logical point (x, y), origin bottom left, is at
// (x * k, (Screen::height() - y) * k) with k = pixelsPerLogicalPixel.
class Overlay {
 public:
  virtual ~Overlay();
  virtual int overlayOrder() const = 0;
  virtual void DrawOverlay(Canvas& canvas, float pixelsPerLogicalPixel) = 0;
  // Whether the coming DrawOverlay paints every pixel of `view` (canvas pixels) opaquely,
  // hiding the world under it. Asked with the canvas as DrawOverlay will get it, just before.
  virtual bool CoversView(const Canvas& /*canvas*/, float /*pixelsPerLogicalPixel*/, const ViewportRect& /*view*/) {
    return false;
  }

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
};

// Keeps the enabled renderers and cameras and draws a frame on request (the platform asks;
// headless runs never do).
class RenderSystem : public Subsystem {
 public:
  static RenderSystem& Get();
  RenderSystem() = default;
  ~RenderSystem() override;

  // Draws the world through the main camera, then the overlays, into the whole canvas.
  void RenderFrame(Canvas& canvas);

  void AddOverlay(Overlay* o);
  void RemoveOverlay(Overlay* o);

  Camera* mainCamera() const;
  const std::vector<Camera*>& cameras() const { return cameras_; }
  size_t rendererCount() const { return renderers_.size(); }
  int drawnLastFrame() const { return drawn_; }
  const ScreenMapping& lastMapping() const { return mapping_; }

  // The bold face used for text on objects (loaded on first use).
  Font& font();

  // Scratch buffers renderers may use while drawing (contents are theirs until they return).
  std::vector<Vec2> scratchPoints;
  std::vector<Canvas::Vertex> scratchVertices;
  std::vector<uint32_t> scratchIndices;

 private:
  friend class Renderer;
  friend class Camera;
  void Register(Renderer* r);
  void Unregister(Renderer* r);
  void Register(Camera* c);
  void Unregister(Camera* c);

  std::vector<Renderer*> renderers_;  // unordered; sorted into drawList_ each frame
  std::vector<Renderer*> drawList_;
  std::vector<Camera*> cameras_;      // creation order
  std::vector<Overlay*> overlays_;    // in the order they were added
  std::vector<Overlay*> overlayList_; // this frame's, sorted by order
  bool drawing_ = false;
  std::unique_ptr<Font> font_;
  ScreenMapping mapping_;
  uint64_t nextSeed_ = 1;
  int drawn_ = 0;
};

}  // namespace eng
