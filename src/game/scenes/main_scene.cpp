#include "game/scenes/main_scene.hpp"

#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/content/game_types.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/animator.hpp"
#include "game/art/art.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/layers.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/scenes/play_keys.hpp"
#include "game/scenes/scenery.hpp"
#include "game/i18n/language.hpp"
#include "game/scenes/screens.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

using eng::GameObject;

namespace {
template <typename T>
T* Single(eng::Scene& s, GameObject* parent, const char* name) {
  return s.CreateObject(name, parent)->AddComponent<T>();
}
}  // namespace

MainScene BuildMainScene(eng::Scene& scene) {
  MainScene m;
  scene.name = "Main";
  // Rope links never push each other; everything else meets as usual.
  eng::PhysicsWorld::Get().SetLayerCollision(layer::Rope, layer::Rope, false);
  // Ropes are long chains of hinges under balls up to 25 times a link's mass: the solver needs
  // more passes than Box2D's defaults for them to hold without stretching apart.
  eng::PhysicsWorld::Get().SetIterations(20, 8);
  GameObject* root = scene.CreateObject("Main");
  m.root = root;

  // Run-wide components.
  Single<PrefInfo1>(scene, root, "PrefInfo1");
  Single<DataLoader>(scene, root, "DataLoader");
  Single<SoundManager>(scene, root, "SoundManager");
  Single<LanguageManager>(scene, root, "LanguageManager")->Init();
  auto* controller = Single<Controller>(scene, root, "Controller");
  controller->gameObject()->AddComponent<PlayKeys>();

  // The camera hangs from the rig that level code moves and shakes.
  GameObject* rig = scene.CreateObject("CameraRig", root);
  rig->AddComponent<CameraShake>();
  GameObject* camObj = scene.CreateObject("Main Camera", rig);
  camObj->SetTag("MainCamera");
  camObj->transform().SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<eng::Camera>();
  cam->orthographicSize = 10;
  cam->backgroundColor = eng::Color::Hex(0x1B1640);
  GameObject* bg = scene.CreateObject("Background", camObj);
  auto* bgView = bg->AddComponent<BackgroundView>();
  bgView->sortingLayer = -100;
  auto* scroll = bg->AddComponent<ScrollTexture>();
  scroll->isLoop = true;
  m.cameraRig = rig;
  m.camera = camObj;

  GameObject* walls = scene.CreateObject("ScreenWalls", root);
  walls->AddComponent<ColliderWithScreenSize>();

  Single<EffectManager>(scene, root, "EffectManager");
  BuildEffects(root);

  // Cutting: the blade, the swipe line and their animator.
  GameObject* sliceObj = scene.CreateObject("SliceController", root);
  GameObject* blade = scene.CreateObject("Blade", sliceObj);
  auto* bladeLook = blade->AddComponent<eng::SpriteRenderer>();
  bladeLook->sprite = "blade";
  bladeLook->size = {1.1f, 0.5f};
  bladeLook->sortingLayer = eng::Renderer::kEffectLayer;
  auto* bladeAni = blade->AddComponent<eng::Animator>();
  blade->SetActive(false);
  auto* lr = sliceObj->AddComponent<eng::LineRenderer>();
  lr->startWidth = 0.16f;
  lr->endWidth = 0.06f;
  lr->startColor = art::SwipeLineColor();
  lr->endColor = art::SwipeLineColor().WithAlpha(0.6f);
  lr->roundCaps = true;
  lr->sortingLayer = eng::Renderer::kEffectLayer;
  auto* slice = sliceObj->AddComponent<SliceController>();
  slice->pointer = blade;
  slice->lr = lr;
  slice->ani = bladeAni;
  slice->mask = kSliceMask;
  sliceObj->SetActive(false);
  m.slice = sliceObj;

  // Level play.
  GameObject* levels = scene.CreateObject("Levels", root);
  auto* generator = levels->AddComponent<LevelGenerator>();
  BuildMapHolders(*generator, levels);

  GameObject* play = scene.CreateObject("GameController", root);
  auto* gc = play->AddComponent<GameController>();
  gc->levelHolder = generator;
  gc->sliceController = slice;
  controller->gameController = gc;

  BuildScreens(*controller, root);
  LocalizeLabels(root);
  gc->ui = controller->gameUI;
  // The run starts on the home screen once every screen is in place.
  controller->StartRun();
  return m;
}

void PrepareRuntime(eng::Runtime&) {
  eng::Input::Get();
  eng::UiSystem::Get();
  eng::PhysicsWorld::Get();
  eng::SceneManager::Get();
  RegisterGameTypes();
  RegisterScenes();
}

MainScene SetUpMainScene(eng::Runtime& rt) {
  PrepareRuntime(rt);
  MainScene m = BuildMainScene(rt.scene);
  eng::InstallCameraConversions();
  return m;
}

void StartLevel(GameMode mode, int level) {
  // The way the home screen's play button goes: the home screen makes room for the level.
  if (auto* home = HomeController::Instance) home->Hide();
  int total = Controller::GetTotalLevel(mode);
  PlayLevel(SharedCatalogue()[static_cast<size_t>(mode)]->Get(std::clamp(level, 1, total)), screen::home);
}

}  // namespace game
