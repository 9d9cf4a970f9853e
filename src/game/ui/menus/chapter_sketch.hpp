#pragma once
#include "game/art/menu_art.hpp"

namespace game {

// Reads the first normal level of each of `chapters` chapters once, now, into the sketches
// their previews draw; chapters whose first level is not shipped (or does not load) get none.
art::ChapterSketchFn LoadChapterSketches(int chapters);

}  // namespace game
