#pragma once
// The home screen's update notice: the newest published version (remote setting "Version")
// against the installed one.
#include <string>

#include "engine/core/registry.hpp"

namespace game {

class VersionUpdate : public eng::Component {
  SF_COMPONENT(VersionUpdate)
 public:
  // The weekly hint (current version, "update_everyweek" 1) and the new-version notice.
  eng::Handle<eng::GameObject> updateText, newVersionText;
  // The version last compared; the installed one until a comparison runs.
  std::string tmpVersion = "0.0.1";

  void Awake() override;
  // Shows the notice that fits `newVersion` (dotted, two to four numbers); false, logged and
  // with both hidden, when it does not read as a version.
  bool UpdateVersion(const std::string& newVersion);
};

}  // namespace game
