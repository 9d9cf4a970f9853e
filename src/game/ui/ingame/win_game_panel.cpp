/*
 * Runs the level-complete panel: it lays the screen out for the mode just played, shows the coins
 * won, offers a coin multiplier and a free pin, and moves on to the next level. Active opens it
 * and calls SetUp through Init, which starts the routines for coins, pin bar and rank, and then
 * begins the star chain. The win's coins are already stored at that point, so the routines only
 * animate the counter towards the stored amount; rewards from advertisements are what add new
 * coins. earnedCoin, shownCoins_ and coinsFlown_ are shared by these steps, so AddCoin must run
 * before anything that shows an amount. Deactive stops the routines and resets the state for the
 * next opening.
 */
#include "game/ui/ingame/win_game_panel.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/time/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/background_manager.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/message_controller.hpp"
#include "game/feedback/reward_fly.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/cloud/server.hpp"
#include "game/services/cloud/level_counts.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/ui/ingame/connection.hpp"
#include "game/ui/ingame/game_ui.hpp"
#include "game/level/map_views.hpp"
#include "game/ui/menus/mode_menu.hpp"
#include "game/ui/shop/shop_panel.hpp"

namespace game {

using eng::GameObject;

namespace {
eng::KeyValueStore& S() { return Prefs(); }
void ShowObj(const eng::Handle<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
// Looks at the whole hierarchy, so an object that is switched on under a hidden parent counts as
// not visible.
bool Visible(const eng::Handle<GameObject>& go) { return go && go->activeInHierarchy(); }
// A button object may carry either or both button components, so each one found is switched.
void SetInteractable(const eng::Handle<GameObject>& go, bool on) {
  if (!go) return;
  if (auto* b = go->GetComponent<eng::Button>()) b->SetInteractable(on);
  if (auto* a = go->GetComponent<AnimatedButton>()) a->interactable = on;
}
void Place(const eng::Handle<GameObject>& go, eng::Vec2 p) {
  if (go)
    if (auto* r = go->GetComponent<eng::RectTransform>()) r->anchoredPosition = p;
}
void SetText(const eng::Handle<eng::Text>& t, const std::string& s) {
  if (t) t->SetText(s);
}
// Falls back to Normal when no level is selected, so callers need no check of their own.
GameMode ModeOfPlay() {
  auto* gc = GameController::Instance;
  return gc && gc->selectedLevelData ? gc->selectedLevelData->mode : GameMode::Normal;
}
int LevelOfPlay() { return GameController::Instance ? GameController::Instance->currentLevel : 0; }
eng::Text* TopCounter() { return Controller::Instance ? Controller::Instance->coinText.get() : nullptr; }
void ShowStoredCoins() {
  if (auto* t = TopCounter()) t->SetText(std::to_string(PrefInfo::GetCoin()));
}
void NoAdsNotice() {
  if (auto* c = Controller::Instance)
    if (auto* m = c->notiNoAdsAvail.get()) m->SetUp("OOPS", "NO VIDEO AVAILABLE\nPLEASE TRY AGAIN LATER", {});
}
// The bar counts towards the bonus level of the next 15th level; it shows only while that
// level can be played.
bool UpcomingBonusPlayable(int n) {
  const int first = Controller::Instance ? Controller::Instance->firstBonusLevel : 15;
  // Rounds n up to a multiple of 15, leaving multiples as they are: 18 gives 30 and 15 gives 15.
  // With the first bonus at 15, trigger 30 is bonus level (30 - 15) / 15 + 1 = 2, and a trigger up
  // to the first maps to bonus level 1.
  const int trigger = n + (15 - n % 15) % 15;
  return LevelIsShipped(GameMode::Coin, trigger <= first ? 1 : (trigger - first) / 15 + 1);
}
}  // namespace

const eng::ComponentType& WinGamePanel::Type() {
  static eng::ComponentType& t = eng::Describe<WinGamePanel>("WinGamePanel")
                                     .Field("normalObj", &WinGamePanel::normalObj)
                                     .Field("specialObj", &WinGamePanel::specialObj)
                                     .Field("completedUI", &WinGamePanel::completedUI)
                                     .Field("coinUI", &WinGamePanel::coinUI)
                                     .Field("specialProgresObj", &WinGamePanel::specialProgresObj)
                                     .Field("pinObjs", &WinGamePanel::pinObjs)
                                     .Field("rankObjs", &WinGamePanel::rankObjs)
                                     .Field("specialObjs", &WinGamePanel::specialObjs)
                                     .Field("nextLevelButton", &WinGamePanel::nextLevelButton)
                                     .Field("specialLevelButton", &WinGamePanel::specialLevelButton)
                                     .Field("replayButton", &WinGamePanel::replayButton)
                                     .Field("noThankButton", &WinGamePanel::noThankButton)
                                     .Field("x2CoinButton", &WinGamePanel::x2CoinButton)
                                     .Field("freePinBtn", &WinGamePanel::freePinBtn)
                                     .Field("levelText", &WinGamePanel::levelText)
                                     .Field("coinText", &WinGamePanel::coinText)
                                     .Field("coin2Text", &WinGamePanel::coin2Text)
                                     .Field("nextText", &WinGamePanel::nextText)
                                     .Field("specialProgress", &WinGamePanel::specialProgress)
                                     .Field("fillText", &WinGamePanel::fillText)
                                     .Field("XCoinText", &WinGamePanel::XCoinText)
                                     .Field("rankText", &WinGamePanel::rankText)
                                     .Field("thText", &WinGamePanel::thText)
                                     .Field("earnedCoin", &WinGamePanel::earnedCoin)
                                     .Field("extraCoin", &WinGamePanel::extraCoin)
                                     .Field("currentFreePin", &WinGamePanel::currentFreePin)
                                     .Field("rankTarget", &WinGamePanel::rankTarget)
                                     .Field("buttonDelay", &WinGamePanel::buttonDelay)
                                     .type();
  return t;
}

void WinGamePanel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void WinGamePanel::ShowTopHome(bool shown) {
  auto* c = Controller::Instance;
  if (auto* home = c && c->topUI ? c->topUI->Find("MenuTop/HomeButton") : nullptr) home->SetActive(shown);
}

// For n = 18, b is 3 and c is 12, so the fill is 0.2 and the text says 20%. A multiple of 15 fills
// the bar and reads "PLAY NOW". The double modulo keeps b within 0 to 14 even for a negative n,
// and `fill` may be null when only the text is wanted.
std::string WinGamePanel::SpecialProgressText(int n, float* fill) {
  const int b = ((n % 15) + 15) % 15, c = 15 - b;
  if (b == 0) {
    if (fill) *fill = 1;
    return "PLAY NOW";
  }
  if (fill) *fill = 1 - static_cast<float>(c) / 15.0f;
  // 100 - 100c/15 = 100b/15; whole numbers keep 20 % from reading as 19.
  return "SPECIAL LEVEL: " + std::to_string(100 * b / 15) + "%";
}

const char* WinGamePanel::OrdinalSuffix(int rank) {
  switch (rank) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
  }
}

// Longer numbers get a smaller size so the rank keeps to its space: 300 up to four characters, 250
// for five, 200 beyond.
float WinGamePanel::RankFontSize(size_t chars) { return chars <= 4 ? 300.0f : chars == 5 ? 250.0f : 200.0f; }

std::string WinGamePanel::UserPassKey(int level, GameMode mode) { return LevelCounts::CacheKey(level, mode); }

// ---- opening ----

void WinGamePanel::Active() {
  if (auto* c = Controller::Instance) c->current = screen::win;
  auto* gc = GameController::Instance;
  if (gc) gc->totalCoin = PrefInfo::GetCoin();
  // Routines of the filling need the panel live.
  gameObject()->SetActive(true);
  // Must be cleared before Init, because SetUp starts CoinDisplay, which flies the coins only
  // while this is false.
  coinsFlown_ = false;
  Init();
  if (gc && gc->levelMap) gc->levelMap->HideLevel();
  Panel::Active();
  if (auto* ui = GameUI::Instance) ui->Deactive();
  // Both ways onward stay hidden until ShowButtons turns one of them on, so they cannot be pressed
  // while the panel is still opening.
  ShowObj(nextLevelButton, false);
  ShowObj(specialLevelButton, false);
  // Comes after Init because it uses the earnedCoin and the visible layout that SetUp has put in
  // place.
  StartStars();
  float d = 0.7f;
  // Stays at -1 when the function returns early below, meaning that no delayed button is coming.
  buttonDelay = -1;
  if (ModeOfPlay() == GameMode::Normal) {
    // A full free-pin bar leaves the choice to its own two buttons.
    if (S().GetFloat("PinProgress", 0) >= 0.99f) return;
    d = earnedCoin > 0 ? 1.4f : 0.7f;
  }
  buttonDelay = d;
  StartCoroutine(ShowButtons(d));
}

eng::Routine WinGamePanel::ShowButtons(float delay) {
  co_await eng::Wait::Seconds(delay);
  // Only a bonus level that can start is offered.
  const bool bonus = ModeOfPlay() == GameMode::Normal && Controller::Instance &&
                     Controller::Instance->BonusLevelAfter(LevelOfPlay()) > 0;
  ShowObj(bonus ? specialLevelButton : nextLevelButton, true);
}

void WinGamePanel::Init() {
  // An exception in the setup is logged and swallowed here so that Active can go on and still
  // bring up the buttons that lead out of the panel.
  try {
    SetUp();
  } catch (const std::exception& e) {
    eng::log::Error("level-complete panel: {}", e.what());
  }
}

void WinGamePanel::HideRewardWidgets() {
  for (auto* list : {&pinObjs, &rankObjs, &specialObjs})
    for (auto& o : *list) ShowObj(o, false);
}

void WinGamePanel::SetUp() {
  auto* gc = GameController::Instance;
  if (!gc) return;
  const int n = gc->currentLevel;
  const GameMode mode = ModeOfPlay();
  auto& rng = eng::Runtime::Get().cosmeticRandom;
  auto pickCongrats = [&] {
    return congrats.empty() ? std::string() : congrats[static_cast<size_t>(rng.RangeInt(0, static_cast<int>(congrats.size())))];
  };
  auto background = [&] {
    if (bg) bg->sprite = BackGroundManager::BackGroundSprite(n);
  };
  // The order matters: AddCoin sets earnedCoin and hides the multiplier button, and
  // buttonsAndSound, called later, reads that amount and shows the button again. Coin mode repeats
  // these steps itself because its background and congratulation text are different ones.
  auto common = [&] {
    SetText(congratText, pickCongrats());
    background();
    if (auto* s = SoundManager::Instance) s->PauseGameTheme();
    AddCoin();
    eng::log::Info("EarnedCoin: {}", earnedCoin);
    ActiveAnim();
  };
  auto buttonsAndSound = [&] {
    ShowObj(freePinBtn, false);
    ShowObj(noThankButton, false);
    ShowObj(x2CoinButton, true);
    SetInteractable(x2CoinButton, true);
    if (auto* s = SoundManager::Instance) s->PlaySFX(s->clap, 0.8f);
    // The counter starts where it was before the win paid and counts up as the coins land;
    // the receiver on the counter adds each landing coin to the total.
    if (earnedCoin > 0) gc->totalCoin = std::max(0, PrefInfo::GetCoin() - earnedCoin);
    shownCoins_ = earnedCoin > 0 ? gc->totalCoin : PrefInfo::GetCoin();
    if (auto* t = TopCounter()) t->SetText(std::to_string(shownCoins_));
    SetText(coinTextTop, std::to_string(PrefInfo::GetCoin()));
  };
  auto normalLayout = [&](eng::Vec2 banner, eng::Vec2 level) {
    ShowObj(normalObj, true);
    ShowObj(specialObj, false);
    Place(bannerTransform, banner);
    Place(levelTransform, level);
  };

  // Clears the widgets of every mode first, so those from an earlier opening in another mode do
  // not remain.
  HideRewardWidgets();
  if (mode == GameMode::Normal) {
    const bool bonusOn = Controller::Instance && Controller::Instance->specialLevel && UpcomingBonusPlayable(n);
    ShowObj(specialProgresObj, bonusOn);
    if (bonusOn) {
      float fill = 0;
      SetText(specialProgress, SpecialProgressText(n, &fill));
      if (specialImg) specialImg->fillAmount = fill;
    }
    normalLayout({0, 631}, {0, 789});
    for (auto& o : pinObjs) ShowObj(o, true);
    SetText(nextText, gc->isReplaying ? "PLAY RANDOM LEVEL" : "NEXT LEVEL");
    // The ten levels of a free pin's trial are over: the player's own pin comes back.
    const int trial = PrefInfo::GetTrialPin();
    // A pin claimed at level 20 has its trial time at 30, so winning level 30 or a later one ends
    // the trial. The pin is taken away, the one saved in GrantFreePin becomes current again, and 0
    // marks that no trial is running.
    if (trial != 0 && n >= PrefInfo::GetTrialTime()) {
      PrefInfo1::Get().SetPin(trial, false);
      PrefInfo1::Get().SetCurrentPin(PrefInfo::GetLastUsePin());
      PrefInfo::SetTrialPin(0);
      if (auto* shop = ShopPanel::Instance) shop->UpdateButtonPin();
    }
    common();
    SetText(levelText, "LEVEL " + std::to_string(n));
    buttonsAndSound();
    StartCoroutine(CoinDisplay(earnedCoin));
    SetText(claimText, "GET IT\n<size=25> (Try it NOW for FREE)</size>");
    StartCoroutine(FreePinFill());
  } else if (mode == GameMode::Coin) {
    ShowObj(normalObj, false);
    ShowObj(specialObj, true);
    SetText(nextText, "NEXT LEVEL");
    ShowObj(specialProgresObj, false);
    SetText(congrat2Text, pickCongrats());
    if (bg) bg->sprite = BackGroundManager::SpecialSprite(n);
    if (auto* s = SoundManager::Instance) s->PauseGameTheme();
    AddCoin();
    // The map implements ICoinMap only if it is a coin map; the cast gives null for others, and
    // the log then reports 0.
    auto* coins = dynamic_cast<ICoinMap*>(gc->levelMap.get());
    eng::log::Info("EarnedCoin: {} {}", earnedCoin, coins ? coins->Coin() : 0);
    ActiveAnim();
    SetText(level2Text, "SPECIAL LEVEL");
    buttonsAndSound();
    StartCoroutine(CoinDisplay(earnedCoin));
  } else {
    normalLayout({0, 474}, {0, 632});
    ShowObj(specialProgresObj, false);
    for (auto& o : (mode == GameMode::Special ? specialObjs : rankObjs)) ShowObj(o, true);
    common();
    SetText(levelText, mode == GameMode::Special ? "STAR MODE " + std::to_string(n) : std::string("CHALLENGE"));
    buttonsAndSound();
    StartCoroutine(CoinDisplay(earnedCoin));
    // Placeholder text until the answer arrives; UpdateRankText then starts the count to the real
    // rank.
    SetText(rankText, "1");
    SetText(thText, "TH");
    // The answer can come after the panel has closed or been destroyed, so the callback holds a
    // handle and checks both before touching it.
    eng::Handle<WinGamePanel> self(this);
    Server::GetUserPass(n, mode, [self](std::string status) {
      if (self && self->visible()) self->UpdateRankText(std::move(status));
    });
  }
}

// ---- coins ----

int WinGamePanel::CoinPlus() {
  // The win paid them when it was stored; the panel shows and flies them.
  auto* gc = GameController::Instance;
  return gc ? gc->wonCoins : 0;
}

// Takes over the amount to show without paying it again, since that would count the win twice.
// With nothing earned, no multiplier routine starts and the coin captions are left alone.
void WinGamePanel::AddCoin() {
  auto* gc = GameController::Instance;
  earnedCoin = CoinPlus();
  ShowObj(x2CoinButton, false);
  // The win paid the coins with its stars when it was stored (GameController::StoreWin).
  if (earnedCoin > 0) {
    StartCoroutine(MultiplierOffer());
    if (ModeOfPlay() == GameMode::Normal) {
      ShowObj(coinUI, true);
      SetText(coinText, "+" + std::to_string(earnedCoin));
    } else {
      SetText(coin2Text, "+" + std::to_string(earnedCoin));
    }
  }
  if (gc) PrefInfo1::Get().SetStarOfLevel(gc->currentLevel, gc->star, ModeOfPlay());
}

void WinGamePanel::CoinLanded(int left) {
  const int stored = PrefInfo::GetCoin();
  // Spreads the remaining difference over the coins still in the air. With 130 stored, 100 shown
  // and two coins left after this one, the step is 30 / 3 = 10; the following ones also add 10,
  // and the last sets the stored amount exactly. Each coin adds at least 1, and the min stops the
  // counter from overshooting.
  shownCoins_ = left <= 0 ? stored : std::min(stored, shownCoins_ + std::max(1, (stored - shownCoins_) / (left + 1)));
  if (auto* t = TopCounter()) t->SetText(std::to_string(shownCoins_));
}

void WinGamePanel::DisplayCoin(int earn) {
  if (visible()) StartCoroutine(CoinDisplay(earn));
}

eng::Routine WinGamePanel::CoinDisplay(int amount) {
  co_await eng::Wait::NextFrame();
  // The opening and the last star both ask; the coins fly once per opening.
  if (amount > 0 && !coinsFlown_) {
    coinsFlown_ = true;
    if (auto* s = SoundManager::Instance) s->CoinSFX();
    const eng::Handle<eng::Text>& from = ModeOfPlay() == GameMode::Normal ? coinText : coin2Text;
    auto* fly = RewardFly::Instance;
    auto* counter = TopCounter();
    bool flown = false;
    if (fly && from && counter) {
      // The callback changes this count after the routine has moved on, so it lives on the heap,
      // shared with the callback, and not in this block.
      auto left = std::make_shared<int>(amount);
      eng::Handle<WinGamePanel> self(this);
      flown = fly->SetUp(amount, from->gameObject(), counter->gameObject(), true, 0, [self, left] {
        if (self) self->CoinLanded(--*left);
      });
    }
    // When the flight cannot start, no coin will land to move the counter, so it jumps straight to
    // the stored amount.
    if (!flown) ShowStoredCoins();
  }
  if (auto* gc = GameController::Instance) PrefInfo1::Get().SetStarOfLevel(gc->currentLevel, gc->star, ModeOfPlay());
}

// Chooses the multiplier that X2Coin offers. extraCoin is the share on top of what the win has
// paid, so X2 is stored as 1 and X3 as 2. A nearly full pin bar ends the routine early, because
// the free pin takes the button's place.
eng::Routine WinGamePanel::MultiplierOffer() {
  if (S().GetFloat("PinProgress", 0) >= 0.99f) co_return;
  std::string caption;
  const int skipTime = PrefInfo::GetRanged("SkipTime", 0, -1, PrefInfo::kMaxCount);
  // OnNext adds 1 to SkipTime after normal wins. Once it reaches 3 the offer rises to the stored
  // tier, and the tier kept for later goes up by one, to 5 at most. Setting -1 makes the next
  // OnNext bring it to 0, so three X2 offers (0, 1 and 2) come before the next raised one.
  if (skipTime < 3) {
    extraCoin = 1;
    caption = "X" + std::to_string(2) + " COIN";
  } else {
    const int tier = PrefInfo::GetRanged("MultiplyTier", 3, 2, 5);
    extraCoin = tier - 1;
    S().SetInt("SkipTime", -1);
    S().SetInt("MultiplyTier", std::min(5, tier + 1));
    caption = "X" + std::to_string(extraCoin + 1) + " COIN";
  }
  SetText(XCoinText, caption);
  SetInteractable(x2CoinButton, true);
  co_await eng::Wait::Seconds(1.3f);
}

void WinGamePanel::OnClickX2CoinButton() {
  if (Controller::Instance && Controller::Instance->isTest) {
    // In test mode the reward is granted without a connection check or an advertisement.
    OnX2Reward();
    return;
  }
  eng::Handle<WinGamePanel> self(this);
  Connection::Check(
      [self](bool connected) {
        if (!connected) {
          NoAdsNotice();
          Connection::HideWait();
          return;
        }
        MasterControl::ShowRewardedAd([self](bool success, bool) {
          if (success && self) self->OnX2Reward();
        });
        Connection::HideWait();
      },
      true);
}

void WinGamePanel::OnX2Reward() {
  // The win itself is already paid, so this is only the surplus: 30 coins at X3 have extraCoin 2
  // and give 60 more, 90 in total.
  const int extra = extraCoin * earnedCoin;
  {
    // The coins and the reset of the offer are written in one transaction, so the reward is not
    // stored without the reset. Afterwards the tier is back at 3 and the count of skips at 0.
    eng::KeyValueStore::Transaction reward(S());
    S().SetInt("MultiplyTier", 3);
    S().SetInt("SkipTime", 0);
    PrefInfo::AddCoin(extra);
    reward.Commit();
  }
  // Switched off right after payment so the same win cannot be multiplied twice.
  SetInteractable(x2CoinButton, false);
  AnalyticsManager::LogEvent(extraCoin == 4 ? "endgame_reward_x5_done" : "endgame_reward_x2_done");
  SetText(coinTextTop, std::to_string(PrefInfo::GetCoin()));
  // Fifteen coins fly whatever the reward is, and each adds 1 to totalCoin as it lands. Only the
  // rest is added here: a reward of 60 adds 45 now and 15 by landing.
  if (auto* gc = GameController::Instance) gc->totalCoin += extra - 15;
  auto* counter = TopCounter();
  bool flown = false;
  if (auto* fly = RewardFly::Instance; fly && counter && x2CoinButton) {
    auto left = std::make_shared<int>(15);
    eng::Handle<WinGamePanel> self(this);
    flown = fly->SetUp(15, x2CoinButton.get(), counter->gameObject(), true, 0, [self, left] {
      if (self) self->CoinLanded(--*left);
    });
  }
  if (!flown) {
    ShowStoredCoins();
    shownCoins_ = PrefInfo::GetCoin();
  }
  eng::log::Info("Extra coin!!!");
}

void WinGamePanel::OnWatchAd() {
  ShowObj(freePinBtn, false);
  eng::Handle<WinGamePanel> self(this);
  Connection::Check(
      [self](bool connected) {
        if (!connected) {
          NoAdsNotice();
        } else {
          MasterControl::ShowRewardedAd([self](bool success, bool) {
            if (!success) return;
            // Paid before the handle is tested, so the player gets the 100 coins even if the panel
            // has gone; only the panel's own caption depends on it.
            PrefInfo::AddCoin(100);
            if (self) SetText(self->coinTextTop, std::to_string(PrefInfo::GetCoin()));
            ShowStoredCoins();
          });
        }
        Connection::HideWait();
      },
      true);
}

// ---- free pin ----

void WinGamePanel::ShowPinFill(float a) {
  const float v = std::clamp(a, 0.0f, 1.0f);
  if (pinFillImg) pinFillImg->fillAmount = v;
  // Moves the marker with the fill: y runs from -166 when empty through 0 at half to 166 when
  // full. The small addition in the next line keeps a value a hair below a whole percentage from
  // being cut to the one before.
  Place(pinFillTransform, {0, 332 * v - 166});
  SetText(fillText, std::to_string(static_cast<int>(100 * v + 1e-4f)) + "%");
}

// Animates the pin bar over its last tenth, from p - 0.1 to p in steps of 0.005, about 20 frames.
// When the bar is full it also offers the pin, and after the animation it shows the refusal button
// and empties the stored bar.
eng::Routine WinGamePanel::FreePinFill() {
  auto* anim = GetComponent<eng::Animator>();
  if (anim) anim->ResetTrigger("Effect");
  const float p = S().GetFloat("PinProgress", 0);
  // Compared with 0.95 and not 1, so that rounding in the stored float cannot hide a full bar.
  if (p >= 0.95f) {
    ShowObj(freePinBtn, true);
    SetInteractable(freePinBtn, true);
    ShowObj(x2CoinButton, false);
    ShowObj(nextLevelButton, false);
    // The offered pins cycle through numbers 10 to 17: index 7 gives pin 17 and the next index
    // goes back to 0. The index moves on when the pin is offered, whether or not the player takes
    // it.
    const int k = PrefInfo::GetCurrentFreePin();
    currentFreePin = k + 10;
    if (renderer) renderer->sprite = "pin_skin_" + std::to_string(currentFreePin);
    PrefInfo::SetCurrentFreePin(k >= 7 ? 0 : k + 1);
  }
  float a = p - 0.1f;
  ShowPinFill(a);
  co_await eng::Wait::Seconds(0.5f);
  if (anim) anim->SetTrigger("Effect");
  while (a < p) {
    ShowPinFill(a);
    a += 0.005f;
    co_await eng::Wait::NextFrame();
  }
  ShowPinFill(p);
  if (p < 0.95f) co_return;
  if (anim) anim->SetTrigger("Full");
  co_await eng::Wait::Seconds(1);
  ShowObj(noThankButton, true);
  // Emptied only after the waits above; Active looks at this value while opening and must still
  // find the bar full to hold back the usual buttons.
  S().SetFloat("PinProgress", 0);
}

// The first claim is free, and later ones cost an advertisement. Turning down the first offer also
// uses up the free one, since Deactive sets the same key.
void WinGamePanel::GetFreePin() {
  if (S().GetInt("FirstPin", 0) != 0) {
    eng::Handle<WinGamePanel> self(this);
    MasterControl::ShowRewardedAd([self](bool success, bool) {
      if (success && self) self->GrantFreePin();
    });
    AnalyticsManager::LogEvent("Get_FreePin_Level_" + Controller::convertLv(LevelOfPlay()));
    return;
  }
  S().SetInt("FirstPin", 1);
  GrantFreePin();
}

void WinGamePanel::GrantFreePin() {
  SetInteractable(freePinBtn, false);
  auto& prefs = PrefInfo1::Get();
  eng::KeyValueStore::Transaction grant(S());
  // The current pin has to be saved before SetCurrentPin replaces it, because SetUp hands this
  // saved one back when the trial ends. The transaction keeps the granted pin and its trial limit
  // together.
  PrefInfo::SetLastUsePin(prefs.GetCurrentPin());
  prefs.SetPin(currentFreePin, true);
  prefs.SetCurrentPin(currentFreePin);
  PrefInfo::SetTrialPin(currentFreePin);
  PrefInfo::SetTrialTime(LevelOfPlay() + 10);
  grant.Commit();
  if (auto* shop = ShopPanel::Instance) shop->UpdateButtonPin();
  if (auto* fx = EffectManager::Instance) fx->FireWorkTop();
  PlayFireWork();
  OnNextLevelButton();
}

// ---- rank ----

void WinGamePanel::UpdateRankText(std::string status) {
  const std::string key = UserPassKey(LevelOfPlay(), ModeOfPlay());
  // An empty answer falls back to the last one stored for this level and mode, or to "0/0"; any
  // other answer is stored for such a case.
  if (status.empty()) status = S().GetString(key, "0/0");
  else S().SetString(key, status);
  // "rank/total": the rank is what the panel counts up to.
  int rank = 0;
  const size_t slash = status.find('/');
  // "12/340" gives 12. Without a slash the whole text is taken, and text that is not a number, or
  // a negative one, ends up as rank 0.
  const std::string head = status.substr(0, slash);
  auto [p, ec] = std::from_chars(head.data(), head.data() + head.size(), rank);
  if (ec != std::errc() || rank < 0) rank = 0;
  // A later answer replaces a count still running.
  StopCoroutine(rank_);
  rank_ = StartCoroutine(RankRoutine(rank));
}

eng::Routine WinGamePanel::RankRoutine(int r) {
  rankTarget = r;
  SetText(rankText, "1");
  SetText(thText, "TH");
  float v = 1;
  auto show = [&](const std::string& s) {
    if (!rankText) return;
    rankText->SetText(s);
    rankText->fontSize = RankFontSize(s.size());
    rankText->minFontSize = rankText->fontSize * 0.4f;
  };
  // Each frame covers a quarter of the remaining way, so the count slows near the end. For rank 10
  // it shows 3, 4, 6, 7, 7, 8, 8, 9, then pauses and sets 10. Ranks up to 2 skip the loop and
  // appear after the pause.
  while (v < static_cast<float>(r) - 1) {
    v += (static_cast<float>(r) - v) / 4;
    show(std::to_string(static_cast<int>(v)));
    co_await eng::Wait::NextFrame();
  }
  co_await eng::Wait::Seconds(0.2f);
  show(std::to_string(r));
  SetText(thText, OrdinalSuffix(r));
}

// ---- moving on ----

void WinGamePanel::OnNextLevelButton() {
  auto* c = Controller::Instance;
  if (ModeOfPlay() == GameMode::Normal && c && c->watchAdPanel) {
    eng::Handle<WinGamePanel> self(this);
    // When Check returns true the click ends here, and going on is left to the callback; calling
    // OnNext as well would advance twice.
    if (c->watchAdPanel->Check(false, false, [self] { if (self) self->OnNext(); })) return;
  }
  OnNext();
}

// Leaves the panel by mode. Normal and coin levels go on at once, or to a random level when
// replaying. The other modes need a connection, tested again once 60 seconds have passed since the
// last successful test.
void WinGamePanel::OnNext() {
  auto* gc = GameController::Instance;
  auto* c = Controller::Instance;
  const GameMode mode = ModeOfPlay();
  if (mode == GameMode::Normal || mode == GameMode::Coin) {
    if (auto* s = SoundManager::Instance) {
      s->OpenGame();
      if (mode == GameMode::Coin) s->UnPauseGameTheme();
    }
    // Counts normal wins towards the next raised multiplier; a win with a full pin bar made no
    // such offer and is not counted.
    if (mode == GameMode::Normal && S().GetFloat("PinProgress", 0) < 0.98f) S().SetInt("SkipTime", PrefInfo::GetRanged("SkipTime", 0, -1, PrefInfo::kMaxCount) + 1);
    if (gc) gc->StopCorou();
    if (gc && gc->isReplaying) {
      if (c) c->PlayRandom();
      Deactive();
      return;
    }
  } else {
    const auto now = std::chrono::system_clock::now();
    const double elapsed = std::chrono::duration<double>(now - lastCheckTime).count();
    eng::log::Info("G: {}", elapsed);
    if (elapsed >= 60) {
      eng::Handle<WinGamePanel> self(this);
      Connection::Check(
          [self](bool connected) {
            Connection::HideWait();
            if (!self) return;
            if (connected) {
              // Set only after a successful test, so a failed one is repeated on the next press.
              // In that case the panel stays open behind the notice.
              self->lastCheckTime = std::chrono::system_clock::now();
              if (auto* g = GameController::Instance) g->StopCorou();
              if (auto* ctl = Controller::Instance) ctl->NextLevel();
              self->Deactive();
            } else if (auto* ctl = Controller::Instance) {
              if (auto* m = ctl->restoreSuccess.get())
                m->SetUp("OOPS", "YOU NEED TO CONNECT TO THE INTERNET\nTO PLAY THIS MODE", {});
            }
          },
          true);
      return;
    }
    if (gc) gc->StopCorou();
  }
  // The level that opens the other modes says so; the message goes on to the next level.
  if (mode == GameMode::Normal && c && c->nextLevelMessage && TakeModesOpenNews(LevelOfPlay())) {
    Deactive();
    c->nextLevelMessage->SetUp("NEW MODES", "HARD MODE and STAR MODE are open!\nFind them under MODES\non the home screen.");
    return;
  }
  if (c) c->NextLevel();
  Deactive();
}

void WinGamePanel::OnClickReplayButton() {
  if (auto* c = Controller::Instance) c->Retry();
  Deactive();
}

void WinGamePanel::Deactive() {
  // Routines are stopped first so that none goes on changing the texts during the cleanup. The
  // counter is then set to the stored amount, since the coin count may have been cut short
  // halfway.
  StopAllCoroutines();
  ShowStoredCoins();
  if (auto* fx = EffectManager::Instance) fx->StopFirework();
  // An offered free pin that was turned down uses up the free claim.
  if (Visible(freePinBtn)) S().SetInt("FirstPin", 1);
  // Must follow the free-pin test, and so must switching the object off: Visible looks at the
  // hierarchy and would report the button as hidden once the panel is inactive.
  ResetState();
  gameObject()->SetActive(false);
}

void WinGamePanel::ActiveAnim() { ShowObj(completedUI, true); }

// Returns earnedCoin to 0 and locks the multiplier button, so neither carries over from this win.
void WinGamePanel::ResetState() {
  ShowObj(completedUI, false);
  ShowObj(coinUI, false);
  SetInteractable(x2CoinButton, false);
  earnedCoin = 0;
}

void WinGamePanel::PlayFireWork() {
  if (!fireworks) return;
  fireworks->SetActive(true);
  for (int i = 0; i < fireworks->childCount(); ++i) {
    GameObject* rocket = fireworks->GetChild(i);
    // A rocket may still be inactive from the last show, as FireWorkEndGameController::HideObject
    // switches its object off, so it is activated before its clip is played.
    rocket->SetActive(true);
    if (auto* a = rocket->GetComponent<eng::Animator>()) a->Play("Launch");
  }
}

// Resets all stars, then starts only the first; each star's Active starts the next, and the last
// one asks for the coins. With no stars earned the coins are requested directly. A layout without
// normalObj stops after the reset and relies on the CoinDisplay started in SetUp.
void WinGamePanel::StartStars() {
  for (auto& s : starImgs)
    if (s)
      if (auto* st = s->GetComponent<StarImgWinGame>()) st->Reset();
  auto* gc = GameController::Instance;
  if (!Visible(normalObj) || starImgs.empty() || !starImgs[0] || !gc) return;
  if (gc->star <= 0) {
    DisplayCoin(earnedCoin);
    return;
  }
  if (auto* first = starImgs[0]->GetComponent<StarImgWinGame>()) first->Appear();
  PlayFireWork();
}

const eng::ComponentType& X2Coin::Type() {
  static eng::ComponentType& t = eng::Describe<X2Coin>("X2Coin", &AnimatedButton::Type()).type();
  return t;
}
void X2Coin::Action() {
  if (WinGamePanel::Instance) WinGamePanel::Instance->OnClickX2CoinButton();
}

// ---- one star ----

const eng::ComponentType& StarImgWinGame::Type() {
  static eng::ComponentType& t = eng::Describe<StarImgWinGame>("StarImgWinGame")
                                     .Field("idStar", &StarImgWinGame::idStar, 0, 2)
                                     .Field("next", &StarImgWinGame::next)
                                     .Field("anim", &StarImgWinGame::anim)
                                     .Field("fadedStar", &StarImgWinGame::fadedStar)
                                     .Field("gold", &StarImgWinGame::gold)
                                     .type();
  return t;
}

// Brings the star back to its unearned look, with the gold hidden at zero size and the faded star
// shown, so that Appear can be played again on a later opening.
void StarImgWinGame::Reset() {
  if (!anim) anim = GetComponent<eng::Animator>();
  if (anim) {
    anim->SetBool("Activated", false);
    anim->Stop();
  }
  if (gold) {
    gold->SetActive(false);
    gold->transform().SetLocalScale({0, 0, 1});
  }
  if (fadedStar) fadedStar->SetEnabled(true);
}

void StarImgWinGame::Appear() {
  if (!anim) anim = GetComponent<eng::Animator>();
  gameObject()->SetActive(true);
  if (gold) gold->SetActive(true);
  // With an animator, the clip's events call Sound, Active and HideFadedStar. Without one, Active
  // is called directly so the chain does not stop at this star.
  if (anim) anim->Play("Appear");
  else Active();
}

void StarImgWinGame::Active() {
  try {
    if (anim) anim->SetBool("Activated", true);
    // The sparkle of a landed star.
    if (auto* glow = gameObject()->Find("Glow")) {
      glow->SetActive(true);
      eng::Transform* tr = &glow->transform();
      eng::Handle<GameObject> g(glow);
      // The tween can outlive the object, so the handle is tested before the raw transform pointer
      // is used. The glow grows from 0.6 to 1.8 while fading out, in real time, so the time scale
      // does not affect it.
      eng::Tweens::Float(glow, 0, 1, 0.45f, [g, tr](float t) {
        if (!g) return;
        const float s = 0.6f + 1.2f * t;
        tr->SetLocalScale({s, s, 1});
        if (auto* img = g->GetComponent<eng::Image>()) img->color.a = 1 - t;
      })->SetRealTime().OnComplete([g] {
        if (g) g->SetActive(false);
      });
    }
    auto* gc = GameController::Instance;
    const int earned = gc ? gc->star : 0;
    // idStar counts from 0. With two stars earned, star 0 starts star 1 (1 < 2), and star 1 fails
    // the test (2 < 2) and triggers the coin display instead.
    if (idStar + 1 < earned && next) {
      if (auto* n = next->GetComponent<StarImgWinGame>()) n->Appear();
    } else if (auto* panel = WinGamePanel::Instance) {
      panel->DisplayCoin(panel->earnedCoin);
    }
  } catch (const std::exception&) {
    // A star that cannot finish its sparkle leaves the others as they are.
  }
}

void StarImgWinGame::Sound() {
  if (auto* s = SoundManager::Instance) s->StarAppear();
}

void StarImgWinGame::HideFadedStar() {
  if (fadedStar) fadedStar->SetEnabled(false);
}

// The names must match the events in the star's animation clip; an unknown name is ignored.
void StarImgWinGame::OnAnimationEvent(const std::string& function) {
  if (function == "Sound") Sound();
  else if (function == "Active") Active();
  else if (function == "HideFadedStar") HideFadedStar();
}

// ---- rockets ----

const eng::ComponentType& FireWorkEndGameController::Type() {
  static eng::ComponentType& t = eng::Describe<FireWorkEndGameController>("FireWorkEndGameController")
                                     .Field("par", &FireWorkEndGameController::par)
                                     .Field("trail", &FireWorkEndGameController::trail)
                                     .Field("isSound", &FireWorkEndGameController::isSound)
                                     .type();
  return t;
}

// The flight phase shows the trail and hides the burst; Active swaps them when the rocket
// explodes.
void FireWorkEndGameController::FlySound() {
  if (auto* s = SoundManager::Instance) s->FireWorkFly();
  ShowObj(trail, true);
  ShowObj(par, false);
}

void FireWorkEndGameController::Active() {
  ShowObj(trail, false);
  if (par) {
    par->SetActive(true);
    eng::Handle<GameObject> p = par;
    eng::Transform* tr = &par->transform();
    // The burst grows from 0.3 to 1.4 and fades slowly at first, as alpha is 1 - t * t. The handle
    // guards the raw transform pointer in case the rocket is destroyed during the tween.
    eng::Tweens::Float(par.get(), 0, 1, 0.7f, [p, tr](float t) {
      if (!p) return;
      const float s = 0.3f + 1.1f * t;
      tr->SetLocalScale({s, s, 1});
      if (auto* img = p->GetComponent<eng::Image>()) img->color.a = 1 - t * t;
    })->SetRealTime().SetEase(eng::Ease::OutCubic);
  }
  if (isSound)
    if (auto* s = SoundManager::Instance) s->FireWorkActive();
}

void FireWorkEndGameController::Yay() {
  if (isSound)
    if (auto* s = SoundManager::Instance) s->EndChapter();
}

void FireWorkEndGameController::HideObject() { gameObject()->SetActive(false); }

// The rocket's clip drives the whole sequence through these names, so renaming one here without
// changing the clip would silently drop that phase.
void FireWorkEndGameController::OnAnimationEvent(const std::string& function) {
  if (function == "FlySound") FlySound();
  else if (function == "Active") Active();
  else if (function == "Yay") Yay();
  else if (function == "HideObject") HideObject();
}

}  // namespace game
