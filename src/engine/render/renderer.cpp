#include "engine/render/renderer.hpp"

#include <atomic>

#include "engine/render/render_system.hpp"
#include "engine/time/time.hpp"

namespace eng {

namespace {
// Creation order across every runtime; only the relative order matters.
std::atomic<uint64_t> g_nextSerial{1};
}  // namespace

Renderer::Renderer() : serial_(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

Renderer::~Renderer() {
  if (system_) system_->Unregister(this);
}

void Renderer::OnEnable() {
  if (!system_) RenderSystem::Get().Register(this);
}

void Renderer::OnDisable() {
  if (system_) system_->Unregister(this);
}

Affine2 Renderer::RenderMatrix(const RenderContext& ctx) const { return transform()->renderMatrix(ctx.alpha); }

}  // namespace eng
