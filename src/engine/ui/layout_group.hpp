#pragma once
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/rect_transform.hpp"

namespace eng {

// Places the active children (with a RectTransform) of its object. Runs in the late phase
// and when enabled; call ApplyLayout after changing children to see the result at once.
class LayoutGroup : public Component {
 public:
  RectOffset padding;
  Alignment childAlignment = Alignment::UpperLeft;

  virtual void ApplyLayout() = 0;
  void OnEnable() override { ApplyLayout(); }
  void LateUpdate() override { ApplyLayout(); }

 protected:
  std::vector<RectTransform*> LaidOutChildren() const;
};

// Cells of one size in rows of `constraintCount` columns, filled from the start corner.
class GridLayoutGroup : public LayoutGroup {
  SF_COMPONENT(GridLayoutGroup)
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  int constraintCount = 3;  // columns; 0 = as many as fit the width

  void ApplyLayout() override;
  int columnsFor(int childCount) const;
};

// Children side by side (or stacked for the vertical one) at their own sizes.
class HorizontalLayoutGroup : public LayoutGroup {
  SF_COMPONENT(HorizontalLayoutGroup)
 public:
  float spacing = 0;
  HorizontalLayoutGroup() { childAlignment = Alignment::MiddleCenter; }
  void ApplyLayout() override;

 protected:
  void Lay(bool horizontal);
};

class VerticalLayoutGroup : public HorizontalLayoutGroup {
  SF_COMPONENT(VerticalLayoutGroup)
 public:
  void ApplyLayout() override { Lay(false); }
};

}  // namespace eng
