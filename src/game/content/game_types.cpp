/*
 * Brings up the engine's types, the layer names, the art, the level-file builders and the game's
 * own types in one fixed sequence. A one-time flag guards the whole run, so later calls cost
 * nothing. Component types are registered either through a group function or by having their
 * Type() called from the list at the end.
 */
#include "game/content/game_types.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/art/art.hpp"
#include "game/content/builders.hpp"
#include "game/content/ground_renderer.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/layers.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/level/mode_maps.hpp"
#include "game/physics/gadgets/coins.hpp"
#include "game/physics/gadgets/star.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/gadgets.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/scenes/play_keys.hpp"
#include "game/scenes/scenery.hpp"
#include "game/ui/ingame/game_ui.hpp"

namespace game {

void DefineLayers() {
  eng::Layers::Define(layer::Rope, "Rope");
  eng::Layers::Define(layer::Balloon, "Balloon");
  eng::Layers::Define(layer::BackGround, "BackGround");
  eng::Layers::Define(layer::Effect, "Effect");
}

void RegisterGameTypes() {
  // The flag is set before the work, so a call made from inside one of the registrations below
  // returns at once instead of recursing.
  static bool done = false;
  if (done) return;
  done = true;
  eng::RegisterPhysicsTypes();
  eng::RegisterRenderTypes();
  eng::RegisterUiTypes();
  DefineLayers();
  art::RegisterArt();
  RegisterBuilders();
  RegisterFlowTypes();
  RegisterInGameTypes();
  RegisterMenuTypes();
  RegisterGadgetTypes();
  // Evaluating this list is the whole point; the loop body only discards the pointer.
  // GroundRenderer::Type(), for one, builds its description in a local static on its first call,
  // so naming it here makes that happen at start-up. A new component that no group function covers
  // needs an entry here.
  for (const eng::ComponentType* t :
       {&LevelMap::Type(), &TimeLevelMap::Type(), &LimitLevelMap::Type(), &CoinLevelMap::Type(),
        &HardChallengeLevelMap::Type(), &SpecialLevelMap::Type(), &Star::Type(), &Coin::Type(), &Node::Type(), &LevelGenerator::Type(), &GameController::Type(), &DataLoader::Type(),
        &Controller::Type(), &Pin::Type(), &BowlingBall::Type(), &Rope::Type(), &RopeHanger::Type(),
        &Hook::Type(), &RotateHook::Type(), &RopeCutEffect::Type(), &SliceController::Type(),
        &SoundManager::Type(), &EffectManager::Type(), &CameraShake::Type(), &PrefInfo1::Type(),
        &GameUI::Type(), &WinGamePanel::Type(), &GameOverPanel::Type(), &GroundRenderer::Type(),
        &ColliderWithScreenSize::Type(), &ScrollTexture::Type(), &BackgroundView::Type(), &PlayKeys::Type()})
    (void)t;
}

}  // namespace game
