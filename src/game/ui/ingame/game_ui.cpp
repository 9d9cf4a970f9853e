/*
 * Keeps the heads-up display in step with the level in play. SetUp resets it for a level and works
 * out the number of rounds; UpdateRound then moves the marks and the bar, relying on the total
 * SetUp stored. Stars arrive through a static hook installed in Awake, which leads to CollectStar.
 * Bar and star animations run as coroutines while the HUD is visible, and the level name fades by
 * a tween. A skip goes from SkipLevelIngame through a rewarded ad to OnRewardedSkip, with the game
 * controller's isWaiting flag held meanwhile.
 */
#include "game/ui/ingame/game_ui.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/time/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/effects.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"
#include "game/level/map_views.hpp"

namespace game {

using eng::GameObject;

const eng::ComponentType& GameUI::Type() {
  // Built on the first call and reused afterwards. The field names are plain strings, so renaming
  // a member does not rename its field.
  static eng::ComponentType& t = eng::Describe<GameUI>("GameUI")
                                     .Field("levelText", &GameUI::levelText)
                                     .Field("roundObj", &GameUI::roundObj)
                                     .Field("levelMarks", &GameUI::levelMarks)
                                     .Field("levelMarkHolder", &GameUI::levelMarkHolder)
                                     .Field("progressBar", &GameUI::progressBar)
                                     .Field("currentChallengeRound", &GameUI::currentChallengeRound)
                                     .Field("currentTotalRound", &GameUI::currentTotalRound)
                                     .Field("lockSprite", &GameUI::lockSprite)
                                     .Field("unlockSprite", &GameUI::unlockSprite)
                                     .Field("normalSprite", &GameUI::normalSprite)
                                     .Field("red", &GameUI::red)
                                     .Field("starObj", &GameUI::starObj)
                                     .Field("stars", &GameUI::stars)
                                     .Field("starSprite", &GameUI::starSprite)
                                     .Field("noStarSprite", &GameUI::noStarSprite)
                                     .Field("buttons", &GameUI::buttons)
                                     .Field("replayBtn", &GameUI::replayBtn)
                                     .Field("timeObj", &GameUI::timeObj)
                                     .Field("startTimerObj", &GameUI::startTimerObj)
                                     .Field("specialLevelPopUp", &GameUI::specialLevelPopUp)
                                     .Field("bonusLevelPopUp", &GameUI::bonusLevelPopUp)
                                     .Field("buttonSet", &GameUI::buttonSet)
                                     .Field("levelNameObj", &GameUI::levelNameObj)
                                     .Field("levelNameText", &GameUI::levelNameText)
                                     .type();
  return t;
}

void GameUI::Awake() {
  Instance = this;
  // A star that reaches its slot lights it.
  StarEffect::onArrive = [](int n) {
    if (GameUI::Instance) GameUI::Instance->CollectStar(n);
  };
}
void GameUI::OnDestroy() {
  // If another HUD has already taken over Instance, its pointer and star hook must survive the end
  // of this one.
  if (Instance == this) {
    Instance = nullptr;
    StarEffect::onArrive = nullptr;
  }
}
void GameUI::Active() { gameObject()->SetActive(true); }
void GameUI::Deactive() { gameObject()->SetActive(false); }
// An inactive parent counts as hidden too. UpdateRound and CollectStar ask this before they start
// a coroutine.
bool GameUI::visible() const { return gameObject() && gameObject()->activeInHierarchy(); }

namespace {
void ShowObj(const eng::Handle<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

void GameUI::ShowLevelName(const std::string& name) {
  GameObject* obj = levelNameObj.get();
  if (!obj) return;
  // A fade still pending from the previous name would otherwise go on dimming this one and then
  // hide it.
  if (fadeName_) fadeName_->Kill();
  fadeName_.reset();
  auto* plate = obj->GetComponent<eng::Image>();
  // Read once, while still untouched: later the plate may be half faded, and that value would
  // become the new full alpha. A negative value means not read yet.
  if (plate && namePlateAlpha_ < 0) namePlateAlpha_ = plate->color.a;
  eng::Handle<eng::Image> plateRef(plate);
  eng::Handle<eng::Text> textRef = levelNameText;
  const float plateAlpha = namePlateAlpha_;
  // Scales the plate relative to its own alpha, so a plate at 0.5 goes from 0.5 to 0, while the
  // text goes from 1 to 0. The handles are tested on each call because the tween runs long after
  // this method returns.
  auto setAlpha = [plateRef, textRef, plateAlpha](float a) {
    if (plateRef) plateRef->color.a = plateAlpha * a;
    if (textRef) textRef->color.a = a;
  };
  // Undoes whatever a killed fade left behind, before the empty-name exit as well.
  setAlpha(1);
  obj->SetActive(!name.empty());
  if (name.empty()) return;
  if (levelNameText) levelNameText->SetText(name);
  eng::Handle<GameObject> held(obj);
  eng::TweenPtr fade = eng::Tweens::Float(obj, 1, 0, 0.4f, [setAlpha](float a) { setAlpha(a); });
  fade->SetDelay(kLevelNameSeconds).OnComplete([held, setAlpha] {
    if (held) held->SetActive(false);
    setAlpha(1);
  });
  fadeName_ = fade;
}

float GameUI::MarkSpacing(int w) {
  if (w <= 0) return 0;
  // A level with w start points has w + 1 marks, hence w gaps. For w = 2 the result is (376.2 -
  // 34) / 2 = 171.1, the same as kSpecialMarkSpacing for its three marks; for w = 3 it is (376.2 -
  // 68) / 3, about 102.7.
  return (kMarkSpan - (kMarkCell * w - kMarkCell)) / static_cast<float>(w);
}

void GameUI::SetMark(int i, const std::string& sprite) {
  // Out-of-range indexes are ignored, so callers may loop up to the round total even when the
  // scene has fewer marks.
  if (i < 0 || i >= static_cast<int>(levelMarks.size()) || !levelMarks[static_cast<size_t>(i)]) return;
  if (auto* img = levelMarks[static_cast<size_t>(i)]->GetComponent<eng::Image>()) img->sprite = sprite;
}

void GameUI::SetUp(LevelDataPtr data) {
  if (!data) return;
  if (auto* c = Controller::Instance) c->current = screen::game;
  levelData = data;
  previousData = data;
  const GameMode mode = data->mode;
  if (levelText) {
    if (mode == GameMode::Special) levelText->SetText("STAR MODE " + std::to_string(data->level));
    else if (mode == GameMode::Coin) levelText->SetText("FINISH LEVEL");
    // "LEVEL n" here would read as the campaign's level n
    else if (mode == GameMode::Challenge) levelText->SetText("CHALLENGE " + std::to_string(data->level));
    else levelText->SetText("LEVEL " + std::to_string(data->level));
  }
  {
    auto* gc = GameController::Instance;
    const bool rounds = mode == GameMode::Challenge || mode == GameMode::Special;  // their marks sit there
    ShowLevelName(gc && gc->levelMap && !rounds ? gc->levelMap->levelSub : "");
  }
  // These lines also clear what the previous level left open, such as the bonus pop-up that
  // ActiveBonusPopUp shows.
  ShowObj(startTimerObj, false);
  ShowObj(roundObj, mode == GameMode::Challenge || mode == GameMode::Special);
  ShowObj(starObj, mode == GameMode::Special);
  ShowObj(timeObj, false);
  ShowObj(replayBtn, true);
  ShowObj(specialLevelPopUp, false);
  ShowObj(bonusLevelPopUp, false);
  // A look, not play: the cosmetic source keeps the play's own draws untouched.
  if (!buttons.empty()) {
    buttonSet = eng::Runtime::Get().cosmeticRandom.RangeInt(0, static_cast<int>(buttons.size()));
    for (size_t i = 0; i < buttons.size(); ++i) ShowObj(buttons[i], static_cast<int>(i) == buttonSet);
  }
  auto* gc = GameController::Instance;
  // Null when there is no map or the map has no rounds; the code below then falls back to zero
  // start points or round 0.
  auto* rounds = gc ? dynamic_cast<IRoundMap*>(gc->levelMap.get()) : nullptr;
  auto showMarks = [&](int count) {
    for (int i = 0; i < static_cast<int>(levelMarks.size()); ++i) {
      if (!levelMarks[static_cast<size_t>(i)]) continue;
      levelMarks[static_cast<size_t>(i)]->SetActive(i < count);
      if (i < count) eng::log::Info("ACTIVE ROUND: {} {}", i + 1, count);
      // Hidden marks are whitened too, since UpdateRound may have tinted them red and a later
      // level may show them again.
      if (auto* img = levelMarks[static_cast<size_t>(i)]->GetComponent<eng::Image>()) img->color = eng::Color(1, 1, 1, 1);
    }
  };
  auto setSpacing = [&](float s) {
    if (levelMarkHolder) {
      levelMarkHolder->spacing.x = s;
      levelMarkHolder->ApplyLayout();
    }
  };
  // Must come before UpdateRound, because DotEffect starts its animation from the current fill.
  if (progressBar) progressBar->fillAmount = 0;
  if (mode == GameMode::Challenge) {
    // The start itself counts as a round: three start points give four rounds, and none gives one.
    const int w = rounds ? std::max(0, rounds->StartPointCount()) : 0;
    currentTotalRound = w + 1;
    showMarks(currentTotalRound);
    if (levelMarks.size() > 3 && levelMarks[3]) {
      SetMark(3, normalSprite);
      if (auto* second = levelMarks[3]->GetChild(1)) second->SetActive(false);
    }
    setSpacing(MarkSpacing(w));
    currentChallengeRound = 0;
    UpdateRound(0);
  } else if (mode == GameMode::Special) {
    if (auto* s = SoundManager::Instance) s->PlaySFX(s->bonusLevel, 1);
    currentTotalRound = 3;
    showMarks(3);
    setSpacing(kSpecialMarkSpacing);
    // Clamped to the three marks, so that a round beyond the last still points at an existing one.
    const int round = rounds ? std::clamp(rounds->Round(), 0, 2) : 0;
    currentChallengeRound = round;
    // Rounds already behind a resumed level read as reached.
    for (int i = 0; i < round; ++i) SetMark(i, unlockSprite);
    // Places the bar at the round before the resumed one, and UpdateRound moves it the last step.
    // For round 2 it starts at 0.5 and runs to 1.
    if (progressBar && round > 0) progressBar->fillAmount = static_cast<float>(round - 1) / 2.0f;
    UpdateRound(round);
    ResetStar();
  }
}

void GameUI::UpdateRound(int r) {
  currentChallengeRound = r;
  eng::log::Info("UPDATE ROUND {}", r);
  // A visible HUD animates the step; a hidden one gets its tint and fill written at once.
  if (visible()) {
    // One round only: the bar has nowhere to go.
    const float target = currentTotalRound > 1 ? static_cast<float>(r) / static_cast<float>(currentTotalRound - 1) : 0;
    // The target is measured in gaps between marks: with four rounds, r = 1 gives 1/3 and r = 3
    // gives a full bar.
    StartCoroutine(DotEffect(r, std::clamp(target, 0.0f, 1.0f)));
  } else {
    for (int i = 0; i <= r && i < static_cast<int>(levelMarks.size()); ++i)
      if (levelMarks[static_cast<size_t>(i)])
        if (auto* img = levelMarks[static_cast<size_t>(i)]->GetComponent<eng::Image>()) img->color = red;
    if (progressBar && currentTotalRound > 0)
      progressBar->fillAmount = static_cast<float>(r) / static_cast<float>(currentTotalRound);
  }
  // Rounds still ahead show as locked: with r = 1 of 4, marks 2 and 3.
  for (int i = r + 1; i < currentTotalRound; ++i) SetMark(i, lockSprite);
}

eng::Routine GameUI::DotEffect(int r, float target) {
  // The mark stays locked while the bar travels and changes only when the bar arrives.
  SetMark(r, lockSprite);
  const float start = progressBar ? progressBar->fillAmount : 0;
  float t = 0;
  while (t < 1) {
    if (progressBar) progressBar->fillAmount = start + t * (target - start);
    co_await eng::Wait::NextFrame();
    // Unscaled time keeps the step at about a third of a second whatever the game's time scale.
    t += 3 * eng::Time::unscaledDeltaTime();
  }
  // The loop ends before drawing t = 1, so the exact end value is set here.
  if (progressBar) progressBar->fillAmount = target;
  SetMark(r, unlockSprite);
}

void GameUI::CollectStar(int round) {
  eng::log::Info("ROUND: ROUND : {}", round);
  // The star lights even when the HUD is hidden; only the pulse depends on visibility.
  AddStar(round);
  if (visible() && round >= 0 && round < static_cast<int>(stars.size())) StartCoroutine(StarPulse(round));
}

void GameUI::AddStar(int total) {
  // Despite its name, total is a slot index from 0: passing 2 lights the third star alone, not two
  // stars.
  if (total >= 0 && total < static_cast<int>(stars.size()) && stars[static_cast<size_t>(total)])
    stars[static_cast<size_t>(total)]->sprite = starSprite;
}

void GameUI::ResetStar() {
  for (auto& s : stars)
    if (s) s->sprite = noStarSprite;
}

GameObject* GameUI::GetMarkSpecial(int index) const {
  // Returns the star's object, not the round mark's, and null for a slot that does not exist.
  if (index < 0 || index >= static_cast<int>(stars.size()) || !stars[static_cast<size_t>(index)]) return nullptr;
  return stars[static_cast<size_t>(index)]->gameObject();
}

eng::Routine GameUI::StarPulse(int slot) {
  eng::Transform& tr = stars[static_cast<size_t>(slot)]->gameObject()->transform();
  float a = 0;
  while (a <= 3.14159265f) {
    // Steps by frame, not by time: half a sine wave in eighths, growing to 1.2 at the middle.
    a += 3.14159265f / 8;
    const float s = 1 + std::sin(a) / 5;
    tr.SetLocalScale({s, s, 1});
    co_await eng::Wait::NextFrame();
  }
  // The last step can land past the half wave, where the scale is no longer 1.
  tr.SetLocalScale({1, 1, 1});
}

void GameUI::ActiveBonusPopUp() {
  auto* s = SoundManager::Instance;
  if (s) s->PlaySFX(s->bonusLevel, 1);
  ShowObj(bonusLevelPopUp, true);
  if (auto* fx = EffectManager::Instance) fx->FireWork();
  if (s) {
    s->PlaySFX(s->fireworkSFX, 0.8f);
    s->PlaySFX(s->clap, 1);
  }
}

void GameUI::SkipLevelIngame() {
  auto* gc = GameController::Instance;
  if (!gc || gc->isWaiting) return;
  // Taken before the ad is requested, so a second press returns early. A failed ad releases it in
  // the callback; after a paid one OnRewardedSkip does.
  gc->isWaiting = true;
  if (auto* s = SoundManager::Instance) s->StopSFX();
  if (Controller::Instance && Controller::Instance->isTest) {
    OnRewardedSkip();
    return;
  }
  // The result may come after the HUD or the level controller has gone, so the callback looks both
  // up again instead of capturing them.
  MasterControl::ShowRewardedAd([](bool success, bool) {
    if (success) {
      if (GameUI::Instance) GameUI::Instance->OnRewardedSkip();
    } else if (auto* g = GameController::Instance) {
      g->isWaiting = false;
    }
  });
}

void GameUI::OnRewardedSkip() {
  auto* gc = GameController::Instance;
  if (!gc || !gc->selectedLevelData) return;
  if (gc->outcome == "won") {
    // The win is stored already: a skip now only cuts its celebration short.
    gc->StopCorou();
    gc->isWaiting = false;
    if (auto* c = Controller::Instance) c->NextLevel();
    return;
  }
  const GameMode mode = gc->selectedLevelData->mode;
  const int n = gc->currentLevel;
  if (mode == GameMode::Special) {
    // Only the round is skipped: the level goes on and nothing is stored here.
    if (auto* rounds = dynamic_cast<IRoundMap*>(gc->levelMap.get())) rounds->NextRound();
    gc->isWaiting = false;
    return;
  }
  gc->LeftInPlay("skipped");
  auto& prefs = PrefInfo1::Get();
  // Only a level never cleared counts as newly finished: a second skip has no stars either.
  const bool firstClear = prefs.GetStateLevel(n, mode) == 0 && prefs.GetStar(n, mode) == 0;
  // Opened after firstClear is read, since saving the state first would make the level look
  // already cleared.
  eng::KeyValueStore::Transaction skip(Prefs());
  prefs.SaveStateLevel(n, mode, 1);
  if (mode == GameMode::Normal) {
    auto& kv = Prefs();
    // Each skipped normal level adds a tenth. From 0.8 it goes to 0.9; from 0.9 it reaches about 1
    // and wraps to 0. The 0.95 limit absorbs the rounding of repeated 0.1 steps.
    float p = kv.GetFloat("PinProgress", 0) + 0.1f;
    // A skip never hands out the free pin.
    if (p >= 0.95f) p = 0;
    kv.SetFloat("PinProgress", p);
  }
  if (firstClear) prefs.IncreaseLevelFinished(mode);
  prefs.SetTotalSkipLevel(1);
  prefs.SetCurrentLevel(n, mode);
  skip.Commit();
  if (auto* s = SoundManager::Instance) s->PauseGameTheme();
  gc->StopCorou();
  gc->isWaiting = false;
  AnalyticsManager::LogEvent("skip_level_" + Controller::convertLv(n) + "_" + ModeName(mode));
  auto* c = Controller::Instance;
  // The skip is already committed, so without a controller only the move to the next level is
  // dropped.
  if (!c) return;
  auto next = [] { if (auto* ctl = Controller::Instance) ctl->NextLevel(); };
  // When Check returns true, moving on is left to the callback it was given; calling next here as
  // well could advance twice.
  if (mode == GameMode::Normal && c->watchAdPanel && c->watchAdPanel->Check(false, true, next)) return;
  next();
}

}  // namespace game
