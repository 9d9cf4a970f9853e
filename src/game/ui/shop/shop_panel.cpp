/*
 * Runs the open shop: it shows one tab and one page of skins at a time and turns taps into
 * selections and purchases. The first SetUp builds the skin buttons through makeButton; later ones
 * reuse them. Ownership, selection and prices are read from the stored progress, so after a change
 * UpdateButtons redraws every button of that kind instead of patching single ones. A purchase goes
 * from UnlockRandom to BuyRandomSkin, which stores it, and then the coins, buttons, price and page
 * are refreshed.
 */
#include "game/ui/shop/shop_panel.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/i18n/language.hpp"
#include "game/progress/pref_info.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/menus/home_controller.hpp"

namespace game {

using eng::GameObject;

namespace {

// An empty handle is skipped, so a part the scene does not provide needs no check at the call.
void Show(const eng::Handle<eng::GameObject>& h, bool on) {
  if (auto* g = h.get()) g->SetActive(on);
}

std::string SkinArt(SkinKind kind, int skin) {
  return (kind == SkinKind::Ball ? "ball_skin_" : "pin_skin_") + std::to_string(skin);
}

void ButtonSound() {
  if (auto* s = SoundManager::Instance) s->ButtonSfx();
}

}  // namespace

const eng::ComponentType& ButtonShop::Type() {
  static eng::ComponentType& t = eng::Describe<ButtonShop>("ButtonShop")
                                     .Field("id", &ButtonShop::id, 0, 9999)
                                     .Field("preview", &ButtonShop::preview)
                                     .Field("renderer", &ButtonShop::renderer)
                                     .Field("selectedMark", &ButtonShop::selectedMark)
                                     .Field("backGroundBtn", &ButtonShop::backGroundBtn)
                                     .Field("shop", &ButtonShop::shop)
                                     .type();
  return t;
}

const eng::ComponentType& ButtonPinShop::Type() {
  static eng::ComponentType& t = eng::Describe<ButtonPinShop>("ButtonPinShop").type();
  return t;
}

// Draws the button's own id whatever the argument is. Check tests ownership of its argument, so
// callers pass b->id to keep the picture and the test about the same skin.
void ButtonShop::Display(int) {
  Show(preview, false);
  if (auto* r = renderer.get()) {
    r->sprite = SkinArt(kind(), id);
    r->gameObject()->SetActive(true);
  }
}

// Also clears the mark and allows presses again, so SetCurrentSkinButton has to come after it.
void ButtonShop::Check(int x) {
  if (OwnsSkin(kind(), x)) {
    Display(x);
  } else {
    Show(preview, true);
    if (auto* r = renderer.get()) r->gameObject()->SetActive(false);
  }
  if (auto* b = backGroundBtn.get()) b->interactable = true;
  Show(selectedMark, false);
}

void ButtonShop::SetCurrentSkinButton() {
  if (auto* b = backGroundBtn.get()) b->interactable = false;
  Show(selectedMark, true);
}

void ButtonShop::OnClick() {
  ButtonSound();
  // A locked skin still makes the button sound but changes nothing.
  if (!OwnsSkin(kind(), id)) return;
  PrefInfo1& p = PrefInfo1::Get();
  if (kind() == SkinKind::Ball) p.SetCurrentBall(id);
  else p.SetCurrentPin(id);
  // Redraws the whole kind, because the previously selected button must lose its mark too.
  if (auto* s = shop.get()) s->UpdateButtons(kind());
}

// The skin is already stored and selected, so a redraw is enough to show it. The logged name
// carries the id, such as shop_ball_7.
void ButtonShop::Unlock() {
  if (auto* s = shop.get()) s->UpdateButtons(kind());
  AnalyticsManager::LogEvent((kind() == SkinKind::Ball ? "shop_ball_" : "shop_pin_") + std::to_string(id));
}

const eng::ComponentType& ShopPanel::Type() {
  static eng::ComponentType& t = eng::Describe<ShopPanel>("ShopPanel")
                                     .Field("isFromMenu", &ShopPanel::isFromMenu)
                                     .Field("coinText", &ShopPanel::coinText)
                                     .Field("coinObj", &ShopPanel::coinObj)
                                     .type();
  return t;
}

void ShopPanel::OnDestroy() {
  // A newer panel may have taken Instance in its Awake, and destroying the old one must not clear
  // that.
  if (Instance == this) Instance = nullptr;
}

void ShopPanel::Init() {
  // A failed set-up is logged and goes no further, so the caller of Init carries on.
  try {
    SetUp(true);
  } catch (const std::exception& e) {
    eng::log::Error("The shop could not be set up: {}", e.what());
  }
}

// Opens the shop on the ball tab, from the menu or from a level. The buttons must exist before
// anything is shown, so InitButton comes first.
void ShopPanel::SetUp(bool fromMenu) {
  InitButton();
  // The coin button is disabled while the shop is open; Close enables it again.
  if (auto* p = coinPlus.get()) p->interactable = false;
  ShowTab(Tab::Ball);
  if (auto* c = Controller::Instance) c->current = screen::shop;
  Active();
  isFromMenu = fromMenu;
  Show(coinObj, !isFromMenu);
  if (!isFromMenu) UpdateCoin();
  UpdatePrice();
}

void ShopPanel::Close() {
  // The qualified call is required: this class's Deactive calls Close, so an unqualified one would
  // recurse without end.
  Panel::Deactive();
  if (auto* p = coinPlus.get()) p->interactable = true;
  if (!isFromMenu) Show(coinObj, false);
}

void ShopPanel::OpenTab(Tab t) {
  ButtonSound();
  ShowTab(t);
}

// Makes no sound, so SetUp can use it for the first tab. The arrays are indexed in the order of
// Tab.
void ShopPanel::ShowTab(Tab t) {
  tab = t;
  for (size_t i = 0; i < 3; ++i) {
    const bool open = i == static_cast<size_t>(t);
    Show(tabContent[i], open);
    Show(previewObjs[i], open);
    Show(tabButton[i], !open);
    Show(tabButtonOpen[i], open);
  }
}

void ShopPanel::InitButton() {
  if (isInit) return;
  BuildTab(SkinKind::Ball);
  BuildTab(SkinKind::Pin);
  isInit = true;
}

// Makes the buttons of one kind, page by page, then opens the page with the selected skin.
void ShopPanel::BuildTab(SkinKind kind) {
  SkinTab& t = TabOf(kind);
  const std::vector<int> pages = SkinPages(SkinCount(kind));
  t.totalPage = static_cast<int>(pages.size());
  for (auto& a : t.arrows) Show(a, t.totalPage > 1);
  GameObject* parent = t.parentOfButton.get();
  if (!parent || !makeButton) return;
  for (int p = 0; p < t.totalPage; ++p) {
    GameObject* page = parent->GetChild(p);
    if (!page) {
      eng::log::Error("The shop has no page object {} for its skins.", p);
      break;
    }
    page->SetActive(false);
    for (int i = 0; i < pages[static_cast<size_t>(p)]; ++i) {
      // Ids run on across pages: button 2 of page 1 is skin 1 * 9 + 2 = 11.
      ButtonShop* b = makeButton(page, kind, p * kSkinsPerPage + i);
      if (!b) continue;
      b->shop = this;
      // Display sets the picture even for a locked skin; Check then hides it and shows the lock.
      b->Display(b->id);
      b->Check(b->id);
      t.buttons.emplace_back(b);
    }
  }
  UpdateButtons(kind);
  // Selected skin 14 opens page 1. A selection past the last page falls back to page 0.
  t.currentPage = PageOfSkin(SelectedSkin(kind)) < t.totalPage ? PageOfSkin(SelectedSkin(kind)) : 0;
  ShowPage(t, t.currentPage, 0.5f);
}

// Shows one page and its dot at full opacity, the other used dots at otherAlpha. Dots beyond
// totalPage are hidden, and so is the whole row when there is one page.
void ShopPanel::ShowPage(SkinTab& t, int page, float otherAlpha) {
  t.currentPage = page;
  if (GameObject* parent = t.parentOfButton.get())
    for (int p = 0; p < t.totalPage; ++p)
      if (GameObject* g = parent->GetChild(p)) g->SetActive(p == page);
  GameObject* icons = t.pageIcons.get();
  if (!icons) return;
  icons->SetActive(t.totalPage > 1);
  for (int j = 0; j < icons->childCount(); ++j) {
    GameObject* dot = icons->GetChild(j);
    dot->SetActive(j < t.totalPage);
    if (auto* img = dot->GetComponent<eng::Image>()) img->color.a = j == page ? 1.0f : otherAlpha;
  }
}

void ShopPanel::NextPage(SkinTab& t) {
  ButtonSound();
  // With three pages, page 2 leads to (2 + 1) % 3 = 0. The max keeps the divisor from being zero.
  ShowPage(t, (t.currentPage + 1) % std::max(1, t.totalPage), 0.7f);
}

void ShopPanel::UpdateButtons(SkinKind kind) {
  SkinTab& t = TabOf(kind);
  t.current = SelectedSkin(kind);
  // Check resets every button first; only then is the selected one marked and disabled.
  for (auto& h : t.buttons)
    if (auto* b = h.get()) b->Check(b->id);
  for (auto& h : t.buttons)
    if (auto* b = h.get(); b && b->id == t.current) b->SetCurrentSkinButton();
  if (auto* home = HomeController::Instance) home->ChangeSkin();
  if (auto* r = t.previewRenderer.get()) r->sprite = SkinArt(kind, t.current);
}

void ShopPanel::UpdatePrice() {
  if (auto* t = ball.priceText.get()) t->text = std::to_string(SkinPrice(SkinKind::Ball));
  if (auto* t = pin.priceText.get()) t->text = std::to_string(SkinPrice(SkinKind::Pin));
}

// Writes the stored coins to both counters, the shop's own and the Controller's, so they agree
// whichever is visible.
void ShopPanel::UpdateCoin() {
  const std::string coins = std::to_string(PrefInfo::GetCoin());
  if (auto* t = coinText.get()) t->text = coins;
  if (auto* c = Controller::Instance; c && c->coinText) c->coinText->text = coins;
}

void ShopPanel::ShowMessage(const std::string& text) {
  auto* c = Controller::Instance;
  // Reuses the Controller's restoreSuccess box; without a Controller or a box no message appears.
  if (auto* m = c ? c->restoreSuccess.get() : nullptr) m->SetUp(Tr("MESSAGE"), Tr(text), nullptr, true);
}

void ShopPanel::UnlockRandom(SkinKind kind) {
  ButtonSound();
  const Purchase buy = BuyRandomSkin(kind, SkinCount(kind), eng::Runtime::Get().cosmeticRandom);
  // A refused purchase stored nothing, so only the message is needed.
  if (buy.result != Purchase::Result::Bought) {
    ShowMessage(PurchaseMessage(kind, buy.result));
    return;
  }
  UpdateCoin();
  SkinTab& t = TabOf(kind);
  for (auto& h : t.buttons)
    if (auto* b = h.get(); b && b->id == buy.skin) b->Unlock();
  UpdatePrice();
  // Turns to the page of the new skin, which may differ from the one being viewed.
  if (PageOfSkin(buy.skin) < t.totalPage) ShowPage(t, PageOfSkin(buy.skin), 0.5f);
}

// The one place the shop asks for a rewarded advertisement.
void ShopPanel::FreeCoinRewrad() {
  ButtonSound();
  auto* c = Controller::Instance;
  if (c && c->isTest) {
    PayFreeCoins();
    return;
  }
  // The advertisement's result can arrive after the panel is gone, so the callback holds a handle,
  // not this.
  eng::Handle<ShopPanel> self(this);
  MasterControl::ShowRewardedAd([self](bool rewarded, bool) {
    if (auto* s = self.get(); s && rewarded) s->PayFreeCoins();
  });
}

void ShopPanel::PayFreeCoins() {
  PrefInfo::SetCoin(PrefInfo::GetCoin() + kFreeCoinReward);
  UpdateCoin();
}

}  // namespace game
