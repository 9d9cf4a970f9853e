#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/runtime.hpp"

namespace eng {

// A scene load under way. Progress stops at 0.9 until activation is allowed.
struct AsyncOperation {
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  std::string sceneName;
};

// Scenes are builder functions (what an editor would have authored), loaded by name.
class SceneManager : public Subsystem {
 public:
  using Builder = std::function<void(Scene&)>;
  static SceneManager& Get();
  static void Register(const std::string& name, Builder b);
  static bool Has(const std::string& name);

  // Replaces the loaded scene at once; objects kept with DontDestroyOnLoad stay.
  bool LoadScene(const std::string& name);
  // Prepares the scene over the next frames; it is switched in at the end of the frame in
  // which its progress has reached 0.9 and activation is allowed.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  const std::string& activeScene() const { return active_; }

  void LatePhase(float gameDt, float realDt) override;

 private:
  static std::map<std::string, Builder>& Builders();
  std::shared_ptr<AsyncOperation> pending_;
  std::string active_;
};

}  // namespace eng
