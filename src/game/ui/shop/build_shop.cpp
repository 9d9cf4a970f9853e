// The shop page: tab buttons under the title, the preview of the selected skin, a 3x3 page of
// skin buttons with arrows and page dots, and the buy button with its price. Everything sits
// between y = 640 and y = -880 so the top bar (home, coins) never covers it.
#include "game/ui/shop/build_shop.hpp"

#include <string>

#include "engine/ui/ui.hpp"
#include "game/flow/buttons.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

using namespace ui;

namespace {

// Buttons are 220 wide on a 250 grid, which leaves a gap of 30 between neighbours and makes a page
// 750 wide.
constexpr float kCell = 250, kButton = 220;
// All page objects and dots are made up front, before the number of skins is looked at. Eight
// pages of nine hold at most 72 skins of a kind; beyond that ShopPanel::BuildTab finds no page
// object, logs an error and stops.
constexpr int kMaxPages = 8;

// The actions passed here capture a Handle and test it on each tap, not a raw ShopPanel pointer,
// because an action can stay around longer than the panel.
void OnTap(GameObject* button, std::function<void()> action) {
  button->AddComponent<AnimatedButton>()->onActive = std::move(action);
}

// ShopPanel::BuildTab calls this through makeButton, then sets the button's shop and calls Display
// and Check. Until then the picture is skin 0 and the lock and mark are not yet set to match the
// stored state.
ButtonShop* MakeSkinButton(GameObject* page, SkinKind kind, int id) {
  const int slot = id % kSkinsPerPage;
  // Slots fill from the top left, row by row. For id 14 the slot is 5: column 2 gives x = 250 and
  // row 1 gives y = 0, the right end of the middle row. Id 0 gives (-250, 250).
  const Vec2 at{(static_cast<float>(slot % 3) - 1) * kCell, (1 - static_cast<float>(slot / 3)) * kCell};
  GameObject* go = Widget(page, "Skin" + std::to_string(id), at, {kButton, kButton});
  Box(go, Color::Hex(0x6A5BD6), Color::Hex(0x3A2E96), 40);
  // The pin class only overrides kind(), which is how the shared ButtonShop code reads and stores
  // pins instead of balls.
  ButtonShop* b = kind == SkinKind::Ball ? go->AddComponent<ButtonShop>() : go->AddComponent<ButtonPinShop>();
  b->id = id;
  const Vec2 art = kind == SkinKind::Ball ? Vec2{150, 150} : Vec2{110, 180};
  b->renderer = Picture(go, "Skin", kind == SkinKind::Ball ? "ball_skin_0" : "pin_skin_0", {0, 4}, art);
  b->preview = Picture(go, "Locked", "icon_lock", {0, 4}, {110, 110}, pal::Grey)->gameObject();
  // The mark is 16 larger than the button, so it reaches 8 past each edge and frames it.
  GameObject* mark = Widget(go, "Selected", {0, 0}, {kButton + 16, kButton + 16});
  auto* ring = Box(mark, Color(0.24f, 0.86f, 0.59f, 0.35f), Color(0.24f, 0.86f, 0.59f, 0.2f), 46, false);
  ring->outlineColor = pal::Go;
  ring->outlineWidth = 8;
  // The ring covers the whole button, so it must not catch the taps meant for it.
  ring->raycastTarget = false;
  // Behind the skin, over the button's face.
  mark->SetSiblingIndex(0);
  Picture(mark, "Tick", "icon_check", {78, 78}, {70, 70}, pal::Go);
  b->selectedMark = mark;
  auto* press = go->AddComponent<AnimatedButton>();
  eng::Handle<ButtonShop> h(b);
  press->onActive = [h] {
    if (auto* x = h.get()) x->OnClick();
  };
  // Check and SetCurrentSkinButton switch this button's interactable flag, so the selected skin
  // takes no press.
  b->backGroundBtn = press;
  return b;
}

// Fills the SkinTab handles that ShopPanel::BuildTab and ShowPage read later. The skin buttons are
// not made here.
void BuildSkinTab(ShopPanel& shop, GameObject* content, SkinKind kind) {
  ShopPanel::SkinTab& t = shop.TabOf(kind);
  eng::Handle<ShopPanel> h(&shop);
  GameObject* pages = Widget(content, "Pages", {0, -170}, {3 * kCell, 3 * kCell});
  // The pages lie on top of each other, and ShowPage leaves one of the used ones active. They are
  // found by child index, so they must be created in page order with nothing else under this
  // parent.
  for (int p = 0; p < kMaxPages; ++p) Widget(pages, "Page" + std::to_string(p), {0, 0}, {3 * kCell, 3 * kCell});
  t.parentOfButton = pages;
  const bool ball = kind == SkinKind::Ball;
  for (int dir : {-1, 1}) {
    GameObject* arrow = RoundButton(content, dir < 0 ? "PageBack" : "PageNext", dir < 0 ? "icon_back" : "icon_forward",
                                    {static_cast<float>(dir) * 460, -170}, 100, pal::Sky);
    OnTap(arrow, [h, ball, dir] {
      if (auto* s = h.get()) ball ? s->SetPageBall(dir) : s->SetPagePin(dir);
    });
    // Kept so that BuildTab can hide both arrows when there is a single page.
    t.arrows.emplace_back(arrow);
  }
  GameObject* dots = Widget(content, "PageIcons", {0, -580}, {400, 40});
  for (int j = 0; j < kMaxPages; ++j) {
    // Dot 1 is at the centre, so three dots stand at -50, 0 and 50, and further ones extend to the
    // right.
    GameObject* dot = Widget(dots, "Dot" + std::to_string(j), {(static_cast<float>(j) - 1) * 50, 0}, {30, 30});
    Box(dot, pal::White, pal::White, 15, false)->raycastTarget = false;
  }
  t.pageIcons = dots;
  GameObject* buy = ChunkyButton(content, "BuyButton", "GET RANDOM", {-90, -730}, {560, 170}, pal::Go);
  OnTap(buy, [h, ball] {
    if (auto* s = h.get()) ball ? s->UnlockRandomBall() : s->UnlockRandomPin();
  });
  GameObject* price = Widget(content, "Price", {300, -730}, {240, 120});
  Box(price, Color(0.1f, 0.07f, 0.25f, 0.6f), Color(0.1f, 0.07f, 0.25f, 0.75f), 50, false)->raycastTarget = false;
  Picture(price, "Coin", "coin", {-75, 0}, {80, 80});
  // The text is a placeholder until ShopPanel::UpdatePrice writes the real price.
  t.priceText = Label(price, "PriceText", "200", {30, 2}, {150, 90}, 58, pal::Gold);
}

void BuildCoinTab(ShopPanel& shop, GameObject* content) {
  eng::Handle<ShopPanel> h(&shop);
  Label(content, "Caption", "WATCH A SHORT VIDEO", {0, 0}, {900, 90}, 56);
  // The amount is a fixed text, while PayFreeCoins pays kFreeCoinReward; change both together.
  GameObject* free = ChunkyButton(content, "FreeCoinButton", "+100", {0, -200}, {560, 190}, pal::Gold, "icon_video");
  OnTap(free, [h] {
    if (auto* s = h.get()) s->FreeCoinRewrad();
  });
  AddPulse(free);
}

void BuildPreviews(ShopPanel& shop, GameObject* page) {
  GameObject* stage = Widget(page, "Preview", {0, 340}, {420, 240});
  auto* bg = Box(stage, Color(0.1f, 0.07f, 0.25f, 0.35f), Color(0.1f, 0.07f, 0.25f, 0.55f), 60, false);
  bg->raycastTarget = false;
  auto* ballArt = Picture(stage, "BallPreview", "ball_skin_0", {0, 0}, {200, 200});
  auto* pinArt = Picture(stage, "PinPreview", "pin_skin_0", {0, 0}, {130, 220});
  auto* coinArt = Picture(stage, "CoinPreview", "coin", {0, 0}, {190, 190});
  shop.ball.previewRenderer = ballArt;
  shop.pin.previewRenderer = pinArt;
  // ShowTab picks the preview by tab number, so this order must match ShopPanel::Tab.
  shop.previewObjs = {ballArt->gameObject(), pinArt->gameObject(), coinArt->gameObject()};
  // The panel's own counter, for a shop opened from a level (the top bar is hidden there).
  GameObject* coins = Widget(page, "ShopCoins", {300, 660}, {330, 110});
  Box(coins, Color(0.1f, 0.07f, 0.25f, 0.6f), Color(0.1f, 0.07f, 0.25f, 0.75f), 55, false)->raycastTarget = false;
  Picture(coins, "Coin", "coin", {-120, 0}, {90, 90});
  shop.coinText = Label(coins, "CoinText", "0", {30, 2}, {200, 90}, 60, pal::Gold);
  // Hidden until SetUp(false) shows it.
  coins->SetActive(false);
  shop.coinObj = coins;
}

}  // namespace

