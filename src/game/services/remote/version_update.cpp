/*
 * Picks which of two home-screen notices to show by comparing a given version with the installed
 * one. UpdateVersion does the comparison and switches both objects on each call, so an earlier
 * notice does not linger.
 */
#include "game/services/remote/version_update.hpp"

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/prefs.hpp"

namespace game {

namespace {
void SetShown(const eng::Handle<eng::GameObject>& h, bool on) {
  if (auto* g = h.get()) g->SetActive(on);
}
}  // namespace

const eng::ComponentType& VersionUpdate::Type() {
  static eng::ComponentType& t = eng::Describe<VersionUpdate>("VersionUpdate")
                                     .Field("updateText", &VersionUpdate::updateText)
                                     .Field("newVersionText", &VersionUpdate::newVersionText)
                                     .Field("tmpVersion", &VersionUpdate::tmpVersion)
                                     .type();
  return t;
}

void VersionUpdate::Awake() { tmpVersion = Controller::appVersion; }

bool VersionUpdate::UpdateVersion(const std::string& newVersion) {
  tmpVersion = newVersion;
  // Holds no value when the text cannot be compared; otherwise its sign tells which version is
  // newer.
  const auto newer = CompareVersions(newVersion, Controller::appVersion);
  if (!newer) {
    eng::log::Error("update notice: '{}' is not a version", newVersion);
    SetShown(updateText, false);
    SetShown(newVersionText, false);
    return false;
  }
  // Above 0 shows the new-version notice; 0 or below leaves only the weekly hint, if its setting
  // is 1.
  SetShown(updateText, *newer <= 0 && Prefs().GetInt("update_everyweek", 0) == 1);
  SetShown(newVersionText, *newer > 0);
  return true;
}

}  // namespace game
