/*
 * Builds settings rows whose buttons work straight on stored switches through a getter and setter
 * pair. A tap runs Flip, which writes the opposite of the stored value and then has Refresh read
 * it back for the caption, so the button holds no copy that could go stale. The larger-text row
 * also rescales the UI at once.
 */
#include "game/ui/settings/play_switches.hpp"

#include "engine/ui/ui.hpp"
#include "game/flow/buttons.hpp"
#include "game/progress/pref_info.hpp"
#include "game/ui/kit.hpp"

namespace game {

using namespace ui;

const eng::ComponentType& PlaySwitch::Type() {
  static eng::ComponentType& t = eng::Describe<PlaySwitch>("PlaySwitch").Field("caption", &PlaySwitch::caption).type();
  return t;
}

// Without both functions nothing is written.
void PlaySwitch::Flip() {
  if (read && write) write(!read());
  Refresh();
}

void PlaySwitch::Refresh() {
  if (caption && read) caption->text = read() ? "ON" : "OFF";
}

namespace {

void SwitchRow(GameObject* page, const std::string& name, const std::string& text, float y,
               std::function<bool()> read, std::function<void(bool)> write) {
  GameObject* row = Widget(page, name, {0, y}, {920, 150});
  Box(row, Color(0.1f, 0.07f, 0.25f, 0.45f), Color(0.1f, 0.07f, 0.25f, 0.6f), 50, false)->raycastTarget = false;
  Picture(row, "Icon", "icon_hint", {-375, 0}, {100, 100});
  Label(row, "Text", text, {-70, 0}, {480, 100}, 54);
  GameObject* button = ChunkyButton(row, "Button", "OFF", {320, 0}, {220, 110}, pal::Sky);
  auto* s = button->AddComponent<PlaySwitch>();
  s->read = std::move(read);
  s->write = std::move(write);
  GameObject* label = button->Find("Label");
  s->caption = label ? label->GetComponent<eng::Text>() : nullptr;
  eng::Handle<PlaySwitch> h(s);
  button->AddComponent<AnimatedButton>()->onActive = [h] {
    if (auto* p = h.get()) p->Flip();
  };
  // Replaces the "OFF" the button was built with; it has to follow the lines that set read and
  // caption, since Refresh skips its work without them.
  s->Refresh();
}

}  // namespace

void ApplyTextSize() {
  if (auto* ui = eng::UiSystem::Find()) ui->textScale = PrefInfo::GetLargeText() ? kLargeTextScale : 1.0f;
}

// With top at -100 the rows are centred at -100, -260 and -420, and 480 is returned.
float BuildPlaySwitches(GameObject* page, float top) {
  ApplyTextSize();
  SwitchRow(page, "TapToCut", "TAP TO CUT", top, &PrefInfo::GetTapToCut, &PrefInfo::SetTapToCut);
  SwitchRow(page, "SlowMotion", "SLOW MOTION", top - kPlaySwitchRowStep, &PrefInfo::GetSlowMotion,
            &PrefInfo::SetSlowMotion);
  SwitchRow(page, "LargeText", "LARGER TEXT", top - 2 * kPlaySwitchRowStep, &PrefInfo::GetLargeText, [](bool on) {
    // Stored first, because ApplyTextSize reads the stored value.
    PrefInfo::SetLargeText(on);
    ApplyTextSize();
  });
  return 3 * kPlaySwitchRowStep;
}

}  // namespace game
