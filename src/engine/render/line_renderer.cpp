/*
 * Draws a polyline whose width and colour may change along its length. Draw brings the points into
 * world space, drops repeats and skips lines outside the view. A line of one width and colour with
 * round caps goes to the canvas as a stroke; others become one triangle mesh built in the render
 * system's scratch buffers, with the caps added as fans.
 */
#include "engine/render/line_renderer.hpp"

#include <cmath>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

const ComponentType& LineRenderer::Type() {
  static ComponentType& t = []() -> ComponentType& {
    Describe<LineRenderer> d("LineRenderer");
    RendererFields(d)
        .Field("positions", &LineRenderer::positions)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth, 0, 1e4)
        .Field("endWidth", &LineRenderer::endWidth, 0, 1e4)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("roundCaps", &LineRenderer::roundCaps);
    return d.type();
  }();
  return t;
}

// A negative count empties the line.
void LineRenderer::SetPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }

void LineRenderer::SetPosition(int i, Vec3 p) {
  if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::GetPosition(int i) const {
  return i >= 0 && i < positionCount() ? positions[static_cast<size_t>(i)] : Vec3{};
}

namespace {
Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }
}  // namespace

void LineRenderer::Draw(RenderContext& ctx) {
  if (positions.size() < 2) return;
  RenderSystem& rs = ctx.system;
  auto& pts = rs.scratchPoints;
  pts.clear();
  Affine2 model = useWorldSpace ? Affine2{} : RenderMatrix(ctx);
  // Drop repeated points: they have no direction.
  for (const Vec3& p : positions) {
    Vec2 w = model.Apply(p.xy());
    // The limit is a squared length, so a point within 0.00001 units of the last kept one is
    // dropped.
    if (pts.empty() || (w - pts.back()).SqrLength() > 1e-10f) pts.push_back(w);
  }
  if (pts.size() < 2) return;
  Vec2 lo = pts[0], hi = pts[0];
  for (Vec2 p : pts) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  float maxW = std::max(startWidth, endWidth);
  // The margin is the full width, not half, because a clamped mitre below can reach twice the half
  // width from its point.
  if (hi.x + maxW < ctx.worldMin.x || lo.x - maxW > ctx.worldMax.x || hi.y + maxW < ctx.worldMin.y ||
      lo.y - maxW > ctx.worldMax.y)
    return;

  Canvas& c = ctx.canvas;
  Color c0 = Tint(startColor, color), c1 = Tint(endColor, color);
  if (startWidth == endWidth && c0 == c1 && roundCaps) {
    c.StrokePolyline(pts, startWidth, Paint(c0));
    return;
  }

  // Tapered or graded: a triangle strip with mitred joins.
  float total = 0;
  for (size_t i = 1; i < pts.size(); ++i) total += Vec2::Distance(pts[i - 1], pts[i]);
  auto& verts = rs.scratchVertices;
  auto& idx = rs.scratchIndices;
  verts.clear();
  idx.clear();
  float run = 0;
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) run += Vec2::Distance(pts[i - 1], pts[i]);
    float t = total > 0 ? run / total : 0;
    // Width and colour follow the distance travelled, not the point index, so unevenly spaced
    // points still give an even taper.
    float hw = 0.5f * Lerp(startWidth, endWidth, t);
    Color col = Color::Lerp(c0, c1, t);
    Vec2 nPrev = i > 0 ? Perp((pts[i] - pts[i - 1]).Normalized()) : Vec2{};
    Vec2 nNext = i + 1 < n ? Perp((pts[i + 1] - pts[i]).Normalized()) : Vec2{};
    // The ends have one neighbouring segment and use its normal; inner points use the bisector of
    // both.
    Vec2 m = i == 0 ? nNext : i + 1 == n ? nPrev : (nPrev + nNext).Normalized();
    float len = hw;
    if (i > 0 && i + 1 < n) {
      float d = Vec2::Dot(m, nPrev);
      // Dividing by the cosine keeps the edges parallel to the segments. A right-angle turn has d
      // = 0.707, so the mitre is 1.41 times the half width.
      len = d > 0.5f ? hw / d : hw * 2;  // sharp turns are clamped instead of spiking
      // When the line doubles straight back, the two normals cancel and leave no usable bisector,
      // so the incoming normal stands in.
      if (m.SqrLength() < 0.5f) { m = nPrev; len = hw; }
    }
    // Each point adds left, right and centre vertices in this order; the index arithmetic here and
    // in the caps relies on 3 * i, + 1 and + 2.
    verts.push_back({pts[i] + m * len, col});
    verts.push_back({pts[i] - m * len, col});
    verts.push_back({pts[i], col});
    if (i + 1 < n) {
      // Each quad is split through the centre line so the caps below share its edges.
      uint32_t l = static_cast<uint32_t>(3 * i), r = l + 1, ce = l + 2;
      idx.insert(idx.end(), {l, ce, l + 3, ce, ce + 3, l + 3, ce, r, r + 3, ce, r + 3, ce + 3});
    }
  }
  if (roundCaps) {
    // Half-disc fans in the same mesh: no double cover where a translucent cap meets the body.
    auto cap = [&](size_t i, uint32_t from, uint32_t to, float fromAngle, float hw) {
      if (hw * ctx.pixelsPerUnit < 0.25f) return;
      // The step count follows the size on screen: a half width of 10 pixels gives 7 steps.
      int k = std::clamp(static_cast<int>(hw * ctx.pixelsPerUnit * 0.7f), 3, 16);
      uint32_t centre = static_cast<uint32_t>(3 * i + 2);
      // Copied rather than referenced, since the push_back below may move the vertices.
      Color col = verts[centre].color;
      uint32_t prev = from;
      for (int j = 1; j <= k; ++j) {
        uint32_t cur = to;
        if (j < k) {
          float a = fromAngle + kPi * static_cast<float>(j) / static_cast<float>(k);
          verts.push_back({pts[i] + Vec2{std::cos(a), std::sin(a)} * hw, col});
          cur = static_cast<uint32_t>(verts.size() - 1);
        }
        idx.insert(idx.end(), {centre, prev, cur});
        prev = cur;
      }
    };
    Vec2 n0 = Perp((pts[1] - pts[0]).Normalized());
    Vec2 n1 = Perp((pts[n - 1] - pts[n - 2]).Normalized());
    // The start cap runs from left to right around the back of the line; the end cap runs from
    // right to left around its front. Swapping from and to without the angle would fold the fan.
    cap(0, 0, 1, std::atan2(n0.y, n0.x), 0.5f * startWidth);
    uint32_t last = static_cast<uint32_t>(3 * (n - 1));
    cap(n - 1, last + 1, last, std::atan2(-n1.y, -n1.x), 0.5f * endWidth);
  }
  c.FillTriangles(verts, idx);
}

}  // namespace eng
