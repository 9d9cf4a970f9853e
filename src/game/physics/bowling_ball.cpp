/*
 * Runs a ball from setup to loss: it keeps the mask in place, turns hits into effects, collects
 * coins, and floats in a bubble until clicked. Awake has to come first, because it finds the body,
 * collider, camera object and sounds that the other methods use. A ball is lost either by leaving
 * the height range checked in Update or through Destroy. Both paths set isDead before they call
 * ReportLost, so one ball is reported once.
 */
#include "game/physics/bowling_ball.hpp"

#include "engine/audio/clip_library.hpp"
#include "engine/core/random.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/animator.hpp"
#include "game/art/skins.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/map_views.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::Vec2;
using eng::Vec3;

// The static reference makes the registration run once, on the first call; later calls return the
// same type.
const eng::ComponentType& BowlingBall::Type() {
  static eng::ComponentType& t = eng::Describe<BowlingBall>("BowlingBall")
                                     .Field("mask", &BowlingBall::mask)
                                     .Field("bubble", &BowlingBall::bubble)
                                     .Field("bubbleCol", &BowlingBall::bubbleCol)
                                     .Field("bubbleAni", &BowlingBall::bubbleAni)
                                     .Field("handTut", &BowlingBall::handTut)
                                     .Field("defaultAngle", &BowlingBall::defaultAngle)
                                     .Field("isDead", &BowlingBall::isDead)
                                     .Field("isBubbling", &BowlingBall::isBubbling)
                                     .Field("isHardChallenge", &BowlingBall::isHardChallenge)
                                     .Field("isSpecialLevel", &BowlingBall::isSpecialLevel)
                                     .Field("mainColors", &BowlingBall::mainColors)
                                     .type();
  return t;
}

void BowlingBall::Awake() {
  rb = GetComponent<eng::Rigidbody2D>();
  // The ball's own collider is the first circle that is not the bubble's.
  for (auto* c : gameObject()->GetComponents<eng::CircleCollider2D>())
    if (c != bubbleCol.get()) { cc = c; break; }
  transform()->SetLocalRotation(0);
  // Ball position minus mask position, so Update subtracts it to put the mask back. With the ball
  // at (2, 5) and the mask at (2, 4) it is (0, 1).
  if (mask) offsetPos = transform()->position() - mask->transform().position();
  // Without a shaker the main camera's parent is taken, or the camera itself if it has none. With
  // no camera at all this stays null and Update measures from height 0.
  if (CameraShake::Instance) camTransform = CameraShake::Instance->gameObject();
  else if (auto* cam = eng::Camera::main()) camTransform = cam->transform()->parent() ? cam->transform()->parent()->gameObject() : cam->gameObject();
  if (bubbleCol) bubbleCol->SetEnabled(false);
  impactSFXs = {eng::ClipLibrary::Get("impact_1"), eng::ClipLibrary::Get("impact_2"), eng::ClipLibrary::Get("impact_3")};
  destroySFXs = {eng::ClipLibrary::Get("destroy_1"), eng::ClipLibrary::Get("destroy_2")};
  bubblePopSFX = eng::ClipLibrary::Get("bubble_pop");
  if (mainColors.empty()) mainColors = art::BallMainColors();
  ChangeSkin();
}

// Looks the renderer up on first need, so it also works before Awake and can be called again
// whenever the current ball changes.
void BowlingBall::ChangeSkin() {
  if (!mesh) mesh = GetComponent<eng::MeshRenderer>();
  if (mesh) mesh->SetMaterial(art::BallMaterial(PrefInfo1::Get().GetCurrentBall()));
}

void BowlingBall::ReportLost() {
  // Only the level this ball belongs to counts it; balls of the home scenery belong to none.
  if (auto* map = gameObject()->GetComponentInParent<LevelMap>()) map->CheckBallFalling(this);
}

void BowlingBall::Update() {
  // The mask follows the ball's position but keeps a fixed angle, so it doesn't roll along. This
  // stands before the isDead test so that it also holds during the delay in DestroySequence.
  if (mask) {
    mask->transform().SetPosition(transform()->position() - offsetPos);
    mask->transform().SetEulerAngles(defaultAngle);
  }
  if (isDead) return;
  float by = transform()->localPosition().y;
  float cy = camTransform ? camTransform->transform().localPosition().y : 0.0f;
  if (isHardChallenge && GameController::Instance && GameController::Instance->levelMap) {
    // A band one unit high, ends excluded: with the camera at 0, a ball at -8.5 is in it. The call
    // repeats on every frame the ball spends there.
    if (cy - 9 < by && by < cy - 8) GameController::Instance->levelMap->CheckBallArrive();
  }
  // With the camera at 2 the ball is lost below -28 or above 42. The upper limit matters because a
  // bubble carries the ball upwards.
  if (by < cy - 30 || by > cy + 40) {
    isDead = true;
    ReportLost();
    return;
  }
  if (isBubbling && eng::Input::GetMouseButtonDown(0)) {
    auto* cam = eng::Camera::main();
    if (!cam) return;
    Vec2 p = cam->ScreenToWorldPoint({eng::Input::mousePosition(), 10}).xy();
    eng::Collider2D* hits[10];
    int n = eng::PhysicsWorld::Get().OverlapCircle(p, 0.2f, eng::kAllLayers, hits, 10);
    // Only colliders on the ball's own object count, and the first match ends the search.
    for (int i = 0; i < n; ++i)
      if (hits[i]->gameObject() == gameObject()) {
        Pop();
        break;
      }
  }
}

