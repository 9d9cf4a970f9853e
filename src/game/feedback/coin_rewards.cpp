/*
 * Gives free coins for a watched advertisement and handles the moment when the player has too few.
 * A press on the free-coins button asks for the advertisement, and its callback pays into
 * PrefInfo, then brings the counter, the gift panel and the message box up to date through
 * Controller. The notice stops game time while it is open and has to put it back on each way out.
 * The two build functions make the panels hidden and wire their buttons to these methods.
 */
#include "game/feedback/coin_rewards.hpp"

#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/text.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/feedback/reward_fly.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/menus/menu_build.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

const eng::ComponentType& FreeCoinBtn::Type() {
  static eng::ComponentType& t = eng::Describe<FreeCoinBtn>("FreeCoinBtn").type();
  return t;
}
const eng::ComponentType& Noticoin::Type() {
  static eng::ComponentType& t = eng::Describe<Noticoin>("Noticoin").type();
  return t;
}

void FreeCoinBtn::FreeCoinRewrad() {
  if (Controller::Instance && Controller::Instance->isTest) {
    OnRewardedFreeCoin();
    return;
  }
  if (asking_) return;
  asking_ = true;
  // The answer can come after the screen is gone. The handle turns null with the button, so the
  // callback then leaves without touching it.
  eng::Handle<FreeCoinBtn> self(this);
  MasterControl::ShowRewardedAd([self](bool success, bool) {
    if (!self) return;
    self->asking_ = false;
    if (success) self->OnRewardedFreeCoin();
  });
}

void FreeCoinBtn::OnRewardedFreeCoin() {
  // The coins are paid before anything is shown, so they are kept even when no Controller or
  // counter exists to display them.
  PrefInfo::AddCoin(kCoins);
  AnalyticsManager::LogEvent("free_coin_reward");
  auto* c = Controller::Instance;
  if (!c) return;
  eng::Text* counter = c->coinText.get();
  // The counter counts up as the coins land; a burst already flying leaves it to the end.
  if (auto* fly = RewardFly::Instance; fly && counter) {
    // The count is shared because the callback may be copied. It goes from 15 to 0 as coins land,
    // and only the last one writes the new balance, so it must equal the number passed to SetUp.
    auto left = std::make_shared<int>(15);
    const int target = PrefInfo::GetCoin();
    eng::Handle<eng::Text> text(counter);
    if (!fly->SetUp(15, gameObject(), counter->gameObject(), true, 0, [left, target, text] {
          if (--*left == 0 && text) text->SetText(std::to_string(target));
        }))
      c->RefreshCoins();
  } else {
    c->RefreshCoins();
  }
  // The gift that offered them gives way to the message.
  if (auto* gift = gameObject()->GetComponentInParent<GiftPanel>()) gift->OnClickOK();
  // The amount is written out in this text and in the gift panel's labels; a change of kCoins has
  // to be made there too.
  if (auto* m = c->restoreSuccess.get()) m->SetUp("CONGRATULATION", "HERE ARE 100 COINS", {});
}

void Noticoin::SetUp(int price) {
  // Opening it twice would store the stopped time scale of 0 as the one to return to, and the
  // level would stay frozen after closing.
  if (visible()) return;
  if (messageText)
    messageText->SetText("This costs " + std::to_string(price) + " coins,\nyou have " +
                         std::to_string(PrefInfo::GetCoin()) + ".\nGet more in the shop!");
  timeScale_ = eng::Time::timeScale();
  eng::Time::SetTimeScale(0);
  if (auto* c = Controller::Instance) c->canBack = false;
  Active();
}

// Back to where it was opened: the level goes on.
void Noticoin::Leave() {
  Hide();
  // Time is put back only if it is still stopped, so a scale that other code set in the meantime
  // is kept.
  if (eng::Time::timeScale() == 0) eng::Time::SetTimeScale(timeScale_);
  if (auto* c = Controller::Instance) c->canBack = true;
}

void Noticoin::Dismiss() { Leave(); }

void Noticoin::OnClose() {
  Leave();
  auto* c = Controller::Instance;
  if (!c) return;
  // The level is left as the home button leaves it, then the coin page opens.
  c->DelayHomeMenu();
  c->StartCoroutine(c->OnClickPlusCoin());
}

void Noticoin::Update() {
  if (eng::Input::GetKeyDown(eng::Key::Escape)) Dismiss();
}

GiftPanel* BuildGiftPanel(eng::GameObject* popups) {
  using namespace ui;
  Popup p = MakePopup(popups, "GiftPanel", {860, 980}, "A GIFT FOR YOU");
  auto* g = p.root->AddComponent<GiftPanel>();
  Picture(p.card, "Gift", "gift_box", {0, 200}, {340, 340});
  Label(p.card, "Message", "Watch a short ad\nfor 100 free coins", {0, -60}, {760, 170}, 54);
  GameObject* free = ChunkyButton(p.card, "FreeCoinButton", "+100", {0, -270}, {460, 170}, pal::Gold, "icon_video");
  auto* btn = free->AddComponent<FreeCoinBtn>();
  menu_build::OnPress(free, [btn] { btn->FreeCoinRewrad(); });
  menu_build::OnPress(RoundButton(p.card, "CloseButton", "icon_close", {370, 430}, 110, pal::Coral), [g] { g->OnClickOK(); });
  p.root->SetActive(false);
  return g;
}

Noticoin* BuildNoticoin(eng::GameObject* popups) {
  using namespace ui;
  Popup p = MakePopup(popups, "Noticoin", {860, 860}, "NOT ENOUGH COINS");
  auto* n = p.root->AddComponent<Noticoin>();
  Picture(p.card, "Coin", "coin", {0, 190}, {200, 200});
  n->messageText = Label(p.card, "Message", "", {0, -40}, {760, 220}, 50);
  GameObject* get = ChunkyButton(p.card, "GetCoinsButton", "GET COINS", {0, -250}, {480, 160}, pal::Gold, "coin");
  menu_build::OnPress(get, [n] { n->OnClose(); });
  menu_build::OnPress(RoundButton(p.card, "CloseButton", "icon_close", {370, 370}, 110, pal::Coral), [n] { n->Dismiss(); });
  p.root->SetActive(false);
  return n;
}

}  // namespace game
