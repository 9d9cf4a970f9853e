#pragma once
// The skin shop: tabs of balls, pins and coin offers. Owned skins are chosen here; new ones
// are bought only as a random unlock whose price rises with every purchase of the kind.
#include <array>
#include <functional>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/flow/panel.hpp"
#include "game/ui/shop/shop_rules.hpp"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace game {

class AnimatedButton;
class ShopPanel;

// One skin button of a tab (balls; ButtonPinShop for pins). Its picture draws the skin, a
// lock covers a skin not owned, and the selected skin's button shows a mark and takes no press.
class ButtonShop : public eng::Component {
  SF_COMPONENT(ButtonShop)
 public:
  int id = 0;
  eng::Handle<eng::GameObject> preview;      // the lock shown for a skin not owned
  eng::Handle<eng::Image> renderer;          // draws the skin
  eng::Handle<eng::GameObject> selectedMark;
  eng::Handle<AnimatedButton> backGroundBtn;
  eng::Handle<ShopPanel> shop;

  virtual SkinKind kind() const { return SkinKind::Ball; }
  virtual void Display(int x);
  // Shows skin x as owned or locked; interactive, not marked.
  virtual void Check(int x);
  virtual void OnClick();
  // Shows a skin just bought as owned and selected, and logs the purchase (BuyRandomSkin has
  // already stored it).
  virtual void Unlock();
  void SetCurrentSkinButton();
};

class ButtonPinShop : public ButtonShop {
  SF_COMPONENT(ButtonPinShop)
 public:
  SkinKind kind() const override { return SkinKind::Pin; }
};

class ShopPanel : public Panel {
  SF_COMPONENT(ShopPanel)
 public:
  enum class Tab { Ball = 0, Pin = 1, Coin = 2 };
  // What a tab of skins is made of in the scene.
  struct SkinTab {
    eng::Handle<eng::GameObject> parentOfButton;  // child p is page p
    std::vector<eng::Handle<ButtonShop>> buttons;
    std::vector<eng::Handle<eng::GameObject>> arrows;
    eng::Handle<eng::GameObject> pageIcons;       // child j: the dot of page j
    eng::Handle<eng::Image> previewRenderer;
    eng::Handle<eng::Text> priceText;
    int totalPage = 1, currentPage = 0, current = 0;
  };

  static inline ShopPanel* Instance = nullptr;
  SkinTab ball, pin;
  std::array<eng::Handle<eng::GameObject>, 3> tabContent, tabButton, tabButtonOpen, previewObjs;
  eng::Handle<eng::Text> coinText;
  eng::Handle<eng::GameObject> coinObj;
  eng::Handle<AnimatedButton> coinPlus;
  // Makes one skin button under a page; the scene gives it (the art of a button).
  std::function<ButtonShop*(eng::GameObject* page, SkinKind kind, int id)> makeButton;
  bool isInit = false;
  bool isFromMenu = true;
  Tab tab = Tab::Ball;

  void Awake() override { Instance = this; }
  void OnDestroy() override;
  void Init() override;
  using Panel::SetUp;
  void SetUp(bool fromMenu);
  void Close() override;
  void Deactive() override { Close(); }

  void OnClickBallBtn() { OpenTab(Tab::Ball); }
  void OnClickPinBtn() { OpenTab(Tab::Pin); }
  void OnClickCoinBtn() { OpenTab(Tab::Coin); }
  void UpdatePrice();
  void UpdateCoin();
  void UpdateButtonBall() { UpdateButtons(SkinKind::Ball); }
  void UpdateButtonPin() { UpdateButtons(SkinKind::Pin); }
  void UpdateButtons(SkinKind kind);
  void UnlockRandomBall() { UnlockRandom(SkinKind::Ball); }
  void UnlockRandomPin() { UnlockRandom(SkinKind::Pin); }
  void UnlockRandom(SkinKind kind);
  // The page arrows: the next page, wrapping from the last to the first.
  void SetPageBall(int) { NextPage(ball); }
  void SetPagePin(int) { NextPage(pin); }
  // The coin tab's free coins: after a rewarded advertisement, or at once in test mode.
  void FreeCoinRewrad();

  SkinTab& TabOf(SkinKind kind) { return kind == SkinKind::Ball ? ball : pin; }
  void OpenTab(Tab t);  // with the button sound
  void ShowTab(Tab t);

 private:
  void InitButton();
  void BuildTab(SkinKind kind);
  void ShowPage(SkinTab& t, int page, float otherAlpha);
  void NextPage(SkinTab& t);
  void ShowMessage(const std::string& text);
  void PayFreeCoins();
};

}  // namespace game
