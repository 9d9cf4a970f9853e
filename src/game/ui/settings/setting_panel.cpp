/*
 * Runs the settings page and the rate prompt. Opening the page fills its texts and reads the
 * switches from the audio volumes and the preferences; a tap on a switch goes through SetSwitch,
 * which redraws the row and stores the value. The level jump takes the digits collected by
 * DigitField, checks them with ParseLevelJump and stores the result. The rate prompt expects
 * resetState before SetUp, then moves from choosing stars to the thanks card, and playOnClose
 * decides where closing it leads.
 */
#include "game/ui/settings/setting_panel.hpp"

#include <charconv>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/device.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/i18n/language.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/ui/menus/home_controller.hpp"

namespace game {

namespace {

void Show(const eng::Handle<eng::GameObject>& h, bool on) {
  if (auto* g = h.get()) g->SetActive(on);
}

size_t Slot(Switch s) { return static_cast<size_t>(s); }

// The test button is red while the test switch is on; the rate button is dim until a star is chosen.
const eng::Color kTestOn = eng::Color::Hex(0xFF4D4D), kTestOff = eng::Color(1, 1, 1, 1);
const eng::Color kEnabled = eng::Color::Hex(0x3DDC97), kDisabled = eng::Color(0.55f, 0.56f, 0.66f, 1);

// The gradient's second colour is the same hue at 82 percent brightness with alpha unchanged, so a
// white button shades to 0.82 grey.
void Tint(eng::Image* img, eng::Color c) {
  if (!img) return;
  img->color = c;
  img->gradientColor = eng::Color(c.r * 0.82f, c.g * 0.82f, c.b * 0.82f, c.a);
}

}  // namespace

std::string SwitchText(Switch s, bool on) {
  static const char* names[] = {"MUSIC", "SOUND", "VIBRATION"};
  return std::string(names[Slot(s)]) + (on ? ": ON" : ": OFF");
}

// Accepts the whole text or nothing. "007" gives 7, while empty text, "12a", "-3", 0, a number too
// large for int and a level above the normal mode's total all give no value.
std::optional<int> ParseLevelJump(std::string_view typed) {
  int level = 0;
  const auto r = std::from_chars(typed.data(), typed.data() + typed.size(), level);
  if (typed.empty() || r.ec != std::errc() || r.ptr != typed.data() + typed.size() || typed.front() == '-') return std::nullopt;
  if (level < 1 || level > Controller::GetTotalLevel(GameMode::Normal)) return std::nullopt;
  return level;
}

const eng::ComponentType& DigitField::Type() {
  static eng::ComponentType& t = eng::Describe<DigitField>("DigitField").Field("value", &DigitField::value).type();
  return t;
}

void DigitField::Update() {
  if (!focused) return;
  // Edits a copy, so the label is rewritten just when the digits changed. Backspace comes first,
  // which frees a place in a full field for a digit pressed in the same frame.
  std::string v = value;
  if (eng::Input::GetKeyDown(eng::Key::Backspace) && !v.empty()) v.pop_back();
  for (int d = 0; d <= 9; ++d)
    if (eng::Input::GetKeyDown(static_cast<eng::Key>(static_cast<int>(eng::Key::Num0) + d)) && v.size() < kMaxDigits)
      v.push_back(static_cast<char>('0' + d));
  if (v != value) SetValue(std::move(v));
}

void DigitField::SetValue(std::string v) {
  value = std::move(v);
  // The dash is display only; value stays empty, and Set then rejects it.
  if (auto* t = text.get()) t->text = value.empty() ? "-" : value;
}

const eng::ComponentType& SettingPanel::Type() {
  static eng::ComponentType& t = eng::Describe<SettingPanel>("SettingPanel")
                                     .Field("dateVersion", &SettingPanel::dateVersion)
                                     .Field("last", &SettingPanel::last)
                                     .type();
  return t;
}

void SettingPanel::OnDestroy() {
  // A panel that is not the registered one must leave the pointer alone when it goes.
  if (Instance == this) Instance = nullptr;
}

void SettingPanel::Init() {
  try {
    SetUp();
  } catch (const std::exception& e) {
    eng::log::Error("The settings could not be set up: {}", e.what());
  }
}

// SetUp also calls Panel::Active, so that call runs twice on each opening and must bear repeating.
// Init logs a standard exception instead of passing it on, so the opening continues after a failed
// setup.
void SettingPanel::Active() {
  Init();
  Panel::Active();
  MasterControl::ShowInterstitialAd(false);
}

void SettingPanel::SetUp() {
  Panel::Active();
  if (auto* t = versionTxt.get()) t->text = Tr("VERSION") + " " + eng::Device().Version();
  if (auto* t = dateTxt.get()) t->text = dateVersion;
  if (auto* c = Controller::Instance) {
    c->current = screen::setting;
    Show(devTools, Controller::developer);
    Tint(testBtn.get(), c->isTest ? kTestOn : kTestOff);
  }
  DisplayButton();
  ShowLanguage();
}

// Music and sound count as on at any volume other than zero. Vibration has no volume and comes
// from its stored key, where a missing key means on.
void SettingPanel::DisplayButton() {
  auto& audio = eng::Audio::Get();
  ShowSwitch(Switch::Music, audio.MusicVolume() != 0);
  ShowSwitch(Switch::Sound, audio.EffectsVolume() != 0);
  ShowSwitch(Switch::Vibration, Prefs().GetInt("Vibration", 1) != 0);
}

void SettingPanel::ShowSwitch(Switch s, bool on) {
  // The whole caption, such as "MUSIC: OFF", is the translation key, so each state of a switch
  // needs its own entry.
  if (auto* t = switchText[Slot(s)].get()) t->text = Tr(SwitchText(s, on));
  Show(onButton[Slot(s)], on);
  Show(offButton[Slot(s)], !on);
}

// Redraws from the requested state, then stores it. The click is requested first, before the new
// setting is saved.
void SettingPanel::SetSwitch(Switch s, bool on) {
  if (auto* sm = SoundManager::Instance) sm->ButtonSfx();
  ShowSwitch(s, on);
  auto& p = PrefInfo1::Get();
  switch (s) {
    // The names cross over here: the Music switch is stored by SaveSound and the Sound switch by
    // SaveSfx.
    case Switch::Music: p.SaveSound(on ? 1 : 0); break;
    case Switch::Sound: p.SaveSfx(on ? 1 : 0); break;
    // Returns early because vibration changes nothing that UpdatePitch would have to apply to the
    // audio.
    case Switch::Vibration: Prefs().SetInt("Vibration", on ? 1 : 0); return;
  }
  if (auto* sm = SoundManager::Instance) sm->UpdatePitch();
}

void SettingPanel::OnClickFanpageButton() { eng::Device().OpenLink(Controller::fanpageLink); }

void SettingPanel::OnClickRateButton() {
  auto* c = Controller::Instance;
  if (!c || !c->ratePanel) return;
  c->ratePanel->resetState();
  // Must follow resetState, which sets this to true; false makes closing the prompt return to the
  // settings instead of starting play.
  c->ratePanel->playOnClose = false;
  c->ratePanel->SetUp();
}

void SettingPanel::ShowLanguage() {
  if (auto* t = languageTxt.get()) t->text = LanguageLabel(LanguageManager::Instance ? LanguageManager::Instance->current() : StoredLanguage());
}

void SettingPanel::OnClickLanguageButton() {
  auto* m = LanguageManager::Instance;
  if (!m) return;
  if (auto* sm = SoundManager::Instance) sm->ButtonSfx();
  // Steps to the next language and wraps from the last to the first. The texts below are rewritten
  // after the change because they are translated at the moment they are set.
  const int next = (static_cast<int>(m->current()) + 1) % kLanguageCount;
  m->ChangeLanguage(static_cast<Language>(next));
  DisplayButton();
  ShowLanguage();
  if (auto* t = versionTxt.get()) t->text = Tr("VERSION") + " " + eng::Device().Version();
}

void SettingPanel::OnClickTestBtn() {
  auto* c = Controller::Instance;
  if (!c) return;
  c->isTest = !c->isTest;
  Tint(testBtn.get(), c->isTest ? kTestOn : kTestOff);
}

// Stores the level counted from zero, so typing 12 writes 11, then has the home page set itself up
// again. Rejected input, or a panel without a field, leaves the stored level as it was and returns
// false.
bool SettingPanel::Set() {
  const std::string typed = input ? input->value : std::string();
  const std::optional<int> level = ParseLevelJump(typed);
  if (!level) {
    eng::log::Warn("The level jump needs a level from 1 to {}, not \"{}\".", Controller::GetTotalLevel(GameMode::Normal), typed);
    return false;
  }
  // Written as is: the jump may go back as well as forward.
  Prefs().SetInt("CurrentLevel", *level - 1);
  if (auto* h = HomeController::Instance) h->SetUp();
  return true;
}

const eng::ComponentType& RatePanel::Type() {
  static eng::ComponentType& t = eng::Describe<RatePanel>("RatePanel")
                                     .Field("timesShown", &RatePanel::timesShown)
                                     .Field("numberRate", &RatePanel::numberRate, 0, 5)
                                     .type();
  return t;
}

void RatePanel::resetState() {
  numberRate = 0;
  playOnClose = true;
  for (auto& s : listStar)
    if (auto* img = s.get()) img->sprite = "star_slot";
  Tint(okImage.get(), kDisabled);
  if (auto* b = okButton.get()) b->interactable = false;
  Show(rateCard, true);
  Show(thankPanel, false);
}

// Does not clear an earlier visit: without resetState first, the old stars or the thanks card
// would still be showing.
void RatePanel::SetUp() {
  ++timesShown;
  if (auto* c = Controller::Instance) c->current = screen::endchapter;
  Active();
}

// May be called again to change the choice; an id of 3 fills the first three stars and empties the
// other two.
void RatePanel::OnClickStar(int id) {
  numberRate = std::clamp(id, 1, 5);
  for (int i = 0; i < 5; ++i)
    if (auto* img = listStar[static_cast<size_t>(i)].get()) img->sprite = i < numberRate ? "star" : "star_slot";
  Tint(okImage.get(), kEnabled);
  if (auto* b = okButton.get()) b->interactable = true;
}

void RatePanel::OnClickRate() {
  if (numberRate < 1) return;
  // Only a full five opens the store page, but whichever rating was given is stored below.
  if (numberRate == 5) eng::Device().OpenLink(Controller::storeLink);
  Show(rateCard, false);
  Show(thankPanel, true);
  Prefs().SetInt("Rate", numberRate);
}

// With playOnClose set, closing goes on to play through the home page. Otherwise the current
// screen is put back to settings, since SetUp had changed it.
void RatePanel::ClosePanel() {
  Hide();
  if (auto* c = Controller::Instance; c && !playOnClose) c->current = screen::setting;
  if (!playOnClose) return;
  if (auto* h = HomeController::Instance) h->OnClickPlayNowBtn();
}

}  // namespace game
