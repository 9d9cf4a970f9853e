#pragma once
// Tutorials that teach by showing: the swipe demonstration a level file places (a hand presses,
// drags a trail and lets go, over and over, until the player's first cut), and the looping
// hints of menus and levels.
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/routine.hpp"

namespace game {

// Where the demonstration's trail runs, from the press to where the hand is now (points local
// to the tutorial's object). The one place that decides how the trail looks.
void ShowDemoCut(eng::LineRenderer& lr, eng::Vec3 pressAt, eng::Vec3 handAt);

// The swipe demonstration. It registers itself as the cutting input's one-time cut callback,
// holding itself by handle; the frame after the first cut it hides and stops. One per level:
// a second one in the same level hides at once (logged).
class Tutorial : public eng::Component {
  SF_COMPONENT(Tutorial)
 public:
  eng::Handle<eng::LineRenderer> lr;
  eng::Handle<eng::GameObject> hand;  // its child draws the hand
  std::string handSprites[2] = {"hand_open", "hand_press"};
  eng::Handle<eng::GameObject> tutText;
  eng::Vec3 to{4, 0, 0};  // the end of the drag, from the hand's start
  bool didSlice = false;

  void Start() override;
  void OnSlice();
  void Active();
  void Deactive();
  bool running() const { return running_; }

 private:
  eng::Routine Demonstrate();
  // Waits `seconds` of game time; false when a cut ended the demonstration meanwhile.
  eng::Routine Hold(float seconds);
  bool StopIfSliced();
  void SetHand(int sprite, float scale);
  eng::Handle<eng::SpriteRenderer> handRenderer_;
  eng::Vec3 start_;
  bool running_ = false;
};

// A finger sliding between x = 1 - offset and offset - 1 (world units) with a turning circle.
class TutController : public eng::Component {
  SF_COMPONENT(TutController)
 public:
  eng::Handle<eng::GameObject> circle, finger;
  int angle = 3;         // degrees per frame
  float offset = 2;      // world units
  float speed = 0.05f;   // world units per frame
  bool moveLeft = true;
  bool rot = true;

  void Update() override;
  void ResetTut();
};

// Turns its object by `angle` degrees a frame.
class CircleTutAnim : public eng::Component {
  SF_COMPONENT(CircleTutAnim)
 public:
  int angle = 3;
  void Update() override;
};

// A pointing hand shown at most `showTime` times, and only while the player has `targetCoin`
// coins; the count lives under "HandTut" + id.
class HandTut : public eng::Component {
  SF_COMPONENT(HandTut)
 public:
  int id = 0;
  int targetCoin = 0;
  int showTime = 1;

  void OnEnable() override;
  void Deactive();
};

}  // namespace game
