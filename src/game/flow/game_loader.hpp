#pragma once
// The loading scene's behaviour and the developer's capture tool.
#include <memory>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/time/routine.hpp"

namespace eng {
class Text;
class LineRenderer;
}  // namespace eng

namespace game {

// Cycles the "LOADING" caption, runs the bar and its scissors while the main scene loads in
// the background, deals with the start-up interstitial, then lets the main scene in.
class GameLoader : public eng::Component {
  SF_COMPONENT(GameLoader)
 public:
  static constexpr const char* kMainScene = "Main";
  eng::Handle<eng::Text> text;
  eng::Handle<eng::LineRenderer> lr;
  eng::Handle<eng::GameObject> scissor;
  std::shared_ptr<eng::AsyncOperation> async;

  void Start() override;

 private:
  eng::Routine Caption();
  eng::Routine Load();
  void FirstInterstitial();
};

// F1 captures the screen; F3 starts and F2 stops an automatic run that captures every level
// in turn and moves on.
class GameHandler : public eng::Component {
  SF_COMPONENT(GameHandler)
 public:
  int width = 1080, height = 1920;
  int i = 0;
  int currentHint = 1;
  bool autoCapture = false;
  bool screenshot = false;
  bool nextLevel = false;
  float timeDelay = 1.5f;
  float timeScreenshot = 0;
  float timeNextLevel = 0;
  // Where pictures go (a setting: --capture-dir, else "previews" in the data folder).
  static inline std::string previewFolder = "previews";
  static constexpr int kMaxAdvances = 192;

  void Update() override;
  // Writes one picture; returns its path or "" on failure.
  std::string Capture();

 private:
  int shots_ = 0;
};

}  // namespace game
