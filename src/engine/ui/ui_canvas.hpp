#pragma once
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace eng {

// Root of a widget tree. Canvases draw after the world; a higher sortingOrder draws on top
// and gets presses first. A canvas inside another canvas is drawn as part of it.
class UiCanvas : public Component {
  SF_COMPONENT(UiCanvas)
 public:
  int sortingOrder = 0;
  void OnEnable() override;
  void OnDisable() override;
};

// Fades and switches interaction for a whole subtree; nested groups multiply.
class CanvasGroup : public Component {
  SF_COMPONENT(CanvasGroup)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Combined group state of an object (its own group and every group above it).
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  GroupState Apply(const GameObject& go) const;  // this state after entering go
  static GroupState Of(const GameObject& go);    // walking up from the root
};

}  // namespace eng
