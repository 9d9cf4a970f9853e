/*
 * Fills the progress bars for levels, pins and stars, and counts the totals they are measured
 * against. Awake of each bar computes its total, then OnEnable reads the current value and starts
 * the Fill routine, which writes caption and fill through Display. Pin and star totals come from
 * walking the level maps under a holder and counting components in each map's "Static" group. The
 * values come from stored progress, so a bar picks up new progress when it is next enabled.
 * PinProgress also writes to the store, once per mode, to create a count for players who have
 * none.
 */
#include "game/ui/ingame/progress_bars.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/flow/controller.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/pin.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::GameObject;

namespace {
// The "Static" group of a map's template; the map's file is read the first time.
GameObject* StaticGroup(GameObject* mapObj) {
  try {
    // Has to come before GetChild(0), since the template is looked up in the resolved map. Failure
    // is expected here and makes the map count as empty instead of stopping the whole sum.
    ResolveMap(mapObj);
  } catch (const std::exception& e) {
    return nullptr;  // a level without a file has nothing to count
  }
  GameObject* tmpl = mapObj->GetChild(0);
  return tmpl ? tmpl->Find("Static") : nullptr;
}
// Adds up of(group) over the first `count` maps in child order. A negative count takes them all,
// and a count beyond the children is cut: 50 asked of 30 maps gives 30. An empty holder gives 0,
// and maps without a "Static" group add nothing.
template <typename F>
int SumOverMaps(const eng::Handle<GameObject>& holder, int count, F&& of) {
  if (!holder) return 0;
  int sum = 0;
  const int n = count < 0 ? holder->childCount() : std::min(count, holder->childCount());
  for (int i = 0; i < n; ++i)
    if (GameObject* stat = StaticGroup(holder->GetChild(i))) sum += of(stat);
  return sum;
}
}  // namespace

// Accepts fractions because Fill passes values in between: 12.6 of 40 reads "13/40" with the fill
// at 0.315. A total of 0 gives an empty bar and avoids the division.
void ProgressBarBase::Display(float value) {
  const int total = Total();
  if (progressText)
    progressText->SetText(std::to_string(static_cast<int>(std::lround(value))) + "/" + std::to_string(total));
  if (progressBar) progressBar->fillAmount = total > 0 ? std::clamp(value / static_cast<float>(total), 0.0f, 1.0f) : 0;
}

void ProgressBarBase::OnEnable() {
  const int total = Total(), v = Value();
  const float f = total > 0 ? static_cast<float>(v) / static_cast<float>(total) : 0;
  BeforeFill(v, f);
  // A low value is approached from above, a higher one from zero. With a total of 30 the integer
  // third is 10, so 4 falls from 30 to 4, while 10 or 12 climbs from 0.
  filling_ = StartCoroutine(Fill(v, v < total / 3));
}

eng::Routine ProgressBarBase::Fill(int v, bool down) {
  const int total = Total();
  // Despite its name, `first` is false until one fill has finished, so the first showing skips the
  // animation. With useEffect off, no showing animates.
  if (useEffect && first) {
    Display(static_cast<float>(down ? total : v));
    co_await eng::Wait::Seconds(0.15f);
    float value = down ? static_cast<float>(total) : 0;
    while (static_cast<int>(value) != v) {
      Display(value);
      // Closes 5 % of the remaining gap per frame, so the bar slows down as it nears v: from 30
      // towards 4 it goes 28.7, 27.465 and so on. The gap alone would never quite close, which is
      // why the snap below is needed for the loop to end.
      value += (static_cast<float>(v) - value) * 0.05f;
      // Coming down, the integer part would stop one short of v; the last step lands on it.
      if (std::fabs(static_cast<float>(v) - value) < 0.5f) value = static_cast<float>(v);
      co_await eng::Wait::NextFrame();
    }
  }
  first = true;
  Display(static_cast<float>(v));
}

// ---- levels ----

