#pragma once
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/registry.hpp"

namespace game {

using Clip = const eng::AudioClip*;

// The game's one sound component: a music channel and an effects channel.
class SoundManager : public eng::Component {
  SF_COMPONENT(SoundManager)
 public:
  static inline SoundManager* Instance = nullptr;

  Clip button = nullptr, openGame = nullptr, winGame = nullptr, gameOver = nullptr, fireWork = nullptr,
       fireworkSFX = nullptr, winBonusLevel = nullptr, coin = nullptr, spring = nullptr, boom = nullptr;
  std::vector<Clip> menuThemes, gameThemes, bonusLevelThemes, pinKnockSFXs, sliceSFXs, readySliceSFXs;

  void Awake() override;
  void OnDestroy() override;

  // Fills the clip fields from the synthesized library.
  void LoadDefaultClips();

  void PlaySFX(Clip clip, float volume);
  void PlayRandomSFX(const std::vector<Clip>& list, float volume);
  float MusicVolume() const;
  void SetMusicVolume(float v);
  void PlayMenuTheme();
  void PlayGameTheme(bool force);
  void PlayBonusTheme();
  void UnPauseGameTheme();
  void OpenGame();
  void WinGame();
  void PlayFirework();
};

}  // namespace game
