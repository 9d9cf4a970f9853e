#include "game/ui/ingame/sound_cue.hpp"

#include <array>
#include <utility>

#include "engine/audio/audio.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/text.hpp"

namespace game {

SoundCaptionText SoundCaption(std::string_view clip) {
  // By name prefix: numbered variants of a clip share their caption. Rank 2: what tells how
  // the level goes (a pin down, a blast); 1: gadgets and cuts; 0: rewards and bumps.
  struct Entry {
    std::string_view prefix, text;
    int rank;
  };
  static constexpr std::array<Entry, 25> kCaptions{{
      {"pin_knock", "KNOCK", 2},  {"slice_ready", "", 0},   {"slice", "SWISH", 1},     {"rope_cut", "SNIP", 1},
      {"bomb", "BOOM", 2},        {"destroy", "CRASH", 2},  {"glass_break", "CRASH", 1}, {"cannon_charge", "CLICK", 1},
      {"cannon", "BANG", 1},      {"coin", "CLINK", 0},     {"spring", "BOING", 1},    {"teleport", "WHOOSH", 1},
      {"whoosh", "WHOOSH", 1},    {"splash", "SPLASH", 1},  {"saw", "BZZZ", 1},        {"laser", "ZAP", 1},
      {"punch", "POW", 1},        {"slap", "SLAP", 1},      {"balloon", "POP", 1},     {"bubble_pop", "POP", 1},
      {"door", "CLUNK", 1},       {"alarm", "ALARM", 1},    {"falling", "WHEEE", 1},   {"impact", "THUD", 0},
      {"star", "TING", 0},
  }};
  for (const Entry& e : kCaptions)
    if (clip.substr(0, e.prefix.size()) == e.prefix) return {std::string(e.text), e.rank};
  return {};
}

const eng::ComponentType& SoundCue::Type() {
  static eng::ComponentType& t = eng::Describe<SoundCue>("SoundCue")
                                     .Field("plate", &SoundCue::plate)
                                     .Field("caption", &SoundCue::caption)
                                     .type();
  return t;
}

void SoundCue::Awake() {
  eng::Handle<SoundCue> self(this);
  eng::Audio::Get().onEffect = [self](const eng::AudioClip& clip) {
    SoundCue* cue = self.get();
    if (!cue) return;
    if (SoundCaptionText c = SoundCaption(clip.Name()); !c.text.empty()) cue->Show(c.text, c.rank);
  };
}

void SoundCue::OnDestroy() { eng::Audio::Get().onEffect = nullptr; }

void SoundCue::Show(const std::string& text, int rank) {
  // Sounds of the menus while the HUD is hidden would show stale once it opens.
  if (!gameObject()->activeInHierarchy()) return;
  // A bump right after a knock must not hide the knock.
  if (left_ > 0 && rank < rank_) return;
  rank_ = rank;
  if (caption) caption->text = text;
  if (plate) plate->SetActive(true);
  left_ = kShowSeconds;
}

void SoundCue::Update() {
  if (left_ <= 0) return;
  left_ -= eng::Time::unscaledDeltaTime();
  if (left_ <= 0 && plate) plate->SetActive(false);
}

}  // namespace game