const eng::ComponentType& LevelProgress::Type() {
  static eng::ComponentType& t = eng::Describe<LevelProgress>("LevelProgress")
                                     .Field("progressBar", &LevelProgress::progressBar)
                                     .Field("progressText", &LevelProgress::progressText)
                                     .Field("mode", &LevelProgress::mode)
                                     .Field("first", &LevelProgress::first)
                                     .Field("useEffect", &LevelProgress::useEffect)
                                     .Field("totalLevel", &LevelProgress::totalLevel)
                                     .type();
  return t;
}
int LevelProgress::TotalOf(GameMode m) { return Controller::GetTotalLevel(m); }
// Changes the mode and its total without redrawing; the new figures appear the next time the bar
// is filled.
void LevelProgress::ChangeMode(GameMode m) {
  mode = m;
  totalLevel = TotalOf(m);
}
// Capped at the total, so the caption cannot read more levels than the mode has.
int LevelProgress::Value() const { return std::min(PrefInfo1::Get().GetLevelFinished(mode), totalLevel); }

// ---- pins ----

const eng::ComponentType& PinProgress::Type() {
  static eng::ComponentType& t = eng::Describe<PinProgress>("PinProgress")
                                     .Field("progressBar", &PinProgress::progressBar)
                                     .Field("progressText", &PinProgress::progressText)
                                     .Field("mode", &PinProgress::mode)
                                     .Field("first", &PinProgress::first)
                                     .Field("useEffect", &PinProgress::useEffect)
                                     .Field("totalPin", &PinProgress::totalPin)
                                     .Field("holder", &PinProgress::holder)
                                     .type();
  return t;
}
int PinProgress::PinsOfMaps(int count) const {
  return SumOverMaps(holder, count,
                     [](GameObject* stat) { return static_cast<int>(stat->GetComponentsInChildren<Pin>(true).size()); });
}
// The count is added to the value totalPin already holds. The map walk must cover all maps here,
// whereas the one-time count below covers only finished ones.
void PinProgress::Awake() {
  totalPin += PinsOfMaps(-1);
  auto& kv = Prefs();
  const std::string suffix = PrefInfo1::ModeSuffix(mode);
  // Players who finished levels before the count existed get their pins counted once.
  if (kv.GetInt("FirstTimeCheckKnockPin" + suffix, 0) != 0) return;
  // Relies on the maps lying under the holder in level order: with 12 finished levels of 40, the
  // pins of the first 12 maps are counted.
  const int d = std::min(PrefInfo1::Get().GetLevelFinished(mode), Controller::GetTotalLevel(mode));
  const int e = PinsOfMaps(d);
  eng::log::Info("NEW -> {}", e);
  // The key must match the one Value reads, including the mode suffix, or the bar would not see
  // this count.
  kv.SetInt("KnockedPin" + suffix, e);
  kv.SetInt("FirstTimeCheckKnockPin" + suffix, 1);
}
int PinProgress::Value() const { return PrefInfo::GetCount(std::string("KnockedPin") + PrefInfo1::ModeSuffix(mode)); }

// ---- stars ----

const eng::ComponentType& StarProgress::Type() {
  static eng::ComponentType& t = eng::Describe<StarProgress>("StarProgress")
                                     .Field("progressBar", &StarProgress::progressBar)
                                     .Field("progressText", &StarProgress::progressText)
                                     .Field("mode", &StarProgress::mode)
                                     .Field("first", &StarProgress::first)
                                     .Field("useEffect", &StarProgress::useEffect)
                                     .Field("totalStar", &StarProgress::totalStar)
                                     .Field("holder", &StarProgress::holder)
                                     .type();
  return t;
}
void StarProgress::Awake() {
  totalStar += SumOverMaps(holder, -1, [](GameObject* stat) { return CountNamedComponents(stat, "Star"); });
}
// One key without a mode suffix, unlike the pins; the constructor sets this bar to the special
// mode.
int StarProgress::Value() const { return PrefInfo::GetCount("KnockedStar"); }
// Puts the bar and caption at the current value before the Fill routine starts, whatever that
// routine then animates.
void StarProgress::BeforeFill(int v, float f) {
  if (progressBar) {
    progressBar->fillAmount = 0;
    progressBar->fillAmount = f;
  }
  if (progressText) progressText->SetText(std::to_string(v) + "/" + std::to_string(totalStar));
}

}  // namespace game
