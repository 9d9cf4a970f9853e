#pragma once
#include "game/level/catalogue.hpp"

namespace eng {
class Runtime;
class Scene;
class GameObject;
}

namespace game {

// What the main scene holds: one object per run-wide component with the references
// between them, written as a scene description. Levels are data and load when first played.
struct MainScene {
  eng::GameObject* root = nullptr;
  eng::GameObject* cameraRig = nullptr;
  eng::GameObject* camera = nullptr;
  eng::GameObject* slice = nullptr;
};
MainScene BuildMainScene(eng::Scene& scene);

// Everything a run of the game needs in a fresh runtime: the subsystems in frame order
// (input first, then the widgets that read it, then physics), the registered types, the main
// scene and the camera conversions of input scripts. The game, the simulator and tests share it.
MainScene SetUpMainScene(eng::Runtime& rt);
// The same without a scene: subsystems, types and the registered scenes.
void PrepareRuntime(eng::Runtime& rt);

// The loading scene ("Loading") and the main scene ("Main"), registered with the scene manager.
void BuildLoadingScene(eng::Scene& scene);
void RegisterScenes();

// Starts a level the way a level button does: its map object active, the level-play
// controller pointed at it, then the application controller's single entry.
void StartLevel(GameMode mode, int level);

}  // namespace game
