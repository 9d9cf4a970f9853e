// The length of every effect, in frames at 44100 Hz: what its recipe renders once its silent
// tail is trimmed. Kept beside the recipes so a clip's length is known without synthesizing it
// (the silent back end's timing, a first play); a test renders each recipe and compares.
#include <map>

#include "engine/audio/clip_recipes.hpp"

namespace eng::recipes {

long DescribedEffectFrames(std::string_view name) {
  static const std::map<std::string_view, long> frames{
      {"alarm", 52858},
      {"balloon", 25235},
      {"bomb", 66150},
      {"bonus_level", 105431},
      {"bubble_pop", 4372},
      {"button", 3480},
      {"cannon", 44100},
      {"cannon_charge", 21868},
      {"catched_thief", 47060},
      {"clap", 36081},
      {"coin", 25327},
      {"destroy_1", 21781},
      {"destroy_2", 19504},
      {"door", 44982},
      {"end_chapter", 114547},
      {"falling", 56765},
      {"firework", 72283},
      {"firework_active", 52851},
      {"firework_fly", 48510},
      {"fuse", 52920},
      {"game_over", 150345},
      {"gear", 5119},
      {"gift", 52005},
      {"glass_break", 37356},
      {"impact_1", 21559},
      {"impact_2", 22050},
      {"impact_3", 22040},
      {"jingle", 99554},
      {"laser", 13221},
      {"punch", 16275},
      {"laugh", 37472},
      {"obj_v_obj", 12838},
      {"pin_knock_1", 9589},
      {"pin_knock_2", 9580},
      {"pin_knock_3", 9584},
      {"pin_knock_4", 9601},
      {"pump", 17594},
      {"respawn", 52228},
      {"reward", 87886},
      {"rope_cut", 7917},
      {"saw", 39023},
      {"slap", 5065},
      {"slice_1", 9698},
      {"slice_2", 7410},
      {"slice_3", 12339},
      {"slice_ready_1", 26430},
      {"slice_ready_2", 26401},
      {"splash", 29646},
      {"spring", 26438},
      {"star_1", 51561},
      {"star_2", 51561},
      {"star_3", 51557},
      {"star_appear", 25731},
      {"star_fly_pop", 37016},
      {"stick_angry_1", 17544},
      {"stick_angry_2", 23896},
      {"stick_angry_3", 16760},
      {"stick_hurt", 20169},
      {"teleport", 40459},
      {"unlock", 47600},
      {"whistle", 34734},
      {"whoosh", 21998},
      {"win", 89847},
      {"win_bonus", 101344},
  };
  auto it = frames.find(name);
  return it == frames.end() ? -1 : it->second;
}

}  // namespace eng::recipes
