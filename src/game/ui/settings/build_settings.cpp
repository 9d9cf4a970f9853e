// The settings page: a row per switch (icon, text, on/off button), the language row, rating
// and community buttons, the version, and the test tools of a --dev run at the bottom. The rows
// start under the title so the page's home button and the top bar's coins keep clear of them.
#include "game/ui/settings/build_settings.hpp"

#include <functional>
#include <string>

#include "engine/ui/ui.hpp"
#include "game/flow/buttons.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/settings/setting_panel.hpp"

namespace game {

using namespace ui;

namespace {

// Adds the tap handling to an existing widget and returns the button component, so a caller can
// keep it; BuildRatePanel does this for the button it must enable and disable later.
AnimatedButton* OnTap(GameObject* button, std::function<void()> action) {
  auto* b = button->AddComponent<AnimatedButton>();
  b->onActive = std::move(action);
  return b;
}

GameObject* Row(GameObject* page, const std::string& name, float y, const std::string& icon) {
  GameObject* row = Widget(page, name, {0, y}, {920, 150});
  // The plate is decoration, so it is taken out of hit testing and the row's buttons receive the
  // taps.
  Box(row, Color(0.1f, 0.07f, 0.25f, 0.45f), Color(0.1f, 0.07f, 0.25f, 0.6f), 50, false)->raycastTarget = false;
  Picture(row, "Icon", icon, {-375, 0}, {100, 100});
  return row;
}

// Builds both states of one switch. The ON and OFF buttons sit on the same spot, and
// SettingPanel::ShowSwitch later leaves one of them active. Each button shows the present state,
// so tapping ON runs turnOff and tapping OFF runs turnOn. The value of `which` indexes the names
// here and the panel's text and button arrays, so the order of names has to follow the enum.
void SwitchRow(SettingPanel& s, GameObject* page, Switch which, float y, const std::string& icon,
               std::function<void(SettingPanel&)> turnOff, std::function<void(SettingPanel&)> turnOn) {
  static const char* names[] = {"Music", "Sound", "Vibration"};
  const auto slot = static_cast<size_t>(which);
  GameObject* row = Row(page, names[slot], y, icon);
  s.switchText[slot] = Label(row, "Text", SwitchText(which, true), {-70, 0}, {480, 100}, 54);
  // The closures outlive this call, so they hold a handle and look the panel up on each tap; a tap
  // after the panel is gone does nothing.
  eng::Handle<SettingPanel> h(&s);
  GameObject* on = ChunkyButton(row, "OnButton", "ON", {320, 0}, {220, 110}, pal::Go);
  OnTap(on, [h, turnOff] {
    if (auto* p = h.get()) turnOff(*p);
  });
  GameObject* off = ChunkyButton(row, "OffButton", "OFF", {320, 0}, {220, 110}, pal::Grey);
  OnTap(off, [h, turnOn] {
    if (auto* p = h.get()) turnOn(*p);
  });
  s.onButton[slot] = on;
  s.offButton[slot] = off;
}

void DevTools(SettingPanel& s, GameObject* page) {
  eng::Handle<SettingPanel> h(&s);
  GameObject* dev = Widget(page, "DevTools", {0, -870}, {920, 130});
  GameObject* test = ChunkyButton(dev, "TestButton", "TEST", {-330, 0}, {230, 110}, pal::Violet);
  OnTap(test, [h] {
    if (auto* p = h.get()) p->OnClickTestBtn();
  });
  // The image is kept because the panel shows the test state by tinting it.
  s.testBtn = test->GetComponent<eng::Image>();
  GameObject* field = Widget(dev, "LevelField", {-20, 0}, {300, 100});
  Box(field, Color(1, 1, 1, 0.9f), Color(0.85f, 0.86f, 0.95f, 0.9f), 30, false);
  auto* digits = field->AddComponent<DigitField>();
  digits->text = Label(field, "Text", "-", {0, 0}, {280, 90}, 50, pal::Ink);
  digits->text->outlineWidth = 0;
  s.input = digits;
  GameObject* set = ChunkyButton(dev, "SetButton", "SET", {300, 0}, {230, 110}, pal::Go);
  OnTap(set, [h] {
    if (auto* p = h.get()) p->Set();
  });
  // Built hidden. SettingPanel::SetUp shows or hides the group by Controller::developer each time
  // it runs with a controller present.
  dev->SetActive(false);
  s.devTools = dev;
}

}  // namespace

void BuildSettings(SettingPanel& s) {
  GameObject* page = s.gameObject();
  eng::Handle<SettingPanel> h(&s);
  // Rows are 150 high and 160 apart (540, 380, 220, then 60 for the language), which leaves a gap
  // of 10. The handler of the visible ON button goes in first, as turnOff.
  SwitchRow(s, page, Switch::Music, 540, "icon_music", &SettingPanel::OnClickMusicOnButton, &SettingPanel::OnClickMusicOffButton);
  SwitchRow(s, page, Switch::Sound, 380, "icon_sound", &SettingPanel::OnClickSoundOnButton, &SettingPanel::OnClickSoundOffButton);
  SwitchRow(s, page, Switch::Vibration, 220, "icon_vibration", &SettingPanel::OnClickVibrationOnButton,
            &SettingPanel::OnClickVibrationOffButton);
  GameObject* lang = Row(page, "Language", 60, "icon_globe");
  Label(lang, "Caption", "LANGUAGE", {-150, 0}, {320, 100}, 50);
  GameObject* choose = ChunkyButton(lang, "LanguageButton", "English", {250, 0}, {370, 110}, pal::Sky);
  OnTap(choose, [h] {
    if (auto* p = h.get()) p->OnClickLanguageButton();
  });
  // Kept so that ShowLanguage can replace the starting "English" with the label of the current
  // language.
  s.languageTxt = choose->Find("Label")->GetComponent<eng::Text>();
  GameObject* rate = ChunkyButton(page, "RateButton", "RATE US", {-235, -590}, {440, 150}, pal::Gold, "star");
  OnTap(rate, [h] {
    if (auto* p = h.get()) p->OnClickRateButton();
  });
  GameObject* fan = ChunkyButton(page, "FanpageButton", "COMMUNITY", {235, -590}, {440, 150}, pal::Violet, "icon_people");
  OnTap(fan, [h] {
    if (auto* p = h.get()) p->OnClickFanpageButton();
  });
  s.versionTxt = Label(page, "Version", "VERSION", {0, -720}, {700, 70}, 40);
  s.dateTxt = Label(page, "Date", "", {0, -770}, {700, 60}, kSmallestText + 4);
  s.dateVersion = "December 2026";
  DevTools(s, page);
}

// Builds one popup card with two faces of the same size, the question and the thanks, which
// RatePanel swaps by activating one and hiding the other. The popup is returned closed;
// RatePanel::SetUp opens it.
RatePanel* BuildRatePanel(GameObject* popups) {
  Popup p = MakePopup(popups, "RatePanel", {860, 720}, "ENJOYING IT?");
  auto* r = p.root->AddComponent<RatePanel>();
  eng::Handle<RatePanel> h(r);
  GameObject* ask = Widget(p.card, "Ask", {0, 0}, {860, 720});
  Label(ask, "Message", "How many stars would you give us?", {0, 170}, {720, 120}, 50);
  for (int i = 0; i < 5; ++i) {
    // Centres run from -280 to 280 in steps of 140, so the third star (i = 2) lies in the middle.
    GameObject* star = Widget(ask, "Star" + std::to_string(i + 1), {(static_cast<float>(i) - 2) * 140, 20}, {130, 130});
    auto* img = star->AddComponent<eng::Image>();
    img->sprite = "star_slot";
    r->listStar[static_cast<size_t>(i)] = img;
    // The index is captured by value, as each star needs its own; the panel counts stars from 1
    // while listStar counts from 0.
    OnTap(star, [h, i] {
      if (auto* x = h.get()) x->OnClickStar(i + 1);
    });
  }
  GameObject* ok = ChunkyButton(ask, "RateButton", "RATE", {0, -200}, {420, 160}, pal::Go);
  r->okImage = ok->GetComponent<eng::Image>();
  // Both the image and the button are kept: resetState dims and disables them until a star is
  // chosen.
  r->okButton = OnTap(ok, [h] {
    if (auto* x = h.get()) x->OnClickRate();
  });
  r->rateCard = ask;
  GameObject* thanks = Widget(p.card, "ThankPanel", {0, 0}, {860, 720});
  Label(thanks, "Message", "THANK YOU!", {0, 60}, {720, 140}, 90, pal::Gold);
  Label(thanks, "Detail", "Your stars help us a lot.", {0, -80}, {720, 90}, 48);
  thanks->SetActive(false);
  r->thankPanel = thanks;
  GameObject* close = RoundButton(p.card, "CloseButton", "icon_close", {370, 300}, 110, pal::Coral);
  OnTap(close, [h] {
    if (auto* x = h.get()) x->Deactive();
  });
  p.root->SetActive(false);
  return r;
}

}  // namespace game
