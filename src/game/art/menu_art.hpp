#pragma once

namespace game::art {

// The menus' pictures: chapter previews ("chapter_preview_1" ...), the glyphs "icon_check",
// "icon_flag", "icon_people", "icon_trophy", "icon_clock", the "badge_crown" of a best result
// and a soft "glow", and the faces of level cards ("level_face_done", "_open", "_current",
// "_locked"). Idempotent.
void RegisterMenuArt(int chapters);

}  // namespace game::art
