#pragma once
// Screen and panel changes for the run's trace: the navigation state and the panels are
// plain fields and objects that many places set, so they are compared once a frame.
#include <string>
#include <vector>

namespace game {

class TraceWatch {
 public:
  // Reports what changed since the last call: "screen" {from, to} and "panel" {name, open}.
  // Does nothing while the trace is off or there is no application controller.
  void Poll();

 private:
  int screen_ = -1;
  std::vector<std::pair<std::string, bool>> panels_;
};

}  // namespace game
