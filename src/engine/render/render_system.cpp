/*
 * Keeps non-owning lists of renderers, cameras and overlays and draws a frame from them. Each
 * listed object points back to the system, and whichever side is destroyed first clears the link.
 * RenderFrame works on per-frame copies of the lists: overlays are first asked whether they cover
 * the view, then the world is drawn unless one does, then the overlays. An object removed during
 * the frame is nulled in its copy, so the loops must check for null.
 */
#include "engine/render/render_system.hpp"

#include <algorithm>

#include "engine/core/screen.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/raster/font.hpp"
#include "engine/time/time.hpp"

namespace eng {

Overlay::~Overlay() {
  if (system_) system_->RemoveOverlay(this);
}

RenderSystem& RenderSystem::Get() { return Runtime::Get().Sub<RenderSystem>(); }

RenderSystem::~RenderSystem() {
  for (Renderer* r : renderers_) r->system_ = nullptr;
  for (Camera* c : cameras_) c->system_ = nullptr;
  for (Overlay* o : overlays_) o->system_ = nullptr;
}

void RenderSystem::Register(Renderer* r) {
  r->system_ = this;
  r->index_ = renderers_.size();
  // Zero means no seed yet, so a renderer that is disabled and enabled again keeps its first one.
  if (r->seed_ == 0) r->seed_ = nextSeed_++ * 0x9E3779B97F4A7C15ull;
  renderers_.push_back(r);
}

void RenderSystem::Unregister(Renderer* r) {
  if (r->system_ != this) return;
  size_t i = r->index_;
  if (i < renderers_.size() && renderers_[i] == r) {
    // The last entry fills the gap, so its stored index must follow: removing A from [A, B, C]
    // leaves [C, B] with C at 0.
    renderers_[i] = renderers_.back();
    renderers_[i]->index_ = i;
    renderers_.pop_back();
  }
  r->system_ = nullptr;
  // Nulling the slot instead of erasing it keeps the index of the running draw loop valid.
  if (drawing_) std::replace(drawList_.begin(), drawList_.end(), r, static_cast<Renderer*>(nullptr));
}

void RenderSystem::Register(Camera* c) {
  c->system_ = this;
  // Sorted insertion puts a re-enabled camera back in its creation place, which decides the
  // fallback in mainCamera().
  auto at = std::upper_bound(cameras_.begin(), cameras_.end(), c,
                             [](const Camera* a, const Camera* b) { return a->serial_ < b->serial_; });
  cameras_.insert(at, c);
}

void RenderSystem::Unregister(Camera* c) {
  if (c->system_ != this) return;
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end());
  c->system_ = nullptr;
}

Camera* RenderSystem::mainCamera() const {
  for (Camera* c : cameras_)
    if (c->CompareTag("MainCamera")) return c;
  return cameras_.empty() ? nullptr : cameras_.front();
}

void RenderSystem::AddOverlay(Overlay* o) {
  if (!o || o->system_ == this) return;
  if (o->system_) o->system_->RemoveOverlay(o);
  o->system_ = this;
  overlays_.push_back(o);
}

void RenderSystem::RemoveOverlay(Overlay* o) {
  if (!o || o->system_ != this) return;
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
  std::replace(overlayList_.begin(), overlayList_.end(), o, static_cast<Overlay*>(nullptr));
  o->system_ = nullptr;
}

Font& RenderSystem::font() {
  if (!font_) font_ = std::make_unique<Font>();
  return *font_;
}

