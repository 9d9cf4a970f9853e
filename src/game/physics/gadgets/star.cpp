/*
 * Lets a ball collect a star once and reports it to the level map and the HUD. The map has the
 * final say: the collider is switched off, the effect launched and the star hidden only after
 * AddStar accepts it. The enabled collider doubles as the "not yet collected" flag.
 */
#include "game/physics/gadgets/star.hpp"

#include "engine/ui/animator.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/map_views.hpp"

namespace game {

const eng::ComponentType& Star::Type() {
  static eng::ComponentType& t = eng::Describe<Star>("Star")
                                     .Field("bc", &Star::bc)
                                     .Field("isPop", &Star::isPop)
                                     .type();
  return t;
}

void Star::Awake() {
  if (!bc) bc = GetComponent<eng::CircleCollider2D>();
  if (bc) bc->SetEnabled(true);
}

void Star::OnTriggerEnter2D(eng::Collider2D* other) {
  if (!bc || !bc->enabled() || !other || !other->gameObject()->CompareTag("Ball")) return;
  // The cast of a null parent is null too, so a star outside a star map ignores the ball.
  auto* map = dynamic_cast<IStarMap*>(gameObject()->GetComponentInParent<LevelMap>());
  if (!map) return;
  // The slot this star fills is read before it is counted.
  const int slot = map->CurrentStar(), round = map->CurrentRound();
  // A refused star keeps its collider and stays in place.
  if (!map->AddStar(gameObject())) return;
  bc->SetEnabled(false);
  isPop = true;
  if (auto* ani = GetComponent<eng::Animator>()) ani->SetTrigger("Pop");
  IRoundDisplay* hud = GameController::Instance ? GameController::Instance->RoundDisplay() : nullptr;
  // Without a HUD the target stays null and the effect is still started.
  eng::GameObject* target = hud ? hud->GetMarkSpecial(slot) : nullptr;
  if (auto* fx = EffectManager::Instance)
    if (auto* e = fx->GetEffect(EffectType::Star))
      e->Active(transform()->position(), transform(), target ? &target->transform() : nullptr, round, slot);
  Deactive();
}

void Star::Deactive() { gameObject()->SetActive(false); }

}  // namespace game