// Must run before the panel's first SetUp, which builds the skin buttons once from the handles and
// makeButton set here.
void BuildShop(ShopPanel& shop) {
  GameObject* page = shop.gameObject();
  eng::Handle<ShopPanel> h(&shop);
  const char* names[] = {"Ball", "Pin", "Coin"};
  const char* labels[] = {"BALLS", "PINS", "COINS"};
  const char* icons[] = {"ball", "pin", "coin"};
  for (int i = 0; i < 3; ++i) {
    const Vec2 at{(static_cast<float>(i) - 1) * 340, 530};
    GameObject* closed = ChunkyButton(page, std::string(names[i]) + "Tab", labels[i], at, {310, 130}, pal::Violet, icons[i]);
    // Each tab has two buttons in the same place, and ShowTab shows one of them. The open one gets
    // no action, so tapping the current tab does nothing.
    GameObject* open = ChunkyButton(page, std::string(names[i]) + "TabOpen", labels[i], at, {310, 130}, pal::Gold, icons[i]);
    // The arrays above follow the order of ShopPanel::Tab, so the index converts directly.
    const auto tab = static_cast<ShopPanel::Tab>(i);
    OnTap(closed, [h, tab] {
      if (auto* s = h.get()) s->OpenTab(tab);
    });
    shop.tabButton[static_cast<size_t>(i)] = closed;
    shop.tabButtonOpen[static_cast<size_t>(i)] = open;
    shop.tabContent[static_cast<size_t>(i)] = Widget(page, std::string(names[i]) + "Shop", {0, 0}, {1080, 1920});
  }
  BuildPreviews(shop, page);
  BuildSkinTab(shop, shop.tabContent[0].get(), SkinKind::Ball);
  BuildSkinTab(shop, shop.tabContent[1].get(), SkinKind::Pin);
  BuildCoinTab(shop, shop.tabContent[2].get());
  shop.makeButton = MakeSkinButton;
}

}  // namespace game