void RenderSystem::RenderFrame(Canvas& canvas) {
  font().NewFrame();
  const int sw = Screen::width(), sh = Screen::height();
  mapping_ = MapScreen(canvas.Width(), canvas.Height(), sw, sh);
  const ViewportRect& vp = mapping_.view;
  canvas.SetTransform({});
  canvas.SetOpacity(1);
  Camera* cam = mainCamera();
  Color bg = cam ? cam->backgroundColor : Color{0, 0, 0, 1};
  bg.a = 1;  // the screen is opaque
  if (vp.x == 0 && vp.y == 0 && vp.w == canvas.Width() && vp.h == canvas.Height()) {
    canvas.Clear(bg);
  } else {
    canvas.Clear({0, 0, 0, 1});
    canvas.FillRect({static_cast<float>(vp.x), static_cast<float>(vp.y)},
                    {static_cast<float>(vp.w), static_cast<float>(vp.h)}, Paint(bg));
  }
  canvas.PushClip(vp.x, vp.y, vp.w, vp.h);
  drawn_ = 0;
  drawing_ = true;

  // Overlays, stable by order.
  overlayList_.assign(overlays_.begin(), overlays_.end());
  // Insertion sort; the strict comparison leaves overlays of equal order as they were added.
  for (size_t i = 1; i < overlayList_.size(); ++i)
    for (size_t j = i; j > 0 && overlayList_[j]->overlayOrder() < overlayList_[j - 1]->overlayOrder(); --j)
      std::swap(overlayList_[j], overlayList_[j - 1]);
  const Affine2 overlayXf{1, 0, 0, 1, static_cast<float>(vp.x), static_cast<float>(vp.y)};
  // A screen that hides the whole view (the level-complete panel's picture) leaves nothing
  // of the world to see.
  bool worldHidden = false;
  for (Overlay* o : overlayList_) {
    if (!o) continue;
    canvas.SetTransform(overlayXf);
    canvas.SetOpacity(1);
    // The call stands left of || so that every overlay still listed is asked, even after one has
    // reported cover.
    worldHidden = o->CoversView(canvas, mapping_.scaleY, vp) || worldHidden;
  }

  if (cam && !worldHidden) {
    Affine2 view = mapping_.Matrix() * cam->WorldToScreenMatrix();
    Affine2 inv = view.Inverse();
    // All four corners are mapped back because a rotated view turns the screen into a tilted
    // rectangle; lo and hi then bound it and may include unseen world.
    Vec2 c[4] = {inv.Apply({float(vp.x), float(vp.y)}), inv.Apply({float(vp.x + vp.w), float(vp.y)}),
                 inv.Apply({float(vp.x), float(vp.y + vp.h)}), inv.Apply({float(vp.x + vp.w), float(vp.y + vp.h)})};
    Vec2 lo = c[0], hi = c[0];
    for (auto& p : c) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    RenderContext ctx{canvas, *this, view, mapping_.scaleY * cam->screenPixelsPerUnit(), Time::physicsAlpha(),
                      static_cast<float>(Time::time()), lo, hi};

    // Sorting a copy leaves renderers_ in place, where each index_ must match its slot for
    // Unregister to work.
    drawList_.assign(renderers_.begin(), renderers_.end());
    std::sort(drawList_.begin(), drawList_.end(), [](const Renderer* a, const Renderer* b) {
      if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
      if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
      return a->serial_ < b->serial_;
    });
    for (size_t i = 0; i < drawList_.size(); ++i) {
      Renderer* r = drawList_[i];
      // Null marks a renderer unregistered by an earlier Draw; those skipped here are not counted
      // in drawn_.
      if (!r || !r->isActiveAndEnabled() || r->color.a <= 0) continue;
      canvas.SetTransform(view);
      canvas.SetOpacity(1);
      r->Draw(ctx);
      ++drawn_;
    }
    drawList_.clear();
  }

  for (size_t i = 0; i < overlayList_.size(); ++i) {
    Overlay* o = overlayList_[i];
    if (!o) continue;
    canvas.SetTransform(overlayXf);
    canvas.SetOpacity(1);
    o->DrawOverlay(canvas, mapping_.scaleY);
  }
  overlayList_.clear();
  drawing_ = false;
  canvas.PopClip();
  canvas.SetTransform({});
  canvas.SetOpacity(1);
}

}  // namespace eng