void BowlingBall::OnCollisionEnter2D(const eng::Collision2D& col) {
  if (!col.rigidbody || !rb) return;
  float v2 = col.relativeVelocity.SqrLength();
  // Uses this ball's mass alone: mass 4 at relative speed 20 gives 800, which is just not enough
  // for the test below.
  float e = 0.5f * rb->mass * v2;
  // A ball resting against a pile keeps touching it anew: only a real hit shows and sounds.
  constexpr float kPinHitSpeed = 1.0f;  // world units a second
  bool toPin = col.collider && col.collider->gameObject()->CompareTag("Pin") && v2 > kPinHitSpeed * kPinHitSpeed;
  if (e > 800.0f || toPin) {
    if (auto* s = SoundManager::Instance) s->PlayRandomSFX(impactSFXs, 0.8f);
    if (auto* shake = CameraShake::Instance) shake->Shake(0.09f, 0.05f);
    Vec2 p = col.contacts.empty() ? transform()->position().xy() : col.contacts[0].point;
    PlayEffect(EffectType::Impact, {p, 0});
  }
}

void BowlingBall::OnTriggerEnter2D(eng::Collider2D* other) {
  if (!other || isDead || !other->gameObject()->CompareTag("Coin")) return;
  eng::GameObject* coin = other->gameObject();
  // Two balls entering one coin in one step: the first took it.
  if (!coin->activeInHierarchy()) return;
  // The cast gives null both for a ball outside any level and for a level that doesn't count
  // coins; the coin then stays where it is.
  auto* coins = dynamic_cast<ICoinMap*>(gameObject()->GetComponentInParent<LevelMap>());
  if (!coins) return;
  // Must happen in this call, since the active test above relies on it to turn a second ball away.
  coin->SetActive(false);
  if (auto* ani = coin->GetComponent<eng::Animator>()) ani->SetTrigger("Hide");
  coins->AddCoin();
  PlayEffect(EffectType::Coin, coin->transform().position());
}

void BowlingBall::Bubble() {
  // Without this guard a second call would slow the ball again.
  if (isBubbling) return;
  isBubbling = true;
  if (bubbleAni) bubbleAni->gameObject()->SetActive(true);
  if (bubble) bubble->SetActive(true);
  if (bubbleCol) bubbleCol->SetEnabled(true);
  if (rb) {
    Vec2 v = rb->velocity();
    // Damps the fall more than the sideways motion: (4, -10) becomes (2, -4). The negative gravity
    // scale then makes the ball rise.
    rb->SetVelocity({v.x * 0.5f, v.y / 2.5f});
    rb->SetGravityScale(-0.9f);
  }
  if (handTut && Prefs().GetInt("HandPopTut", 0) == 0) handTut->SetActive(true);
}

void BowlingBall::Pop() {
  if (!isBubbling) return;
  if (rb) PlayEffect(EffectType::Impact, {rb->position(), 0});
  isBubbling = false;
  // Gravity returns to this fixed scale, whatever it was before the bubble; the velocity is left
  // as it is.
  if (rb) rb->SetGravityScale(3);
  if (auto* s = SoundManager::Instance) s->PlaySFX(bubblePopSFX, 1);
  if (bubbleAni) bubbleAni->SetTrigger("Pop");
  if (bubbleCol) bubbleCol->SetEnabled(false);
  // The hint is marked as learnt only by popping a ball that has one; after that Bubble no longer
  // shows it.
  if (handTut) {
    Prefs().SetInt("HandPopTut", 1);
    handTut->SetActive(false);
  }
}

// Setting isDead at once stops coin pickup and Update's checks, and keeps a second call from
// starting another sequence. The collider goes off now, while the ball stays visible for the short
// wait.
void BowlingBall::Destroy() {
  if (isDead) return;
  isDead = true;
  if (cc) cc->SetEnabled(false);
  StartCoroutine(DestroySequence());
}

eng::Routine BowlingBall::DestroySequence() {
  co_await eng::Wait::Seconds(0.1f);
  if (auto* s = SoundManager::Instance) s->PlayRandomSFX(destroySFXs, 0.8f);
  if (auto* shake = CameraShake::Instance) shake->Shake(0.09f, 0.05f);
  // Read after the wait, so the effects appear where the ball has got to by then.
  Vec3 pos = rb ? Vec3{rb->position(), 0} : transform()->position();
  if (auto* m = EffectManager::Instance) {
    if (auto* e = m->GetEffect(EffectType::Impact2)) {
      int skin = PrefInfo1::Get().GetCurrentBall();
      // A skin index outside the colour list falls back to white: index 5 with three colours, for
      // example.
      eng::Color c = skin >= 0 && skin < static_cast<int>(mainColors.size()) ? mainColors[static_cast<size_t>(skin)]
                                                                             : eng::Color{1, 1, 1, 1};
      e->Active(pos, c, eng::Random::Global().RangeInt(14, 25));
    }
  }
  PlayEffect(EffectType::Impact, pos);
  // Reported while the ball is still active; switching it off comes last.
  ReportLost();
  gameObject()->SetActive(false);
}

}  // namespace game
