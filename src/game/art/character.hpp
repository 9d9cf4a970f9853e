#pragma once
#include <string>

namespace game::art {

// The bowler mascot: a skeleton "bowler" (skins "default", "red", "blue", "gold";
// animations "idle", "wave", "cheer") for eng::SkeletonAnimation, plus art functions
// "bowler", "bowler_wave" and "bowler_cheer" that draw it animated in a box (UI images,
// sprites; a material's name picks the skin). Idempotent.
void RegisterCharacter();

inline constexpr const char* kCharacterSkeleton = "bowler";

}  // namespace game::art
