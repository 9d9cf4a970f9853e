#include "game/ui/ingame/hint_demo.hpp"

#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/assets.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/sim/checker.hpp"

namespace game {

namespace {
constexpr int kMaxHintPrice = 100000;

std::string UseKey(const LevelData& d) {
  return "HintUse_" + std::to_string(d.level) + PrefInfo1::ModeSuffix(d.mode);
}

SpecialLevelMap* SpecialInPlay(GameController& gc) { return dynamic_cast<SpecialLevelMap*>(gc.levelMap.get()); }

void TraceHint(const LevelData& d, const std::string& what, int price, const std::string& paid) {
  eng::Trace::Event("hint", [&] {
    return eng::Json{{"mode", ModeName(d.mode)}, {"level", d.level}, {"state", what}, {"price", price}, {"paid", paid}};
  });
}
}  // namespace

int HintPrice() { return PrefInfo::GetRanged("HintPrice", kDefaultHintPrice, 0, kMaxHintPrice); }

int HintUses(const LevelData& d) { return PrefInfo::GetRanged(UseKey(d), 0, 0, PrefInfo::kMaxCount); }

std::string WinScriptPath(GameMode mode, int level) {
  char name[16];
  std::snprintf(name, sizeof name, "%03d", level);
  return AssetPath("levels/" + ModeFolder(mode) + "/" + name + ".win.txt");
}

const eng::ComponentType& HintDemo::Type() {
  static eng::ComponentType& t = eng::Describe<HintDemo>("HintDemo")
                                     .Field("hand", &HintDemo::hand)
                                     .Field("button", &HintDemo::button)
                                     .Field("state", &HintDemo::state)
                                     .Field("lastPrice", &HintDemo::lastPrice)
                                     .Field("lastPaid", &HintDemo::lastPaid)
                                     .type();
  return t;
}

bool HintDemo::Request() {
  auto* gc = GameController::Instance;
  if (playing() || state == "asking" || state == "paid" || !gc || gc->setUpFailed || gc->selectedLevelData->level <= 0) return false;
  const LevelData d = *gc->selectedLevelData;
  // The one place a hint is paid for.
  const int price = HintUses(d) == 0 ? 0 : HintPrice();
  if (PrefInfo::GetCoin() < price) {
    // An advertisement pays only when one is there to watch; else the notice offers coins
    // (with no network a request could wait for ever).
    if (MasterControl::RewardedReady()) return AskForAd(d, price);
    state = "refused";
    TraceHint(d, state, price, "coins");
    if (onRefused) onRefused(price);
    return false;
  }
  if (!Demonstrate()) return false;
  if (price > 0) PrefInfo::SetCoin(PrefInfo::GetCoin() - price);
  Counted(d, price, price > 0 ? "coins" : "free");
  return true;
}

void HintDemo::Counted(const LevelData& d, int price, const char* paid) {
  Prefs().SetInt(UseKey(d), HintUses(d) + 1);
  lastPrice = price;
  lastPaid = paid;
  TraceHint(d, state, price, paid);
}

bool HintDemo::AskForAd(const LevelData& d, int price) {
  state = "asking";
  TraceHint(d, state, 0, "ad");
  eng::Handle<HintDemo> self(this);
  MasterControl::ShowRewardedAd([self, d, price](bool success, bool) {
    HintDemo* demo = self.get();
    if (!demo || demo->state != "asking") return;
    auto* gc = GameController::Instance;
    // The reward is for the level it was asked on; a level left meanwhile gets nothing.
    const bool same = gc && !gc->setUpFailed && gc->selectedLevelData->level == d.level &&
                      gc->selectedLevelData->mode == d.mode && gc->outcome == "playing";
    if (!success || !same) {
      demo->state = "refused";
      TraceHint(d, demo->state, 0, "ad");
      if (same && demo->onRefused) demo->onRefused(price);
      return;
    }
    // Paid; it plays once the advertisement is closed (Update), or the hand's presses would
    // land on it and the player could not close it.
    demo->state = "paid";
    demo->paidFor_ = d;
  });
  return true;
}

void HintDemo::StartPaid() {
  auto* gc = GameController::Instance;
  const LevelData d = paidFor_;
  const bool same = gc && gc->selectedLevelData->Equals(d);
  if (same && Demonstrate()) {
    Counted(d, 0, "ad");
    return;
  }
  state = "refused";
  TraceHint(d, state, 0, "ad");
}

bool HintDemo::Demonstrate() {
  auto* gc = GameController::Instance;
  auto* c = Controller::Instance;
  if (!gc || !c) return false;
  const LevelData d = *gc->selectedLevelData;
  eng::InputScript stored;
  if (auto e = stored.LoadFile(WinScriptPath(d.mode, d.level)); !e.empty()) {
    eng::log::Error("no hint for {} level {}: {}", ModeName(d.mode), d.level, e);
    state = "missing";
    return false;
  }
  // A script plays a level from its first round.
  SpecialLevelMap* special = SpecialInPlay(*gc);
  round_ = special ? special->round : 0;
  if (special) special->round = 0;
  c->Retry(false);
  gc->demonstration = true;
  // Frames count from the restart, as when a stored script is played from a level's start.
  const uint64_t base = eng::Time::playFrame();
  script_ = stored.ShiftedBy(base);
  lastFrame_ = script_.lastFrame();
  eng::Input& in = eng::Input::Get();
  previousHook_ = in.beforeFrame;
  script_.Attach(in);
  auto feed = in.beforeFrame;
  // The hook it replaces (a headless run's own script) waits: it may be stale by the time a
  // chained call would reach it, and the demonstration plays alone anyway.
  in.beforeFrame = [feed, &in](uint64_t frame) {
    in.DropQueuedPointer();
    feed(frame);
  };
  hooked_ = true;
  watched_ = -1;
  state = "playing";
  if (button) button->SetActive(false);
  return true;
}

void HintDemo::Update() {
  if (state == "paid" && !MasterControl::AdOnScreen()) StartPaid();
  if (!playing()) return;
  auto* gc = GameController::Instance;
  // A retry, a new level or leaving it ends the demonstration where it stands.
  if (!gc || !gc->demonstration) {
    Finish("stopped", false);
    return;
  }
  if (hand) {
    hand->SetActive(eng::Input::GetMouseButton());
    if (auto* rt = hand->GetComponent<eng::RectTransform>()) rt->anchoredPosition = eng::Input::mousePosition();
  }
  if (gc->outcome == "won" || gc->outcome == "lost") {
    watched_ = watched_ < 0 ? 0 : watched_ + eng::Time::deltaTime();
    if (watched_ >= kWatchSeconds) Finish(gc->outcome, true);
    return;
  }
  if (eng::Time::playFrame() > lastFrame_ + kPatienceFrames) Finish("none", true);
}

void HintDemo::Finish(const std::string& how, bool restart) {
  Unhook();
  state = how;
  if (hand) hand->SetActive(false);
  if (button) button->SetActive(true);
  auto* gc = GameController::Instance;
  if (how != "won" && how != "stopped")
    eng::log::Error("the hint for level {} did not win ({})", gc ? gc->currentLevel : 0, how);
  if (gc) TraceHint(*gc->selectedLevelData, how, lastPrice, lastPaid);
  if (restart && gc) Restart(round_);
}

void HintDemo::Restart(int round) {
  auto* gc = GameController::Instance;
  auto* c = Controller::Instance;
  if (!gc || !c) return;
  gc->demonstration = false;
  if (SpecialLevelMap* special = SpecialInPlay(*gc)) special->round = round;
  c->Retry(false);
}

void HintDemo::Unhook() {
  if (!hooked_) return;
  hooked_ = false;
  eng::Input& in = eng::Input::Get();
  in.beforeFrame = previousHook_;
  previousHook_ = nullptr;
  // A press the demonstration left held must not become the player's.
  in.QueuePointer(eng::Input::PointerAction::Up, eng::Input::mousePosition());
}

void HintDemo::OnDisable() {
  if (!playing()) return;
  if (auto* gc = GameController::Instance) gc->demonstration = false;
  Finish("stopped", false);
}

void HintDemo::OnDestroy() { Unhook(); }

}  // namespace game
