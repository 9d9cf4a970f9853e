/*
 * Computes positions for the active children of a layout object and writes them into each child's
 * RectTransform. A pass gathers the children, takes the object's own frame as the box, aligns the
 * content as one block inside the padding, and hands y-down coordinates to PlaceTopLeft, which
 * turns them into anchors and pivot offsets. The grid forces its cell size on the children, while
 * the horizontal and vertical groups share Lay and keep each child's sizeDelta. Nothing is kept
 * between passes, so anchors or positions set on a laid-out child by hand are overwritten by the
 * next one.
 */
#include "engine/ui/layout_group.hpp"

#include <cmath>

namespace eng {

// The member type is spelled out for inherited fields because &GridLayoutGroup::padding is a
// pointer to a member of LayoutGroup, not of this class.
const ComponentType& GridLayoutGroup::Type() {
  static ComponentType& t = Describe<GridLayoutGroup>("GridLayoutGroup")
                                .Field<RectOffset>("padding", &GridLayoutGroup::padding)
                                .Field<Alignment>("childAlignment", &GridLayoutGroup::childAlignment, 0, 8)
                                .Field("cellSize", &GridLayoutGroup::cellSize, 0, 1e5)
                                .Field("spacing", &GridLayoutGroup::spacing, -1e4, 1e4)
                                .Field("startCorner", &GridLayoutGroup::startCorner, 0, 3)
                                .Field("constraintCount", &GridLayoutGroup::constraintCount, 0, 1000)
                                .type();
  return t;
}

const ComponentType& HorizontalLayoutGroup::Type() {
  static ComponentType& t = Describe<HorizontalLayoutGroup>("HorizontalLayoutGroup")
                                .Field<RectOffset>("padding", &HorizontalLayoutGroup::padding)
                                .Field<Alignment>("childAlignment", &HorizontalLayoutGroup::childAlignment, 0, 8)
                                .Field("spacing", &HorizontalLayoutGroup::spacing, -1e4, 1e4)
                                .type();
  return t;
}

const ComponentType& VerticalLayoutGroup::Type() {
  static ComponentType& t = Describe<VerticalLayoutGroup>("VerticalLayoutGroup")
                                .Field<RectOffset>("padding", &VerticalLayoutGroup::padding)
                                .Field<Alignment>("childAlignment", &VerticalLayoutGroup::childAlignment, 0, 8)
                                .Field<float>("spacing", &VerticalLayoutGroup::spacing, -1e4, 1e4)
                                .type();
  return t;
}

// Keeps the order of the object's children, which becomes the layout order. An inactive child
// takes no slot, so those after it close the gap.
std::vector<RectTransform*> LayoutGroup::LaidOutChildren() const {
  std::vector<RectTransform*> out;
  for (auto& ch : gameObject()->children())
    if (ch->activeSelf())
      if (auto* rt = ch->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}

namespace {
// Puts a child's rect at (x, y) from the parent's top-left corner (y down) with a size.
void PlaceTopLeft(RectTransform& rt, float x, float y, Vec2 size) {
  rt.anchorMin = rt.anchorMax = {0, 1};
  rt.sizeDelta = size;
  // anchoredPosition places the pivot, with y up. For x 10, y 20, size 100 by 50 and a centred
  // pivot it is (10 + 50, -(20 + 25)) = (60, -45).
  rt.anchoredPosition = {x + rt.pivot.x * size.x, -(y + (1 - rt.pivot.y) * size.y)};
}
}  // namespace

int GridLayoutGroup::columnsFor(int n) const {
  if (constraintCount > 0) return constraintCount;
  float inner = FrameOf(*gameObject()).rect.width - padding.left - padding.right;
  // A row has one gap fewer than cells, so one extra spacing is added before dividing: 320 wide
  // with cells of 100 and spacing 10 gives 330 / 110 = 3. The lower bound keeps the divisor
  // positive when a negative spacing cancels the cell width.
  int fit = static_cast<int>(std::floor((inner + spacing.x) / std::max(1e-3f, cellSize.x + spacing.x)));
  return std::clamp(fit, 1, std::max(1, n));
}

void GridLayoutGroup::ApplyLayout() {
  auto kids = LaidOutChildren();
  if (kids.empty()) return;
  const int n = static_cast<int>(kids.size());
  const int cols = columnsFor(n);
  // Rounds up, so 7 children in 3 columns take 3 rows. columnsFor returns at least 1, which keeps
  // this division valid.
  const int rows = (n + cols - 1) / cols;
  // With fewer children than columns only the filled columns count towards the width, so alignment
  // centres what is really there.
  const int usedCols = std::min(cols, n);
  const Rect box = FrameOf(*gameObject()).rect;
  const Vec2 content{usedCols * cellSize.x + (usedCols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
  const float innerW = box.width - padding.left - padding.right, innerH = box.height - padding.top - padding.bottom;
  const float ox = padding.left + (innerW - content.x) * AlignX(childAlignment);
  const float oy = padding.top + (innerH - content.y) * (1 - AlignY(childAlignment));
  const bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  const bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int col = i % cols, row = i / cols;
    // Mirrors within the used columns, so a short last row hugs the right side: with 3 columns,
    // child 3 moves from column 0 to column 2.
    if (fromRight) col = usedCols - 1 - col;
    if (fromBottom) row = rows - 1 - row;
    PlaceTopLeft(*kids[static_cast<size_t>(i)], ox + col * (cellSize.x + spacing.x), oy + row * (cellSize.y + spacing.y),
                 cellSize);
  }
}

void HorizontalLayoutGroup::ApplyLayout() { Lay(true); }

void HorizontalLayoutGroup::Lay(bool horizontal) {
  auto kids = LaidOutChildren();
  if (kids.empty()) return;
  const Rect box = FrameOf(*gameObject()).rect;
  const float innerW = box.width - padding.left - padding.right, innerH = box.height - padding.top - padding.bottom;
  float total = 0;
  for (auto* k : kids) total += horizontal ? k->sizeDelta.x : k->sizeDelta.y;
  // The early return for an empty list matters here, since size() - 1 would wrap around at zero.
  total += spacing * static_cast<float>(kids.size() - 1);
  const float ax = AlignX(childAlignment), ay = 1 - AlignY(childAlignment);  // ay: 0 top .. 1 bottom
  // Only the leftover space is shared out: an inner width of 400 and a total of 320 at an AlignX
  // of 0.5 start 40 past the left padding. Content larger than the box gives a negative leftover
  // and spills over by the same share.
  float along = horizontal ? padding.left + (innerW - total) * ax : padding.top + (innerH - total) * ay;
  for (auto* k : kids) {
    Vec2 s = k->sizeDelta;
    if (horizontal) {
      PlaceTopLeft(*k, along, padding.top + (innerH - s.y) * ay, s);
      along += s.x + spacing;
    } else {
      PlaceTopLeft(*k, padding.left + (innerW - s.x) * ax, along, s);
      along += s.y + spacing;
    }
  }
}

}  // namespace eng
