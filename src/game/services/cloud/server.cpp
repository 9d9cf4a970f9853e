#include "game/services/cloud/server.hpp"

#include "engine/core/runtime.hpp"
#include "engine/time/routine.hpp"

namespace game {
namespace {
std::vector<Server::Pass>& Queue() {
  static std::vector<Server::Pass> q;
  return q;
}
}  // namespace
void Server::SetUserPass(int level, GameMode mode, int passed) {
  auto& q = Queue();
  if (q.size() < 1000) q.push_back({level, mode, passed});
}
const std::vector<Server::Pass>& Server::sent() { return Queue(); }
void Server::ClearSent() { Queue().clear(); }

void Server::GetUserPass(int, GameMode, std::function<void(std::string)> callback) {
  if (callback) eng::CallNextFrame([callback = std::move(callback)] { callback({}); });
}
}  // namespace game
