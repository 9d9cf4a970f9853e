/*
 * Shows and hides panels in two ways. A plain panel switches its object on or off at once; a
 * pop-up or the quit confirmation raises the animator's "Close" flag and stays active until an
 * animation event comes back and hides it. Showing one lowers the flag again, so the same object
 * can be opened repeatedly.
 */
#include "game/flow/panel.hpp"

#include "engine/app/app.hpp"
#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/prefs.hpp"

namespace game {

void Panel::Deactive() { gameObject()->SetActive(false); }
void Panel::Active() { gameObject()->SetActive(true); }
void Panel::SetUp() { Active(); }
bool Panel::visible() const { return gameObject() && gameObject()->activeInHierarchy(); }

void PanelInterface::Active() {
  gameObject()->SetActive(true);
  if (auto* a = GetComponent<eng::Animator>()) a->SetBool("Close", false);
}
void PanelInterface::SetUp() { Active(); }
// Only asks for the closing clip: the object stays active, so visible() remains true until
// something such as Hide() runs.
void PanelInterface::Deactive() {
  if (auto* a = GetComponent<eng::Animator>()) a->SetBool("Close", true);
}
void PanelInterface::Hide() {
  if (auto* a = GetComponent<eng::Animator>()) a->SetBool("Close", false);
  gameObject()->SetActive(false);
}
bool PanelInterface::visible() const { return gameObject() && gameObject()->activeInHierarchy(); }
void PanelInterface::OnAnimationEvent(const std::string& function) {
  if (function == "ClosePanel") ClosePanel();
  else if (function == "OnClose") OnClose();
}

const eng::ComponentType& Exit::Type() {
  static eng::ComponentType& t = eng::Describe<Exit>("Exit").Field("text", &Exit::text).type();
  return t;
}
void Exit::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void Exit::SetUp() {
  if (auto* c = Controller::Instance) c->current = screen::quit;
  Active();
  if (auto* a = GetComponent<eng::Animator>()) a->SetBool("Close", false);
}
// With no animator there is no clip to call back, so the panel hides itself straight away.
void Exit::Deactive() {
  if (auto* a = GetComponent<eng::Animator>()) a->SetBool("Close", true);
  else OnClose();
}
void Exit::OnClose() {
  if (auto* a = GetComponent<eng::Animator>()) a->SetBool("Close", false);
  gameObject()->SetActive(false);
}
void Exit::OnAnimationEvent(const std::string& function) {
  if (function == "ClosePanel" || function == "OnClose") OnClose();
}
void Exit::Quit() {
  eng::log::Info("Quit!!!");
  // On the desktop leaving is closing the app; the store goes to disk first so nothing the
  // player earned is lost on the way out.
  if (!Prefs().Flush()) eng::log::Error("could not flush the player's store before quitting");
  // Reached even when the flush failed: the failure is logged and does not keep the app open.
  if (auto* app = eng::App::Current()) app->Quit();
}

}  // namespace game
