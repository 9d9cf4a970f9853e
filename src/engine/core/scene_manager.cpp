/*
 * Keeps one table of scene builders by name and switches scenes by destroying the non-persistent
 * roots and running a builder on the same Scene. LoadSceneAsync only records a request, which
 * LatePhase advances once per frame and finishes through LoadScene. Registering needs no Runtime,
 * but Get does.
 */
#include "engine/core/scene_manager.hpp"

#include "engine/core/log.hpp"

namespace eng {

// Built on first use, so Register also works from static initialisers elsewhere.
std::map<std::string, SceneManager::Builder>& SceneManager::Builders() {
  static std::map<std::string, Builder> b;
  return b;
}

SceneManager& SceneManager::Get() { return Runtime::Get().Sub<SceneManager>(); }
void SceneManager::Register(const std::string& name, Builder b) { Builders()[name] = std::move(b); }
bool SceneManager::Has(const std::string& name) { return Builders().count(name) > 0; }

bool SceneManager::LoadScene(const std::string& name) {
  auto it = Builders().find(name);
  if (it == Builders().end()) {
    log::Error("no scene named '{}'", name);
    return false;
  }
  Scene& s = Runtime::Get().scene;
  s.UnloadNonPersistent();
  s.name = name;
  active_ = name;
  it->second(s);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName = name;
  if (!Has(name)) {
    log::Error("no scene named '{}'", name);
    op->isDone = true;
    return op;
  }
  pending_ = op;
  return op;
}

void SceneManager::LatePhase(float, float) {
  if (!pending_) return;
  auto op = pending_;
  // Scenes are built from code in one go; the wait stands for the load a device would do.
  if (op->progress < 0.9f) op->progress = std::min(0.9f, op->progress + 0.3f);
  // Progress goes 0.3, 0.6, 0.9, so the switch comes in the third late phase at the earliest.
  if (op->progress >= 0.9f && op->allowSceneActivation) {
    // Cleared before loading, so a builder can request another load without losing it.
    pending_.reset();
    LoadScene(op->sceneName);
    op->progress = 1.0f;
    op->isDone = true;
  }
}

}  // namespace eng
