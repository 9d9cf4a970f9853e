#pragma once
// Bars of a player's progress through a mode, shown on the level list: finished levels,
// pins knocked in first wins, stars of the special levels.
#include <string>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/level/catalogue.hpp"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

// The shared shape: a fill, a "value/total" caption, a total computed once and a value read
// whenever the bar becomes visible. The first showing jumps; later ones animate.
class ProgressBarBase : public eng::Component {
 public:
  eng::Handle<eng::Image> progressBar;
  eng::Handle<eng::Text> progressText;
  GameMode mode = GameMode::Normal;
  bool first = false;
  bool useEffect = true;

  void OnEnable() override;
  virtual int Total() const = 0;
  virtual int Value() const = 0;
  // The fill and caption shown for a value.
  void Display(float value);
  bool filling() const { return filling_.running(); }

 protected:
  virtual void BeforeFill(int v, float f) {}
  eng::Routine Fill(int v, bool down);
  eng::RoutineHandle filling_;
};

class LevelProgress : public ProgressBarBase {
  SF_COMPONENT(LevelProgress)
 public:
  int totalLevel = 0;
  void Awake() override { totalLevel = TotalOf(mode); }
  void ChangeMode(GameMode m);
  int Total() const override { return totalLevel; }
  int Value() const override;
  static int TotalOf(GameMode m);
};

class PinProgress : public ProgressBarBase {
  SF_COMPONENT(PinProgress)
 public:
  int totalPin = 0;
  eng::Handle<eng::GameObject> holder;
  void Awake() override;
  int Total() const override { return totalPin; }
  int Value() const override;
  // Pins of the first `count` level maps under the holder (all of them when negative).
  int PinsOfMaps(int count) const;
};

class StarProgress : public ProgressBarBase {
  SF_COMPONENT(StarProgress)
 public:
  int totalStar = 0;
  eng::Handle<eng::GameObject> holder;
  StarProgress() { mode = GameMode::Special; }
  void Awake() override;
  int Total() const override { return totalStar; }
  int Value() const override;

 protected:
  void BeforeFill(int v, float f) override;
};

}  // namespace game
