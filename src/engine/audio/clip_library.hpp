#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace eng {

// The game's named clips. Each is synthesized the first time its sound is needed (played,
// measured), not when it is looked up, so start-up costs nothing however many clips the game
// fetches; a returned pointer stays valid for the life of the library.
class ClipLibrary {
 public:
  ClipLibrary();

  // nullptr for an unknown name.
  const AudioClip* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return clips_.contains(name); }
  bool IsSynthesized(std::string_view name) const;
  std::vector<std::string> Names() const;  // sorted

  // The process-wide library the game uses.
  static ClipLibrary& Shared();
  static const AudioClip* Get(std::string_view name) { return Shared().Find(name); }
  static std::vector<std::string> ListNames() { return Shared().Names(); }

 private:
  std::map<std::string, AudioClip, std::less<>> clips_;  // never changes after construction
};

}  // namespace eng
