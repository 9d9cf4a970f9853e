/*
 * Plays sound requests through the engine's music channel and its one-shot effects, and keeps the
 * small state that decides what a later call does. Awake publishes the instance and fills the clip
 * fields, then Start copies the two stored switches into the channel volumes. Effects leave by two
 * routes: PlaySFX reads the stored switch at the moment of the call, while Named counts on a
 * channel volume of 0 to stay silent. Themes go through PlayTheme, and a routine that looks once a
 * second starts another game theme when one has run out. isPause marks a dimmed theme, frozen_ one
 * held by PauseSound.
 */
#include "game/feedback/sound_manager.hpp"

#include <exception>

#include "engine/audio/audio.hpp"
#include "engine/audio/clip_library.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/runtime.hpp"
#include "engine/time/time.hpp"
#include "game/progress/pref_info.hpp"

namespace game {

namespace {

eng::Audio& A() { return eng::Audio::Get(); }
bool MusicOn() { return PrefInfo1::Get().GetSound() == 1; }
bool SfxOn() { return PrefInfo1::Get().GetSfx() == 1; }

// The upper bound is exclusive, so four clips give an index from 0 to 3. An empty list gives null,
// which PlaySFX ignores and PlayTheme reports.
Clip Pick(const std::vector<Clip>& list) {
  if (list.empty()) return nullptr;
  return list[static_cast<size_t>(eng::Runtime::Get().cosmeticRandom.RangeInt(0, static_cast<int>(list.size())))];
}

// A list that is too short gives null instead of a read past its end.
Clip At(const std::vector<Clip>& list, size_t i) { return i < list.size() ? list[i] : nullptr; }

}  // namespace

const eng::ComponentType& SoundManager::Type() {
  static eng::ComponentType& t = eng::Describe<SoundManager>("SoundManager").type();
  return t;
}

void SoundManager::Awake() {
  Instance = this;
  LoadDefaultClips();
}
void SoundManager::Start() { UpdatePitch(); }
void SoundManager::OnDestroy() {
  // A component that has already been replaced must not wipe the pointer to its successor.
  if (Instance == this) Instance = nullptr;
}

void SoundManager::LoadDefaultClips() {
  auto get = [](const char* n) { return eng::ClipLibrary::Get(n); };
  button = get("button");
  openGame = get("unlock");
  winGame = get("win");
  gameOver = get("game_over");
  jingleSFX = get("jingle");
  fuseSFX = get("fuse");
  respawnSFX = get("respawn");
  fireWork = get("firework");
  fireWorkFly = get("firework_fly");
  fireWorkAcive = get("firework_active");
  endChapter = get("end_chapter");
  starAppear = get("star_appear");
  coin = get("coin");
  objVObj = get("obj_v_obj");
  spring = get("spring");
  objVBallon = get("balloon");
  teleport = get("teleport");
  water = get("splash");
  boom = get("bomb");
  alarm = get("alarm");
  girlLaugh = get("laugh");
  slap = get("slap");
  falling = get("falling");
  dance = get("dance");
  // Shares the clip loaded above, so fireWork has to be filled first; coin and the coins list
  // depend on each other in the same way.
  fireworkSFX = fireWork;
  bonusLevel = get("bonus_level");
  clap = get("clap");
  winBonusLevel = get("win_bonus");
  starFlyPop = get("star_fly_pop");
  menuThemes = {get("theme_menu_1"), get("theme_menu_2")};
  gameThemes = {get("theme_game_1"), get("theme_game_2")};
  bonusLevelThemes = {get("theme_bonus")};
  coins = {coin};
  stars = {get("star_1"), get("star_2"), get("star_3")};
  pinKnockSFXs = {get("pin_knock_1"), get("pin_knock_2"), get("pin_knock_3"), get("pin_knock_4")};
  sliceSFXs = {get("slice_1"), get("slice_2"), get("slice_3")};
  readySliceSFXs = {get("slice_ready_1"), get("slice_ready_2")};
  // The order is fixed: Laugh, CatchedThief, StickHurt and Whistle fetch their clips by index 0 to
  // 3.
  stickAudio = {get("laugh"), get("catched_thief"), get("stick_hurt"), get("whistle")};
  stickAngry = {get("stick_angry_1"), get("stick_angry_2"), get("stick_angry_3")};
}

// ---- generic effects

void SoundManager::PlaySFX(Clip clip, float volume) {
  if (clip && SfxOn()) A().PlayEffect(clip, volume);
}

void SoundManager::PlayRandomSFX(const std::vector<Clip>& list, float volume) { PlaySFX(Pick(list), volume); }

void SoundManager::CoinSFX() {
  // PlaySFX tests the switch again; testing it here as well saves the random draw when effects are
  // off.
  if (SfxOn()) PlaySFX(Pick(coins), 1);
}

// ---- named effects

// A muted channel stays muted: the level only replaces a volume that is not 0.
void SoundManager::Named(float level, Clip clip) {
  // The level stays on the channel after the call: following Alarm it is 0.5 until something sets
  // it again, and Respawn would play at that volume.
  if (A().EffectsVolume() != 0) A().SetEffectsVolume(level);
  A().PlayEffect(clip, 1);
}

void SoundManager::ButtonSfx() {
  // A button without an animator plays its sound before it acts, so an exception let through here
  // would cost the player the action.
  try {
    Named(1, button);
  } catch (const std::exception& e) {
    eng::log::Error("ButtonSfx: {}", e.what());
  } catch (...) {
    eng::log::Error("ButtonSfx failed");
  }
}
void SoundManager::OpenGame() { Named(1, openGame); }
void SoundManager::WinGame() { Named(1, winGame); }
void SoundManager::GameOver() { Named(1, gameOver); }
void SoundManager::JingleBell() { Named(1, jingleSFX); }
void SoundManager::FireWork() { Named(1, fireWork); }
void SoundManager::FireWorkFly() {
  // Running effects are stopped first, so this one starts alone.
  StopSFX();
  Named(1, fireWorkFly);
}
void SoundManager::FireWorkActive() { Named(1, fireWorkAcive); }
void SoundManager::EndChapter() { Named(0.7f, endChapter); }
void SoundManager::StarAppear() { Named(0.8f, starAppear); }
void SoundManager::Coin() { Named(1, coin); }
void SoundManager::ObjVObj() { Named(1, objVObj); }
void SoundManager::Spring() { Named(1, spring); }
void SoundManager::WaterDrop() { Named(1, water); }
void SoundManager::Boom() { Named(1, boom); }
void SoundManager::Balloon() { Named(1, objVBallon); }
void SoundManager::Teleport() { Named(1, teleport); }
void SoundManager::Falling() { Named(1, falling); }
void SoundManager::Alarm() { Named(0.5f, alarm); }
void SoundManager::Slap() {
  StopSFX();
  Named(1, slap);
}
void SoundManager::GirlLaugh() {
  StopSFX();
  Named(1, girlLaugh);
}
void SoundManager::CatchedThief() {
  StopSFX();
  Named(1, At(stickAudio, 1));
}
void SoundManager::Laugh() { Named(1, At(stickAudio, 0)); }
void SoundManager::StickHurt() { Named(1, At(stickAudio, 2)); }

// One loud whistle, then two faint ones.
void SoundManager::Whistle() {
  // Counts 0, 1, 2, 3 give the levels 0.8, 0.1, 0.1, 0.8.
  Named(whistleRan % 3 == 0 ? 0.8f : 0.1f, At(stickAudio, 3));
  ++whistleRan;
}

void SoundManager::Stick() {
  // The bounds 0 and 3 give index 0, 1 or 2, which is why stickAngry needs three clips.
  int i = RandomStick(0, 3);
  Named(1, At(stickAngry, static_cast<size_t>(i)));
}

// Draws until the pick differs from the last one: for 0 and 3 after a 1, the result is 0 or 2.
// temp starts at -1, outside that range, so the first draw is free.
int SoundManager::RandomStick(int min, int max) {
  if (max - min < 2) return temp = min;  // a single choice cannot avoid repeating
  int i;
  do i = eng::Runtime::Get().cosmeticRandom.RangeInt(min, max);
  while (i == temp);
  return temp = i;
}

// ---- effects at the channel's volume

void SoundManager::Respawn() { A().PlayEffect(respawnSFX, 1); }
void SoundManager::PlayFireWork() { A().PlayEffect(fireWork, 1); }
// Goes through PlaySFX, so the stored switch decides; PlayFireWork leaves muting to the channel
// volume.
void SoundManager::PlayFirework() { PlaySFX(fireworkSFX, 0.8f); }

// Many bombs lighting together give one hiss a second.
void SoundManager::FuseSFX() {
  // Calls that come before ResetFuse has run are dropped and do not lengthen the wait.
  if (!canPlayFUseSFX) return;
  canPlayFUseSFX = false;
  A().PlayEffect(fuseSFX, 0.5f);
  Invoke([this] { ResetFuse(); }, 1.0f);
}
void SoundManager::ResetFuse() { canPlayFUseSFX = true; }

// ---- music

float SoundManager::MusicVolume() const { return A().MusicVolume(); }
void SoundManager::SetMusicVolume(float v) { A().SetMusicVolume(v); }

void SoundManager::PlayTheme(const std::vector<Clip>& list, bool loop) {
  Clip c = Pick(list);
  // Returning here leaves the current track, its volume and the flags as they were.
  if (!c) {
    eng::log::Error("SoundManager: empty theme list");
    return;
  }
  musicLoop_ = loop;
  // The new track replaces one that PauseSound may have held, so a later ContinueSound must find
  // nothing to resume.
  frozen_ = false;
  A().SetMusicVolume(kThemeVolume);
  A().PlayMusic(c, loop);
}

void SoundManager::PlayMenuTheme() {
  if (!MusicOn()) return;
  eng::log::Info("->>>>>>>>>>>>>>>>>>>>>>>>>PLAY MENU THEME");
  isPause = false;
  PlayTheme(menuThemes, true);
  StopAllCoroutines();  // no game theme follows the menu's
}

void SoundManager::PlayGameTheme(bool overwrite) {
  if (!MusicOn()) return;
  // A theme dimmed by PauseGameTheme is kept and resumed; overwrite forces a fresh pick instead.
  if (isPause && !overwrite) {
    A().ResumeMusic();
    isPause = false;
    return;
  }
  // Played without looping, so that the track can run out and GameThemeCheck can follow it with
  // another pick.
  PlayTheme(gameThemes, false);
  // One check at a time, so repeated level starts do not pile them up.
  StopCoroutine(themeCheck_);
  themeCheck_ = StartCoroutine(GameThemeCheck());
}

// A paused track still counts as playing: only a track that ran out is followed.
eng::Routine SoundManager::GameThemeCheck() {
  do co_await eng::Wait::Seconds(1);
  while (A().CurrentMusic() != nullptr);
  // With the music switch off this call returns at once, and the checking ends until a game theme
  // is asked for again.
  PlayGameTheme(false);
}

void SoundManager::PlayBonusTheme() {
  if (!MusicOn()) return;
  if (isPause) {
    A().ResumeMusic();
    isPause = false;
    return;
  }
  // This track loops, so it needs no check for its end.
  PlayTheme(bonusLevelThemes, true);
}

void SoundManager::PauseGameTheme() {
  if (!MusicOn()) return;
  // The theme goes on playing at 0.2 instead of stopping.
  A().SetMusicVolume(kPauseVolume);
  isPause = true;
}

// Clears the mark without touching track or volume. Controller calls it before PlayBonusTheme,
// which would otherwise resume the dimmed theme and return.
void SoundManager::UnPauseGameTheme() { isPause = false; }

void SoundManager::StopMusic() {
  // A pause and not a stop, so PlayMusic can go on from the same place.
  if (MusicOn()) A().PauseMusic();
}
void SoundManager::PlayMusic() {
  if (MusicOn()) A().ResumeMusic();
}

void SoundManager::Ads() {
  if (!dance) return;
  // The held theme is replaced here too, so there is nothing left for ContinueSound.
  frozen_ = false;
  A().PlayMusic(dance, musicLoop_);
}

// ---- switches and pause

void SoundManager::UpdatePitch() {
  auto& p = PrefInfo1::Get();
  // The switch values serve as volumes: 0 mutes the channel, which is what Named looks for, and 1
  // is full.
  A().SetEffectsVolume(static_cast<float>(p.GetSfx()));
  A().SetMusicVolume(static_cast<float>(p.GetSound()));
}

void SoundManager::PauseSound() {
  // Must come before the button clip, or the click would be cut off with the other effects.
  A().StopAllEffects();
  if (A().EffectsVolume() != 0) A().SetEffectsVolume(1);
  A().PlayEffect(button, 1);
  // The theme is held where it is until ContinueSound.
  if (A().CurrentMusic() && !A().IsMusicPaused()) {
    A().PauseMusic();
    frozen_ = true;
  }
}

void SoundManager::ContinueSound() {
  // A track that was already paused before PauseSound was not marked, and so stays paused.
  if (!frozen_) return;
  frozen_ = false;
  A().ResumeMusic();
}

void SoundManager::ContinueGameSound() {
  // LoadDefaultClips does not fill sfxClip, so nothing sounds until it has been set.
  if (sfxClip) A().PlayEffect(sfxClip, 1);
}

void SoundManager::StopSFX() {
  // FireWorkFly, Slap and others call this before their own clip, which should still play if
  // stopping fails.
  try {
    A().StopAllEffects();
  } catch (const std::exception& e) {
    eng::log::Error("StopSFX: {}", e.what());
  } catch (...) {
    eng::log::Error("StopSFX failed");
  }
  eng::log::Info("StopSFX");
}

void SoundManager::Stop() {
  // Takes away what ContinueGameSound would replay; sounds already running go on.
  sfxClip = nullptr;
  eng::log::Info("Stop{}", eng::Time::time());
}

}  // namespace game
