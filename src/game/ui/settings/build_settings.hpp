#pragma once
// The settings page's widgets and the rate prompt.
namespace eng {
class GameObject;
}
namespace game {
class SettingPanel;
class RatePanel;
void BuildSettings(SettingPanel& panel);
RatePanel* BuildRatePanel(eng::GameObject* popups);
}  // namespace game
