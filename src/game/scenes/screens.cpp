/*
 * Builds the canvases and panels of the main scene and stores them on the Controller, through
 * which the rest of the game's flow reaches them. Small helpers put together a popup or page, add
 * the component that controls it, wire its buttons and leave it inactive. The order in
 * BuildScreens matters: the top bar uses the home controller and the shop panel, and after it the
 * cloud panel and the home screen use the top bar.
 */
#include "game/scenes/screens.hpp"

#include "engine/render/particle_system.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/coin_rewards.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/flow/game_loader.hpp"
#include "game/flow/panel.hpp"
#include "game/physics/gadgets/coins.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/cloud/cloud_save.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/ui/ingame/hint_demo.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/menus/menus.hpp"
#include "game/ui/settings/build_settings.hpp"
#include "game/ui/settings/play_switches.hpp"
#include "game/ui/settings/setting_panel.hpp"
#include "game/ui/shop/build_shop.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

using eng::GameObject;
using namespace ui;

namespace {

// Canvas orders: menus under the in-game screens, the top bar over both, notices on top.
constexpr int kPages = 0, kInGame = 10, kTop = 20, kPopups = 30;

// Lays out all variants of the box at once and starts as a plain message with one centred OK
// button. OkButton2 is the left half of a pair whose right half is either the shop or the play
// button; those two share one spot, so just one of them can be shown at a time.
MessageController* MessageBox(GameObject* parent, const std::string& name) {
  Popup p = MakePopup(parent, name, {860, 720}, "MESSAGE");
  auto* m = p.root->AddComponent<MessageController>();
  m->title = p.title;
  m->message = Label(p.card, "Message", "", {0, 90}, {780, 260}, 52);
  m->message->tagScale = m->message->fontSize / kTaggedBodySize;
  // Beside a skin picture the text moves right.
  m->message2 = Label(p.card, "Message2", "", {130, 90}, {520, 260}, 48);
  m->message2->tagScale = m->message2->fontSize / kTaggedBodySize;
  m->message2->gameObject()->SetActive(false);
  // The picture spans x -350 to -150 and Message2 spans -130 to 390, which leaves a gap of 20
  // between them.
  m->previewSkin = Picture(p.card, "PreviewSkin", "pin_skin_1", {-250, 90}, {200, 240})->gameObject();
  m->previewSkin->SetActive(false);
  GameObject* ok = ChunkyButton(p.card, "OkButton", "OK", {0, -170}, {420, 160}, pal::Go);
  // The callbacks hold m as a raw pointer. The button and m belong to the same popup, so they have
  // to be destroyed together.
  ok->AddComponent<AnimatedButton>()->onActive = [m] { m->OnClickOk(); };
  m->okBtn1 = ok;
  GameObject* ok2 = ChunkyButton(p.card, "OkButton2", "OK", {-190, -170}, {330, 160}, pal::Sky);
  ok2->AddComponent<AnimatedButton>()->onActive = [m] { m->OnClickOk(); };
  ok2->SetActive(false);
  m->okBtn2 = ok2;
  GameObject* shop = ChunkyButton(p.card, "ShopButton", "SHOP", {190, -170}, {330, 160}, pal::Gold);
  shop->AddComponent<AnimatedButton>()->onActive = [m] { m->OpenShop(); };
  shop->SetActive(false);
  m->shopBtn = shop;
  GameObject* play = ChunkyButton(p.card, "PlayButton", "PLAY", {190, -170}, {330, 160}, pal::Go);
  play->AddComponent<AnimatedButton>()->onActive = [m] { m->PlayNormalMode(); };
  play->SetActive(false);
  m->playBtn = play;
  if (GameObject* label = play->Find("Label")) m->playText = label->GetComponent<eng::Text>();
  // The controller is looked up at the press, not at build time, and the press does nothing
  // without it or its shop. The shop is opened first, then turned to its coin page.
  m->onShop = [] {
    if (auto* c = Controller::Instance; c && c->shopPanel) {
      c->shopPanel->Active();
      c->shopPanel->OnClickCoinBtn();
    }
  };
  // A challenge page still on screen is hidden first, then play goes on through the home
  // controller. Either step is skipped when its instance is missing.
  m->onPlay = [] {
    if (auto* modes = ChallengeButtonManager::Instance; modes && modes->visible()) modes->Hide();
    if (auto* h = HomeController::Instance) h->OnClickPlayNowBtn();
  };
  GameObject* close = RoundButton(p.card, "CloseButton", "icon_close", {370, 300}, 110, pal::Coral);
  close->AddComponent<AnimatedButton>()->onActive = [m] { m->OnClickClose(); };
  m->closeButton = close;
  p.root->SetActive(false);
  return m;
}

// Unlike MessageBox, this adds a single button and no close button, so OnClickOkButton is the one
// way out wired here.
MessagePanel* NextLevelMessage(GameObject* parent) {
  Popup p = MakePopup(parent, "NextLevelMessage", {860, 760}, "MESSAGE");
  auto* m = p.root->AddComponent<MessagePanel>();
  m->title = p.title;
  m->messageText = Label(p.card, "Message", "", {0, 90}, {780, 300}, 50);
  GameObject* ok = ChunkyButton(p.card, "OkButton", "NEXT LEVEL", {0, -200}, {480, 160}, pal::Go, "icon_play");
  ok->AddComponent<AnimatedButton>()->onActive = [m] { m->OnClickOkButton(); };
  p.root->SetActive(false);
  return m;
}

template <typename P>
P* Shell(GameObject* parent, const std::string& name, const std::string& title) {
  Popup p = MakePopup(parent, name, {840, 700}, title);
  auto* c = p.root->AddComponent<P>();
  GameObject* close = RoundButton(p.card, "CloseButton", "icon_close", {360, 290}, 110, pal::Coral);
  close->AddComponent<AnimatedButton>()->onActive = [c] { c->Deactive(); };
  p.root->SetActive(false);
  return c;
}

// Makes the common frame of a full page, a title and a home button, around the controlling
// component P. The page comes back inactive and without contents; BuildShop and BuildSettings fill
// it afterwards.
template <typename P>
P* Page(GameObject* parent, const std::string& name, const std::string& title) {
  GameObject* page = MakePage(parent, name, Color::Hex(0x3B2A8C), Color::Hex(0x1A1446));
  Label(page, "Title", title, {0, 700}, {900, 140}, 100, pal::Gold);
  RoundButton(page, "HomeButton", "icon_home", {-420, 760}, 140, pal::Sky)->AddComponent<Home>();
  auto* p = page->AddComponent<P>();
  page->SetActive(false);
  return p;
}

// The top bar: home or back on the left, the coins on the right.
void TopBar(Controller& c, GameObject* canvas) {
  GameObject* top = Fill(canvas, "TopUI");
  c.topUI = top;
  // MenuTop and HomeTop cover the same strip and put their button at the same place, so they are
  // alternatives for one corner: a way home, or the settings gear.
  GameObject* menuTop = Widget(top, "MenuTop", {0, -110}, {1080, 200}, {0.5f, 1});
  RoundButton(menuTop, "HomeButton", "icon_home", {-430, 0}, 140, pal::Sky)->AddComponent<Home>();
  GameObject* homeTop = Widget(top, "HomeTop", {0, -110}, {1080, 200}, {0.5f, 1});
  GameObject* gear = RoundButton(homeTop, "SettingButton", "icon_gear", {-430, 0}, 140, pal::Violet);
  gear->AddComponent<AnimatedButton>()->onActive = [] {
    if (auto* h = HomeController::Instance) h->OnClickSettingButton();
  };
  // The home screen hides it while its settings page is open.
  if (c.homeController) c.homeController->settingButtons.emplace_back(gear);
  GameObject* coins = Widget(top, "Coins", {300, -110}, {330, 110}, {0.5f, 1});
  auto* plate = Box(coins, Color(0.1f, 0.07f, 0.25f, 0.6f), Color(0.1f, 0.07f, 0.25f, 0.75f), 55, false);
  // The plate is decoration and must not catch presses.
  plate->raycastTarget = false;
  Picture(coins, "Coin", "coin", {-120, 0}, {90, 90});
  c.coinText = Label(coins, "CoinText", "0", {30, 2}, {200, 90}, 60, pal::Gold);
  // The Coin component and the controller share one label, so whichever writes last decides the
  // number shown.
  coins->AddComponent<Coin>()->coinText = c.coinText;
  // The "+" opens the shop's coin offers; the shop makes it inert while it is open.
  GameObject* plus = ChunkyButton(coins, "PlusButton", "+", {195, 0}, {96, 96}, pal::Go);
  if (auto* t = plus->Find("Label")->GetComponent<eng::Text>()) t->fontSize = 80;
  auto* press = plus->AddComponent<AnimatedButton>();
  // OnClickPlusCoin is a coroutine, so it has to be started on the controller; a bare call would
  // not run it through. The lambda holds c by reference, so the controller must outlive this
  // button.
  press->onActive = [&c] { c.StartCoroutine(c.OnClickPlusCoin()); };
  if (c.shopPanel) c.shopPanel->coinPlus = press;
}

}  // namespace

