/*
 * Drives the looping visual hints that teach by showing. Tutorial's Start lets one demonstration
 * run per level and launches Demonstrate, a coroutine that eases a hand and its trail through a
 * press, drag and release. A cut reaches it through a callback that only raises didSlice; the
 * coroutine polls that flag through StopIfSliced between frames and hides itself. The other
 * components have no coroutine: two move or turn objects on each Update, and HandTut decides on
 * each enable, from coins and a stored count, whether to stay visible.
 */
#include "game/ui/tutorial/tutorial.hpp"

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::GameObject;

using eng::Vec3;

// Passing the same point twice gives a trail of no length, which is how Demonstrate clears it.
void ShowDemoCut(eng::LineRenderer& lr, Vec3 pressAt, Vec3 handAt) {
  lr.SetPositionCount(2);
  lr.positions[0] = pressAt;
  lr.positions[1] = handAt;
}

const eng::ComponentType& Tutorial::Type() {
  static eng::ComponentType& t = eng::Describe<Tutorial>("Tutorial")
                                     .Field("lr", &Tutorial::lr)
                                     .Field("hand", &Tutorial::hand)
                                     .Field("tutText", &Tutorial::tutText)
                                     .Field("to", &Tutorial::to)
                                     .type();
  return t;
}

void Tutorial::Start() {
  // The first Tutorial to start wins, because later ones find it running. Without a LevelMap above
  // it the check is skipped.
  auto* level = gameObject()->GetComponentInParent<LevelMap>();
  if (level)
    for (auto* other : level->gameObject()->GetComponentsInChildren<Tutorial>())
      if (other != this && other->running()) {
        eng::log::Warn("A level holds a second swipe demonstration ({}); it stays hidden.", gameObject()->name());
        Deactive();
        return;
      }
  // The sprite sits on the hand's first child; without one, handRenderer_ stays empty and SetHand
  // changes only the scale.
  if (GameObject* h = hand.get(); h && h->childCount() > 0) handRenderer_ = h->GetChild(0)->GetComponent<eng::SpriteRenderer>();
  running_ = true;
  StartCoroutine(Demonstrate());
}

// The text goes at once, but the hand stays until the coroutine next calls StopIfSliced.
void Tutorial::OnSlice() {
  if (auto* t = tutText.get()) t->SetActive(false);
  didSlice = true;
}

void Tutorial::Active() { gameObject()->SetActive(true); }
void Tutorial::Deactive() {
  running_ = false;
  gameObject()->SetActive(false);
}

// Uses up the flag and hides the object. On true the caller must co_return, or the loop would go
// on animating.
bool Tutorial::StopIfSliced() {
  if (!didSlice) return false;
  didSlice = false;
  Deactive();
  return true;
}

// The sprite must be 0 (open) or 1 (pressed), as it indexes handSprites unchecked.
void Tutorial::SetHand(int sprite, float scale) {
  if (auto* r = handRenderer_.get()) r->sprite = handSprites[sprite];
  if (GameObject* h = hand.get()) h->transform().SetLocalScale({scale, scale, 1});
}

// A cut ends the wait early without telling the caller, so a StopIfSliced follows each Hold.
eng::Routine Tutorial::Hold(float seconds) {
  for (float t = 0; t < seconds && !didSlice; t += eng::Time::deltaTime()) co_await eng::Wait::NextFrame();
}

