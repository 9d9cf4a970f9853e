#pragma once
// The coin counter's receiver of flying coin pictures, and a coin path along two curves.
#include <array>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/ui/animator.hpp"
#include "engine/ui/text.hpp"

namespace game {

// On a coin counter: each coin picture of a reward that lands on it is counted into the
// level-play controller's `totalCoin` and put away for the next flight.
class Coin : public eng::Component {
  SF_COMPONENT(Coin)
 public:
  eng::Handle<eng::GameObject> listCoin;
  eng::Handle<eng::Animator> anim;
  eng::Handle<eng::Text> coinText;

  void Awake() override;
  // A coin picture has arrived.
  void Receive(eng::GameObject* picture);
};

// Flies its object along two joined quadratic curves through the local x of its six control
// points, with a random bend r in [-2, 2]: the first curve at heights r, -r, r, the second
// at -r, r, -r. Both curves are sampled from their own start to their own end.
class Node : public eng::Component {
  SF_COMPONENT(Node)
 public:
  static constexpr int kCurves = 2;
  eng::Handle<eng::GameObject> start1, start2, start3, end1, end2, end3;
  int numPoint = 50;
  std::vector<eng::Vec3> position;
  float time = 1;
  int numberOfCoin = 0;
  bool move = false;

  void Start() override;
  void ActiveEffect(int coin);
  // Rebuilds the path and flies it again.
  void MoveCoin(float x = 0);
  void Reset();
  // The path for a bend `r`: numPoint points of each curve.
  void BuildPath(float r);
  static eng::Vec3 CalculateQuadraticBeziedPoint(float t, eng::Vec3 p0, eng::Vec3 p1, eng::Vec3 p2);
};

}  // namespace game
