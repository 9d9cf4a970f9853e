/*
 * Builds one list of levels per mode, numbered from 1 to that mode's total, and shares it through
 * the scene's loader or, when there is none, through a static built on first use.
 */
#include "game/level/data_loader.hpp"

#include "game/flow/controller.hpp"

namespace game {

const eng::ComponentType& DataLoader::Type() {
  static eng::ComponentType& t = eng::Describe<DataLoader>("DataLoader").type();
  return t;
}

namespace {
Catalogue Build() {
  Catalogue c;
  for (int m = 0; m < Controller::TOTAL_MODE; ++m) {
    auto d = std::make_shared<Data>();
    auto mode = static_cast<GameMode>(m);
    for (int n = 1; n <= Controller::GetTotalLevel(mode); ++n) d->Add(MakeLevelData(n, mode));
    c[static_cast<size_t>(m)] = d;
  }
  return c;
}
}  // namespace

void DataLoader::Awake() {
  Instance = this;
  loadedData = Load();
}

void DataLoader::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

Catalogue DataLoader::Load() const {
  // Build fills every slot, so a set first slot means the whole catalogue is there.
  if (loadedData[0]) return loadedData;
  return Build();
}

int ChapterCount() {
  const auto& normal = SharedCatalogue()[static_cast<size_t>(GameMode::Normal)];
  // Rounds up: 24 levels give 35 / 12 = 2 chapters, 25 give 36 / 12 = 3.
  return normal ? (normal->Count() + 11) / 12 : 0;
}

const Catalogue& SharedCatalogue() {
  if (DataLoader::Instance) return DataLoader::Instance->loadedData;
  static Catalogue c = Build();
  return c;
}

}  // namespace game