// BuildMainScene localizes the labels, copies gameUI and starts the run right after this returns,
// so the panels and their handles have to be in place by then.
void BuildScreens(Controller& c, GameObject* root) {
  GameObject* pages = Canvas(root, "Pages", kPages);
  GameObject* inGame = Canvas(root, "InGame", kInGame);
  GameObject* topCanvas = Canvas(root, "Top", kTop);
  GameObject* popups = Canvas(root, "Popups", kPopups);

  MenuScreens menus = BuildMenuScreens(pages, popups);
  c.homeController = menus.home;
  c.menuController = menus.chapters;
  c.menuLevelController = menus.levels;
  c.challengeButtonManager = menus.modes;
  c.notiComingSoon = menus.comingSoon;
  c.notiBuyChapter = menus.buyChapter;
  c.notiNextChapter = menus.nextChapter;
  c.specialLevelPanel = menus.specialLevel;
  if (menus.snow) c.snowPS = menus.snow->GetComponent<eng::ParticleSystem>();

  c.shopPanel = Page<ShopPanel>(pages, "ShopPanel", "SHOP");
  BuildShop(*c.shopPanel.get());
  c.settingPanel = Page<SettingPanel>(pages, "SettingPanel", "SETTINGS");
  BuildSettings(*c.settingPanel.get());
  BuildPlaySwitches(c.settingPanel->gameObject(), -100);

  InGameScreens in = BuildInGameScreens(inGame);
  c.gameUI = in.hud;
  c.winGamePanel = in.win;
  c.gameOverPanel = in.over;
  c.pausePanel = in.pause;
  c.skipConfirm = in.skip;
  c.get3StarPanel = in.get3Star;

  TopBar(c, topCanvas);
  // HomeTop is found by the name TopBar gives it, so this call must come after TopBar and the two
  // names must stay the same.
  BuildCloudSavingPanel(popups, c.topUI ? c.topUI->Find("HomeTop") : nullptr);
  // The home screen's top part is the top bar: hidden while a level is on screen.
  if (c.homeController) c.homeController->top = c.topUI;

  // Quit: the back key on the home screen asks first.
  Popup quit = MakePopup(popups, "QuitPanel", {840, 640}, "QUIT?");
  auto* exit = quit.root->AddComponent<Exit>();
  Label(quit.card, "Message", "Leave the game for now?", {0, 130}, {720, 100}, 54);
  ChunkyButton(quit.card, "YesButton", "QUIT", {-180, -120}, {320, 150}, pal::Coral)
      ->AddComponent<AnimatedButton>()
      ->onActive = [exit] { exit->Quit(); };
  // Staying closes the prompt and also sets current back to the home screen, the place the prompt
  // is opened from.
  ChunkyButton(quit.card, "NoButton", "STAY", {180, -120}, {320, 150}, pal::Go)
      ->AddComponent<AnimatedButton>()
      ->onActive = [exit, &c] {
    exit->Deactive();
    c.current = screen::home;
  };
  quit.root->SetActive(false);
  c.quitPanel = exit;

  // This box and the two further ones below come from the same builder but are separate objects,
  // so the text and buttons set on one do not disturb another.
  c.messagePanel = MessageBox(popups, "MessagePanel");
  c.nextLevelMessage = NextLevelMessage(popups);
  c.notiNoAdsAvail = MessageBox(popups, "NotiNoAdsAvail");
  c.restoreSuccess = MessageBox(popups, "RestoreSuccess");
  c.ratePanel = BuildRatePanel(popups);
  c.watchAdPanel = BuildWatchAdPanel(popups);
  c.wifiPanel = BuildWifiPanel(popups);
  c.giftPanel = BuildGiftPanel(popups);
  // A hint refused for too few coins points to the shop's coin page.
  eng::Handle<Noticoin> notiCoin(BuildNoticoin(popups));
  // Without a gameUI or its HintDemo no hook is set. The callback runs long after this function
  // has returned, so it keeps its own copy of the handle and tests it before passing the price on.
  if (auto* hint = c.gameUI ? c.gameUI->GetComponent<HintDemo>() : nullptr)
    hint->onRefused = [notiCoin](int price) {
      if (notiCoin) notiCoin->SetUp(price);
    };

  GameObject* cont = Fill(popups, "ContinuePanel");
  cont->SetActive(false);
  c.continuePanel = cont;
  // Placed on the in-game canvas, so the top bar and the popups draw over it, unlike
  // ContinuePanel, which sits among the popups.
  GameObject* tut = Fill(inGame, "TutorialLevel1");
  tut->SetActive(false);
  c.tutlv1 = tut;
  // Blocks every press while an advertisement loads.
  GameObject* wait = Fill(popups, "PleaseWait");
  wait->AddComponent<eng::Image>()->color = pal::Veil;
  Label(wait, "Text", "PLEASE WAIT...", {0, 0}, {800, 120}, 70);
  wait->SetActive(false);
  c.pleaseWaitPanel = wait;

  root->AddComponent<GameHandler>();
}

}  // namespace game
