#pragma once
#include <map>
#include <string>
#include <string_view>
#include <thread>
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
  // Renders every clip on a worker thread, effects before the long themes, so that a device
  // back end never synthesizes on the frame that first plays a sound. Returns at once; later
  // calls do nothing. A clip asked for before the worker reached it is rendered by the asker.
  void PrepareInBackground();

  // The process-wide library the game uses.
  static ClipLibrary& Shared();
  static const AudioClip* Get(std::string_view name) { return Shared().Find(name); }
  static std::vector<std::string> ListNames() { return Shared().Names(); }

 private:
  std::map<std::string, AudioClip, std::less<>> clips_;  // never changes after construction
  std::vector<std::string> renderOrder_;                   // effects, cues, then themes
  std::jthread worker_;
};

}  // namespace eng
