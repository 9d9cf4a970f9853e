/*
 * Runs the loading screen and a developer tool that saves levels as PNG files. On the loading
 * screen one coroutine animates the caption while another loads the main scene with its activation
 * held back, moves the bar, makes the start-up ad decision and only then lets the scene take over.
 * That decision rests on stored preferences and on a static flag, so it is taken once per process.
 * The capture tool works from its per-frame update, where two flags and two deadlines make a shot
 * alternate with a move to the next level through the Controller.
 */
#include "game/flow/game_loader.hpp"

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/text.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"

namespace game {

const eng::ComponentType& GameLoader::Type() {
  static eng::ComponentType& t = eng::Describe<GameLoader>("GameLoader")
                                     .Field("text", &GameLoader::text)
                                     .Field("lr", &GameLoader::lr)
                                     .Field("scissor", &GameLoader::scissor)
                                     .type();
  return t;
}

void GameLoader::Start() {
  StartCoroutine(Caption());
  StartCoroutine(Load());
  // Load waits before it does anything, so the key is gone by the time FirstInterstitial runs, and
  // it is removed even on starts that show no ad.
  Prefs().DeleteKey("TimeToShowAds");
}

eng::Routine GameLoader::Caption() {
  // The dots grow and shrink again, so the wrap from the last frame to the first also changes by
  // one dot; a full cycle takes 6 x 0.15 = 0.9 seconds.
  static const char* frames[] = {"LOADING", "LOADING.", "LOADING..", "LOADING...", "LOADING..", "LOADING."};
  for (size_t k = 0; enabled(); k = (k + 1) % std::size(frames)) {
    if (text) text->SetText(frames[k]);
    co_await eng::Wait::Seconds(0.15f);
  }
}

eng::Routine GameLoader::Load() {
  co_await eng::Wait::Seconds(0.15f);
  async = eng::SceneManager::Get().LoadSceneAsync(kMainScene);
  // Holds the main scene back until the bar and the ad step are through; the loop below therefore
  // also ends at progress 0.9 and does not rely on isDone alone.
  async->allowSceneActivation = false;
  while (!async->isDone && async->progress < 0.9f) {
    const float p = async->progress;
    if (lr) lr->SetPosition(1, {225 * p, 0, 0});
    if (scissor) scissor->transform().SetLocalPosition({220 * p - 220, -40.4f, 0});
    spdlog::debug("loading {}", p);
    co_await eng::Wait::NextFrame();
  }
  // The last stretch runs t up to 1 at 450 / 1.5 a unit; the bar then jumps to its end.
  for (float t = 0.45f; t < 1.0f; t += eng::Time::deltaTime()) {
    if (lr) lr->SetPosition(1, {450 * t / 1.5f, 0, 0});
    if (scissor) scissor->transform().SetLocalPosition({440 * t / 1.5f - 220, -40.4f, 0});
    co_await eng::Wait::NextFrame();
  }
  if (scissor) scissor->SetActive(false);
  if (lr) lr->SetPosition(1, {450, 0, 0});
  FirstInterstitial();
  co_await eng::Wait::Seconds(0.1f);
  async->allowSceneActivation = true;
}

// Marks the decision as taken even when no ad was shown, so a later call in the same process
// returns at once. With Ad_Open_Game at 1 and FirstAd unset, this start only stores FirstAd = 1
// and the next start shows the ad. While Ad_Open_Game is not 1, FirstAd stays untouched.
void GameLoader::FirstInterstitial() {
  if (AnalyticsManager::didShowFirstInter) return;
  auto& s = Prefs();
  if (s.GetInt("Ad_Open_Game", 0) == 1) {
    // The very first start of the app shows none.
    if (s.GetInt("FirstAd", 0) == 1) {
      s.DeleteKey("TimeToShowAds");
      MasterControl::ShowInterstitialAd(true);
    } else {
      s.SetInt("FirstAd", 1);
    }
  }
  AnalyticsManager::didShowFirstInter = true;
}

const eng::ComponentType& GameHandler::Type() {
  static eng::ComponentType& t = eng::Describe<GameHandler>("GameHandler")
                                     .Field("width", &GameHandler::width, 16, 8192)
                                     .Field("height", &GameHandler::height, 16, 8192)
                                     .Field("auto", &GameHandler::autoCapture)
                                     .Field("timeDelay", &GameHandler::timeDelay, 0, 60)
                                     .type();
  return t;
}

// Returns the path written, or an empty string when saving fails. The counter in the name keeps
// repeated shots of one level apart within a run: level 7 on the fourth call ends in _007_3.png.
std::string GameHandler::Capture() {
  std::error_code ec;
  // The error code overload does not throw on a file system error; the result of SavePng below
  // decides whether the capture worked.
  std::filesystem::create_directories(previewFolder, ec);
  char name[64];
  auto* gc = GameController::Instance;
  std::snprintf(name, sizeof name, "%s_%03d_%d.png", gc ? ModeName(gc->selectedLevelData->mode) : "screen",
                gc ? gc->selectedLevelData->level : 0, shots_++);
  std::string path = (std::filesystem::path(previewFolder) / name).string();
  // Drawn at the tool's own size, whatever the window is.
  eng::Canvas shot(width, height);
  eng::RenderSystem::Get().RenderFrame(shot);
  if (!eng::SavePng(shot, path)) {
    eng::log::Error("could not write the capture {}", path);
    return {};
  }
  eng::log::Info("captured {} ({}x{})", path, width, height);
  return path;
}

void GameHandler::Update() {
  using eng::Input;
  using eng::Key;
  if (!Controller::developer) return;
  if (Input::GetKeyDown(Key::F1)) Capture();
  if (Input::GetKeyDown(Key::F2)) autoCapture = false;
  // Resets both flags, so a run stopped halfway starts afresh with a shot. With timeDelay 1 and F3
  // at second 10, the shot falls just after 11, the move to the next level just after 12 and the
  // next shot just after 13.
  if (Input::GetKeyDown(Key::F3)) {
    autoCapture = true;
    screenshot = false;
    nextLevel = true;
    timeScreenshot = static_cast<float>(eng::Time::time()) + timeDelay;
  }
  if (!autoCapture) return;
  const float now = static_cast<float>(eng::Time::time());
  if (now > timeScreenshot && !screenshot) {
    Capture();
    screenshot = true;
    nextLevel = false;
    // The strict comparison below keeps the move out of this frame even when timeDelay is 0.
    timeNextLevel = now + timeDelay;
  }
  if (now > timeNextLevel && !nextLevel) {
    screenshot = false;
    nextLevel = true;
    timeNextLevel = now + 2;
    timeScreenshot = now + timeDelay;
    auto* gc = GameController::Instance;
    LevelDataPtr next = gc ? gc->selectedLevelData->next : nullptr;
    // The run ends with the last level that ships.
    if (!next || !LevelIsShipped(next->mode, next->level)) {
      autoCapture = false;
      return;
    }
    if (auto* c = Controller::Instance) c->PrepareGame(next);
    eng::log::Info("NextLevel");
    // A second bound beside the end of the level list: the run stops even if the next links form a
    // loop.
    if (++i >= kMaxAdvances) autoCapture = false;
  }
}

}  // namespace game