eng::Routine Tutorial::Demonstrate() {
  didSlice = false;
  // The callback keeps a handle instead of this, so a cut arriving after the component is gone
  // finds null.
  eng::Handle<Tutorial> self(this);
  if (auto* slice = SliceController::Instance) slice->RegisterSliceEvent([self] {
      if (auto* t = self.get()) t->OnSlice();
    });
  GameObject* h = hand.get();
  eng::LineRenderer* line = lr.get();
  if (!h || !line) {
    eng::log::Error("The swipe demonstration {} has no hand or trail.", gameObject()->name());
    co_return;
  }
  start_ = h->transform().localPosition();
  while (true) {
    // Appear: the open hand grows to full size.
    SetHand(0, 0);
    // Each frame closes a quarter of the gap to full size: 0, 0.25, 0.4375 and so on, passing 0.99
    // after 17 frames.
    for (float s = 0; s < 0.99f; s += (1 - s) * 0.25f) {
      if (StopIfSliced()) co_return;
      SetHand(0, s);
      co_await eng::Wait::NextFrame();
    }
    co_await Hold(0.15f);
    if (StopIfSliced()) co_return;
    // Press and drag the trail.
    SetHand(1, 1);
    Vec3 current{0, 0, 0};
    ShowDemoCut(*line, start_, start_);
    // Only x ends the drag, so the target must lie to the right. The 0.01 margin is needed because
    // easing only creeps towards its goal.
    while (current.x < to.x - 0.01f) {
      if (StopIfSliced()) co_return;
      ShowDemoCut(*line, start_, start_ + current);
      // Covers 8% of what is left: with the default 4 units, 0.32 then 0.6144, done in 72 frames.
      // The trail was drawn before this step, so it ends slightly behind the hand.
      current = current + (to - current) * 0.08f;
      h->transform().SetLocalPosition(start_ + current);
      co_await eng::Wait::NextFrame();
    }
    co_await Hold(0.3f);
    if (StopIfSliced()) co_return;
    SetHand(0, 1);
    co_await Hold(0.3f);
    if (StopIfSliced()) co_return;
    // Reset and start over.
    h->transform().SetLocalPosition(start_);
    SetHand(0, 0);
    ShowDemoCut(*line, start_, start_);
    co_await Hold(0.25f);
    if (StopIfSliced()) co_return;
  }
}

const eng::ComponentType& TutController::Type() {
  static eng::ComponentType& t = eng::Describe<TutController>("TutController")
                                     .Field("circle", &TutController::circle)
                                     .Field("finger", &TutController::finger)
                                     .Field("angle", &TutController::angle, -360, 360)
                                     .Field("offset", &TutController::offset, -100, 100)
                                     .Field("speed", &TutController::speed, 0, 10)
                                     .Field("moveLeft", &TutController::moveLeft)
                                     .Field("rot", &TutController::rot)
                                     .type();
  return t;
}

// With offset 2 the finger turns back after passing -1 or 1. The offset must exceed 1, or the two
// bounds swap sides.
void TutController::Update() {
  if (rot)
    if (GameObject* c = circle.get()) c->transform().Rotate(static_cast<float>(angle));
  GameObject* f = finger.get();
  if (!f) return;
  Vec3 p = f->transform().position();
  if (moveLeft) {
    p.x -= speed;
    if (p.x < 1 - offset) moveLeft = false;
  } else {
    p.x += speed;
    if (p.x > offset - 1) moveLeft = true;
  }
  f->transform().SetPosition(p);
}

// Undoes the circle's turning; the finger keeps its position and direction.
void TutController::ResetTut() {
  if (GameObject* c = circle.get()) c->transform().SetLocalRotation(0);
  if (GameObject* f = finger.get()) f->SetActive(true);
}

const eng::ComponentType& CircleTutAnim::Type() {
  static eng::ComponentType& t =
      eng::Describe<CircleTutAnim>("CircleTutAnim").Field("angle", &CircleTutAnim::angle, -360, 360).type();
  return t;
}

void CircleTutAnim::Update() { gameObject()->transform().Rotate(static_cast<float>(angle)); }

const eng::ComponentType& HandTut::Type() {
  static eng::ComponentType& t = eng::Describe<HandTut>("HandTut")
                                     .Field("id", &HandTut::id, 0, 9999)
                                     .Field("targetCoin", &HandTut::targetCoin, 0, PrefInfo::kMaxCount)
                                     .Field("showTime", &HandTut::showTime, 0, 1000)
                                     .type();
  return t;
}

// Only an enable that passes both tests uses up a showing. With showTime 1 and a stored 0, the
// first stores 1 and the next hides the hand.
void HandTut::OnEnable() {
  const std::string key = "HandTut" + std::to_string(id);
  const int shown = PrefInfo::GetCount(key);
  if (PrefInfo::GetCoin() >= targetCoin && shown < showTime) {
    Prefs().SetInt(key, shown + 1);
    return;
  }
  Deactive();
}

void HandTut::Deactive() { gameObject()->SetActive(false); }

}  // namespace game
