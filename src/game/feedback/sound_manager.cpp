#include "game/feedback/sound_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/audio/clip_library.hpp"
#include "engine/core/random.hpp"

namespace game {

const eng::ComponentType& SoundManager::Type() {
  static eng::ComponentType& t = eng::Describe<SoundManager>("SoundManager").type();
  return t;
}

void SoundManager::Awake() {
  Instance = this;
  LoadDefaultClips();
}
void SoundManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void SoundManager::LoadDefaultClips() {
  auto get = [](const char* n) { return eng::ClipLibrary::Get(n); };
  button = get("button");
  openGame = get("unlock");
  winGame = get("win");
  gameOver = get("game_over");
  fireWork = get("firework");
  fireworkSFX = fireWork;
  winBonusLevel = get("win_bonus");
  coin = get("coin");
  spring = get("spring");
  boom = get("bomb");
  menuThemes = {get("theme_menu_1"), get("theme_menu_2")};
  gameThemes = {get("theme_game_1"), get("theme_game_2")};
  bonusLevelThemes = {get("theme_bonus")};
  pinKnockSFXs = {get("pin_knock_1"), get("pin_knock_2"), get("pin_knock_3"), get("pin_knock_4")};
  sliceSFXs = {get("slice_1"), get("slice_2"), get("slice_3")};
  readySliceSFXs = {get("slice_ready_1"), get("slice_ready_2")};
}

void SoundManager::PlaySFX(Clip clip, float volume) {
  if (clip) eng::Audio::Get().PlayEffect(clip, volume);
}

void SoundManager::PlayRandomSFX(const std::vector<Clip>& list, float volume) {
  if (list.empty()) return;
  PlaySFX(list[static_cast<size_t>(eng::Random::Global().RangeInt(0, static_cast<int>(list.size())))], volume);
}

float SoundManager::MusicVolume() const { return eng::Audio::Get().MusicVolume(); }
void SoundManager::SetMusicVolume(float v) { eng::Audio::Get().SetMusicVolume(v); }

namespace {
void PlayTheme(const std::vector<Clip>& list) {
  if (list.empty()) return;
  Clip c = list[static_cast<size_t>(eng::Random::Global().RangeInt(0, static_cast<int>(list.size())))];
  if (c) eng::Audio::Get().PlayMusic(c, true);
}
}  // namespace

void SoundManager::PlayMenuTheme() { PlayTheme(menuThemes); }
void SoundManager::PlayGameTheme(bool) { PlayTheme(gameThemes); }
void SoundManager::PlayBonusTheme() { PlayTheme(bonusLevelThemes); }
void SoundManager::UnPauseGameTheme() { eng::Audio::Get().ResumeMusic(); }
void SoundManager::OpenGame() { PlaySFX(openGame, 1); }
void SoundManager::WinGame() { PlaySFX(winGame, 1); }
void SoundManager::PlayFirework() { PlaySFX(fireworkSFX, 0.8f); }

}  // namespace game
