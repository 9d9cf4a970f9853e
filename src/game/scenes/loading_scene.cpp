/*
 * Assembles the loading screen in code and registers the builders of both scenes under their
 * names. The builder creates the camera, the bar, the scissors and the canvas, then hands the
 * caption, the progress line and the scissors to a GameLoader on the root object. Those pointers
 * all refer to objects of the same scene, so they have to be created before the loader is wired.
 */
#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/game_loader.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/scenes/scenery.hpp"
#include "game/ui/kit.hpp"

namespace game {

using eng::GameObject;

void BuildLoadingScene(eng::Scene& scene) {
  scene.name = "Loading";
  GameObject* root = scene.CreateObject("Loading");
  // One world unit is one logical pixel here, so the bar is laid out in screen pixels.
  GameObject* camObj = scene.CreateObject("Main Camera", root);
  camObj->SetTag("MainCamera");
  camObj->transform().SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<eng::Camera>();
  cam->orthographicSize = 960;
  cam->backgroundColor = eng::Color::Hex(0x1B1640);
  GameObject* bg = scene.CreateObject("Background", camObj);
  // A fixed style of 0 keeps the view from asking BackGroundManager for the chapter's style. No
  // ScrollTexture is added to this object, so the pattern layer is not drawn here.
  bg->AddComponent<BackgroundView>()->style = 0;
  bg->GetComponent<BackgroundView>()->sortingLayer = -100;

  GameObject* barRoot = scene.CreateObject("Bar", root);
  barRoot->transform().SetLocalPosition({0, -420, 0});
  // Points are local to an object placed at x -225, so a line with its end at 450 runs from -225
  // to 225, centred on the bar root. Lengthening a line moves just its second point.
  auto line = [&](const char* name, eng::Color c, float width, float to, int order) {
    GameObject* go = scene.CreateObject(name, barRoot);
    go->transform().SetLocalPosition({-225, 0, 0});
    auto* lr = go->AddComponent<eng::LineRenderer>();
    lr->useWorldSpace = false;
    lr->positions = {{0, 0, 0}, {to, 0, 0}};
    lr->startWidth = lr->endWidth = width;
    lr->startColor = lr->endColor = c;
    lr->sortingOrder = order;
    return lr;
  };
  line("Track", eng::Color::Hex(0x140F2E), 44, 450, 1);
  line("Groove", eng::Color::Hex(0x3A2F7A), 30, 450, 2);
  // Starts with both points at 0 and so has no length yet. At width 30 it covers the groove
  // exactly, while the 44 wide track shows 7 units above and below.
  auto* bar = line("Progress", eng::Color::Hex(0x3DDC97), 30, 0, 3);
  // The scissors ride on the tip of the bar, a little above its line.
  GameObject* scissorParent = scene.CreateObject("ScissorRail", barRoot);
  // The rail's height and the scissors' own offset cancel in part: 78.4 - 40.4 leaves the scissors
  // 38 above the bar's line. Their x of -220 is 5 to the right of the bar's start.
  scissorParent->transform().SetLocalPosition({0, 40.4f + 38, 0});
  GameObject* scissor = scene.CreateObject("Scissors", scissorParent);
  auto* look = scissor->AddComponent<eng::SpriteRenderer>();
  look->sprite = "scissors";
  look->size = {210, 134};
  look->sortingOrder = 5;
  scissor->transform().SetLocalPosition({-220, -40.4f, 0});

  GameObject* canvas = ui::Canvas(root, "Canvas", 0);
  ui::Label(canvas, "Title", "SLATE FABLE", {0, 300}, {1000, 220}, 160, ui::pal::Gold);
  ui::Label(canvas, "Tagline", "cut the rope, knock every pin", {0, 140}, {900, 80}, 50);
  ui::Picture(canvas, "Ball", "ball", {-120, -120}, {200, 200});
  ui::Picture(canvas, "Pin", "pin", {130, -110}, {110, 260});
  // Left-aligned under the bar's start so the dots grow without moving the word.
  auto* caption = ui::Label(canvas, "Caption", "LOADING", {20, -540}, {410, 100}, 64);
  caption->alignment = eng::Alignment::MiddleLeft;
  caption->bestFit = false;  // a fitted size would change with every dot
  caption->wrap = false;

  auto* loader = root->AddComponent<GameLoader>();
  loader->text = caption;
  loader->lr = bar;
  loader->scissor = scissor;
}

void RegisterScenes() {
  eng::SceneManager::Register("Loading", BuildLoadingScene);
  // The wrapper drops the MainScene that the builder returns, and installs the camera conversions
  // after the build, when the scene's camera exists.
  eng::SceneManager::Register(GameLoader::kMainScene, [](eng::Scene& s) {
    BuildMainScene(s);
    eng::InstallCameraConversions();
  });
}

}  // namespace game
