#pragma once
#include "engine/core/registry.hpp"
#include "game/level/catalogue.hpp"

namespace game {

// Builds the level catalogue once per run from the per-mode totals.
class DataLoader : public eng::Component {
  SF_COMPONENT(DataLoader)
 public:
  static inline DataLoader* Instance = nullptr;
  Catalogue loadedData;
  void Awake() override;
  void OnDestroy() override;
  // The catalogue when built; otherwise a new one (not stored).
  Catalogue Load() const;
};

// A catalogue built from the totals, for code that runs without the scene (tools, tests).
const Catalogue& SharedCatalogue();

}  // namespace game
