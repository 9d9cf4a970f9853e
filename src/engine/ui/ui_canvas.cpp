/*
 * Enlists canvases with the UI system while they are enabled, and folds CanvasGroup settings along
 * the object chain into a GroupState. Apply adds one object's groups, for walks that carry the
 * state downwards; Of runs it over the whole chain for a lone object. Both rely on going from the
 * outermost object inwards.
 */
#include "engine/ui/ui_canvas.hpp"

#include "engine/ui/ui_system.hpp"

namespace eng {

const ComponentType& UiCanvas::Type() {
  static ComponentType& t = Describe<UiCanvas>("Canvas").Field("sortingOrder", &UiCanvas::sortingOrder, -32768, 32767).type();
  return t;
}

void UiCanvas::OnEnable() { UiSystem::Get().AddCanvas(this); }
void UiCanvas::OnDisable() {
  // Find does not create a UI system, so disabling a canvas without one does nothing.
  if (auto* s = UiSystem::Find()) s->RemoveCanvas(this);
}

const ComponentType& CanvasGroup::Type() {
  static ComponentType& t = Describe<CanvasGroup>("CanvasGroup")
                                .Field("alpha", &CanvasGroup::alpha, 0, 1)
                                .Field("interactable", &CanvasGroup::interactable)
                                .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
                                .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
                                .type();
  return t;
}

GroupState GroupState::Apply(const GameObject& go) const {
  GroupState s = *this;
  // A disabled group has no effect, as a switched-off component should.
  for (auto& c : go.components()) {
    auto* g = ComponentAs<const CanvasGroup>(c.get());
    if (!g || !g->enabled()) continue;
    // Drops what was gathered so far: under a parent at 0.5, a group at 0.8 gives 0.8, not 0.4.
    if (g->ignoreParentGroups) s = GroupState{};
    s.alpha *= g->alpha;
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
  }
  return s;
}

GroupState GroupState::Of(const GameObject& go) {
  const GameObject* chain[64];
  int n = 0;
  // Takes in the object and at most 63 of its ancestors, nearest first.
  for (const GameObject* g = &go; g && n < 64; g = g->parent()) chain[n++] = g;
  GroupState s;
  for (int i = n - 1; i >= 0; --i) s = s.Apply(*chain[i]);
  return s;
}

}  // namespace eng
