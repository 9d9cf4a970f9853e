#pragma once
#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "game/art/art.hpp"

namespace game::art {

// What a chapter preview shows of a level, in the level's own world units.
struct LevelSketch {
  struct Ground {
    std::vector<eng::Vec2> outline;
    Surface surface = Surface::Wood;
  };
  struct Ball {
    eng::Vec2 at;
    float radius = 0.5f;
  };
  std::vector<Ground> grounds;
  std::vector<std::vector<eng::Vec2>> ropes;  // link centres, top first
  std::vector<eng::Vec2> pins;                // pin centres
  std::vector<Ball> balls;
};
// The sketch of a chapter's first level, or null while the chapter has no levels; called
// when a preview is drawn, so it must not build objects.
using ChapterSketchFn = std::function<const LevelSketch*(int chapter)>;

// The menus' pictures: chapter previews ("chapter_preview_1" ...: the chapter's first level
// where `sketch` gives one, an invented scene otherwise), the glyphs "icon_check",
// "icon_flag", "icon_people", "icon_cloud", "icon_trophy", "icon_clock", the "badge_crown" of a best result
// and a soft "glow", and the faces of level cards ("level_face_done", "_open", "_current",
// "_locked"). Idempotent.
void RegisterMenuArt(int chapters, ChapterSketchFn sketch = {});

}  // namespace game::art
