#include "game/level/mode_maps.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/render/renderers.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/world_pointer.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/level/settle.hpp"
#include "game/level/data_loader.hpp"
#include "game/level/game_controller.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/gadgets.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/slice_controller.hpp"
#include "game/scenes/scenery.hpp"

namespace game {

using eng::GameObject;
using eng::Vec3;

namespace {

// The camera rig the level moves: the main camera's parent.
eng::Transform* Rig() {
  auto* gc = GameController::Instance;
  return gc && gc->camTransform ? &gc->camTransform->transform() : nullptr;
}

IRoundDisplay* Display() { return GameController::Instance ? GameController::Instance->RoundDisplay() : nullptr; }

bool LevelEnded() { return GameController::Instance && GameController::Instance->isWon; }

LevelDataPtr CoinLevel(int n) {
  const Catalogue& cat = DataLoader::Instance ? DataLoader::Instance->loadedData : SharedCatalogue();
  const auto& coins = cat[static_cast<size_t>(GameMode::Coin)];
  return coins ? coins->Get(n) : SharedCatalogue()[static_cast<size_t>(GameMode::Coin)]->Get(n);
}

eng::Routine SwitchNextFrame(int level) {
  co_await eng::Wait::NextFrame();
  if (auto* gc = GameController::Instance) gc->PrePareCoinLevel(CoinLevel(level));
}

}  // namespace

const eng::ComponentType& TimeLevelMap::Type() {
  static eng::ComponentType& t = eng::Describe<TimeLevelMap>("TimeLevelMap", &LevelMap::Type()).type();
  return t;
}

const eng::ComponentType& LimitLevelMap::Type() {
  static eng::ComponentType& t = eng::Describe<LimitLevelMap>("LimitLevelMap", &LevelMap::Type()).type();
  return t;
}

const eng::ComponentType& CoinLevelMap::Type() {
  static eng::ComponentType& t = eng::Describe<CoinLevelMap>("CoinLevelMap", &LevelMap::Type())
                                     .Field("ball", &CoinLevelMap::ball)
                                     .Field("isGoingUp", &CoinLevelMap::isGoingUp)
                                     .Field("tempPosY", &CoinLevelMap::tempPosY)
                                     .type();
  return t;
}

void CoinLevelMap::Init() {
  if (isInit) return;
  InitTemplate(true);
  GameObject* stat = tempMap->Find("Static");
  for (int i = 0; i < stat->childCount(); ++i)
    if (stat->GetChild(i)->transform().localPosition().y < kDownBelow) {
      isGoingUp = false;
      break;
    }
  auto templatePins = TemplatePins();
  RequirePins(templatePins.size());
  eng::log::Info("CHECK PIN !!! {}", templatePins.size());
  for (size_t i = 0; i < templatePins.size(); ++i) eng::log::Info("{} {}", i, templatePins[i]->gameObject()->name());
  requirePin = static_cast<int>(templatePins.size());
  // The highest pin is number 1: the one the ball meets first on the way up.
  NumberPins(std::move(templatePins), -5, 1000);
  isInit = true;
}

void CoinLevelMap::SetUp(LevelDataPtr data, IOnLevelFinished* l) {
  eng::log::Info("SET UP PPPPPPPPPPPPPP {}", gameObject()->name());
  LevelMap::SetUp(std::move(data), l);
  coin = 0;
  canMoveCam = false;
  active = false;
  lockPosY = 0;
  StartCoroutine(ArmCutting());
  FindBall();
  StartCoroutine(CameraEntrance());
}

void CoinLevelMap::FindBall() {
  ball.reset();
  GameObject* live = content.get();
  if (!live) return;
  BowlingBall* b = nullptr;
  if (GameObject* group = live->GetChild(1)) {
    if (GameObject* holder = group->Find("Ball")) b = holder->GetComponentInChildren<BowlingBall>(true);
    if (!b) b = group->GetComponentInChildren<BowlingBall>(true);
  }
  // Levels may keep their ball with the ropes in the dynamic group.
  if (!b) b = live->GetComponentInChildren<BowlingBall>(true);
  if (b) ball = b->GetComponent<eng::Rigidbody2D>();
}

eng::Routine CoinLevelMap::ArmCutting() {
  co_await eng::Wait::NextFrame();
  if (auto* s = SliceController::Instance) {
    s->Active();
    eng::Handle<CoinLevelMap> self(this);
    s->RegisterSliceEvent(std::function<void()>([self] {
      if (self) self->OnSlice();
    }));
  }
}

eng::Routine CoinLevelMap::CameraEntrance() {
  eng::Transform* rig = Rig();
  if (!rig) co_return;
  rig->SetLocalPosition({kEntranceX, 0, 0});
  while (true) {
    Vec3 p = rig->localPosition();
    if (p.x >= -0.02f) break;
    rig->SetLocalPosition({p.x + (0 - p.x) * 0.15f, p.y, p.z});
    co_await eng::Wait::NextFrame();
  }
  Vec3 p = rig->localPosition();
  rig->SetLocalPosition({0, p.y, p.z});
}

void CoinLevelMap::OnSlice() {
  eng::log::Info("ON SLICE2");
  Invoke([this] { active = true; }, 0.15f);
}

void CoinLevelMap::FixedUpdate() {
  eng::Transform* rig = Rig();
  if (!active || !ball || !rig) return;
  const float s = isGoingUp ? 1.0f : -1.0f;
  const float y = ball->position().y + kLead * s;
  if (s * (y - lockPosY) > kStep) {
    lockPosY += kStep * s;
    canMoveCam = true;
  } else if (!canMoveCam) {
    return;
  }
  Vec3 p = rig->localPosition();
  const float dy = std::clamp(lockPosY - p.y, -kMaxMove, kMaxMove);
  rig->SetLocalPosition({p.x, p.y + dy, p.z});
  if (s * (p.y + dy) >= s * lockPosY - 0.02f) canMoveCam = false;
}

void CoinLevelMap::CheckBallFalling(BowlingBall* b) {
  // Without a ball of its own the level counts every ball as the base map does.
  if (!ball) {
    LevelMap::CheckBallFalling(b);
    return;
  }
  if (!b || b->GetComponent<eng::Rigidbody2D>() != ball.get()) return;
  currentDeadBall += 1;
  // Its own ball is the level's only hope, however many balls the level holds.
  if (GameController::Instance) GameController::Instance->GameOver();
}

void CoinLevelMap::AddCoin() {
  if (auto* s = SoundManager::Instance) s->PlaySFX(s->coin, 0.6f);
  coin += 1;
}

const eng::ComponentType& HardChallengeLevelMap::Type() {
  static eng::ComponentType& t = eng::Describe<HardChallengeLevelMap>("HardChallengeLevelMap", &LevelMap::Type())
                                     .Field("targetPins", &HardChallengeLevelMap::targetPins, 1, 10000)
                                     .type();
  return t;
}

void HardChallengeLevelMap::Init() {
  if (isInit) return;
  InitTemplate(true);
  GameObject* markers = tempMap->Find("StartPoints");
  if (!markers) throw FileError("StartPoints", "the template has no \"StartPoints\" group");
  const int rounds = markers->childCount();
  if (rounds < kMinStartPoints || rounds > kMaxStartPoints)
    throw FileError("StartPoints", "has " + std::to_string(rounds) + " markers; a level has " +
                                       std::to_string(kMinStartPoints) + " to " + std::to_string(kMaxStartPoints) + " rounds");
  if (static_cast<int>(targetPins.size()) < rounds)
    throw FileError("targetPins", "lists " + std::to_string(targetPins.size()) + " rounds of " + std::to_string(rounds));
  auto templatePins = TemplatePins();
  const int sum = std::accumulate(targetPins.begin(), targetPins.end(), 0);
  if (sum > static_cast<int>(templatePins.size()))
    throw FileError("targetPins", "asks for " + std::to_string(sum) + " pins; the level has " +
                                      std::to_string(templatePins.size()));
  startPoints.clear();
  markerHeights_.clear();
  for (int i = 0; i < rounds; ++i) markerHeights_.push_back(markers->GetChild(i)->transform().position().y);
  for (int i = 1; i < rounds; ++i) startPoints.emplace_back(markers->GetChild(i));
  requirePin = sum;
  for (BowlingBall* b : TemplateBalls()) b->RegisterHardChallenge();
  NumberPins(std::move(templatePins), -5, 10);
  isInit = true;
}

void HardChallengeLevelMap::SetUp(LevelDataPtr data, IOnLevelFinished* l) {
  eng::log::Info("NU: {}", l == nullptr);
  currentRound = 0;
  currentRoundPin = 0;
  StopCoroutine(move_);
  stuck_.Reset();
  LevelMap::SetUp(std::move(data), l);
  currentRound = 0;
  ballRounds_.clear();
  if (content)
    for (BowlingBall* b : content->GetComponentsInChildren<BowlingBall>(true))
      ballRounds_.emplace_back(b, RoundAtHeight(b->transform()->position().y));
}

int HardChallengeLevelMap::RoundAtHeight(float y) const {
  int best = 0;
  for (size_t i = 1; i < markerHeights_.size(); ++i)
    if (std::fabs(markerHeights_[i] - y) < std::fabs(markerHeights_[static_cast<size_t>(best)] - y)) best = static_cast<int>(i);
  return best;
}

void HardChallengeLevelMap::CheckBallFalling(BowlingBall* b) {
  LevelMap::CheckBallFalling(b);
  if (LevelEnded()) return;
  for (auto& [ball, r] : ballRounds_)
    if (ball && !ball->isDead && r <= currentRound) return;
  if (GameController::Instance) GameController::Instance->GameOver();
}

void HardChallengeLevelMap::Check() {
  currentRoundPin += 1;
  currentPin += 1;
  PlayPinKnockSFX();
  if (currentPin >= requirePin) {
    eng::log::Info("FINISH ED");
    totalEarnedStar = 3;
    Finish();
  }
}

void HardChallengeLevelMap::CheckBallArrive() {
  if (LevelEnded()) return;
  const int rounds = static_cast<int>(targetPins.size());
  if (currentRound >= rounds || currentRoundPin < targetPins[static_cast<size_t>(currentRound)]) return;
  eng::log::Info("ROUND PINS {} ROUND {} OF {}", currentRoundPin, currentRound, rounds);
  currentRoundPin = 0;
  currentRound += 1;
  if (StartPointCount() >= currentRound) MoveToRound(currentRound);
}

void HardChallengeLevelMap::MoveToRound(int r) {
  GameObject* marker = r >= 1 && r <= StartPointCount() ? startPoints[static_cast<size_t>(r - 1)].get() : nullptr;
  if (!marker) return;
  StopCoroutine(move_);
  move_ = StartCoroutine(CameraMove(marker->transform().position().y));
  if (auto* d = Display()) d->UpdateRound(r);
}

eng::Routine HardChallengeLevelMap::CameraMove(float targetY) {
  eng::Transform* rig = Rig();
  if (!rig) co_return;
  // 2 % of the way each frame: quick at first, easing in.
  while (rig->localPosition().y - targetY > 0.03f) {
    Vec3 p = rig->localPosition();
    rig->SetLocalPosition({p.x, targetY + (p.y - targetY) * 0.98f, p.z});
    co_await eng::Wait::NextFrame();
  }
  Vec3 p = rig->localPosition();
  rig->SetLocalPosition({p.x, targetY, p.z});
}

void HardChallengeLevelMap::Update() {
  if (LevelEnded()) return;
  if (stuck_.Lost(currentRound, eng::Time::time(), eng::Time::deltaTime(), [this](bool& moved) { return RoundStuckNow(moved); }))
    if (auto* gc = GameController::Instance) gc->GameOver();
  if (!devKeys) return;
  if (eng::Input::GetKeyDown(eng::Key::C)) {
    totalEarnedStar = 3;
    Finish();
  } else if (eng::Input::GetKeyDown(eng::Key::V) && currentRound < StartPointCount()) {
    currentRound += 1;
    currentRoundPin = 0;
    MoveToRound(currentRound);
  }
}

const eng::ComponentType& SpecialLevelMap::Type() {
  static eng::ComponentType& t = eng::Describe<SpecialLevelMap>("SpecialLevelMap", &LevelMap::Type())
                                     .Field("targetPins", &SpecialLevelMap::targetPins, 0, 10000)
                                     .type();
  return t;
}

void SpecialLevelMap::Init() {
  if (isInit) return;
  InitTemplate(true);
  GameObject* stat = tempMap->Find("Static");
  if (stat->childCount() != kRounds)
    throw FileError("Static", "holds " + std::to_string(stat->childCount()) + " round groups; a special level has " +
                                  std::to_string(kRounds));
  for (int i = 0; i < kRounds; ++i) {
    GameObject* group = stat->GetChild(i);
    const std::string where = "Static/" + group->name();
    group->transform().SetLocalPosition({kRoundGap * static_cast<float>(i), 0, 0});
    totalBalls[static_cast<size_t>(i)] = static_cast<int>(group->GetComponentsInChildren<BowlingBall>(true).size());
    if (totalBalls[static_cast<size_t>(i)] < 1) throw FileError(where, "a round needs at least one ball");
    const int stars = CountNamedComponents(group, "Star");
    if (stars != kStarsPerRound)
      throw FileError(where, "holds " + std::to_string(stars) + " stars; a round has " + std::to_string(kStarsPerRound));
  }
  requirePin = std::accumulate(targetPins.begin(), targetPins.end(), 0);
  round = 0;
  // Bonus pins are not counted down: they carry no number.
  for (Pin* p : TemplatePins())
    if (p->text) p->text->SetText("");
  for (BowlingBall* b : TemplateBalls()) {
    b->RegisterHardChallenge();
    b->RegisterSpecialLevel();
  }
  isInit = true;
}

void SpecialLevelMap::SetUp(LevelDataPtr data, IOnLevelFinished* l) {
  isRoundFinished = false;
  bonusTaken_ = false;
  starsTaken_ = 0;
  if (round > kRounds - 1) round = 0;
  currentRound = round;
  currentRoundPin = 0;
  currentStar = 0;
  roundBall = 0;
  stuck_.Reset();
  LevelMap::SetUp(std::move(data), l);
  GameObject* stat = content ? content->Find("Static") : nullptr;
  for (int i = 0; i < kRounds; ++i) {
    GameObject* group = stat ? stat->GetChild(i) : nullptr;
    roundObjs[static_cast<size_t>(i)] = group;
    if (group) group->SetActive(false);
  }
  eng::log::Info("ROUND:1 {}", round);
  ShowRound(currentRound);
  if (round != 0)
    if (eng::Transform* rig = Rig()) {
      rig->SetLocalPosition({kRoundGap * static_cast<float>(currentRound), 0, 0});
      // The round resumed starts with its walls, not with those of the first round.
      if (auto* walls = ColliderWithScreenSize::Instance) walls->StandAtRig();
    }
}

void SpecialLevelMap::PrepareRound(int r) { ShowRound(r); }

void SpecialLevelMap::ShowRound(int r) {
  if (r >= 0 && r < kRounds)
    if (GameObject* g = roundObjs[static_cast<size_t>(r)].get()) g->SetActive(true);
}

int SpecialLevelMap::RoundOf(const GameObject* go) const {
  for (; go; go = go->parent())
    for (int i = 0; i < kRounds; ++i)
      if (roundObjs[static_cast<size_t>(i)].get() == go) return i;
  return -1;
}

bool SpecialLevelMap::AddStar(const GameObject* star) {
  if (LevelEnded() || bonusTaken_ || RoundOf(star) != currentRound) return false;
  if (auto* s = SoundManager::Instance)
    if (currentStar < static_cast<int>(s->stars.size())) s->PlaySFX(s->stars[static_cast<size_t>(currentStar)], 1);
  currentStar += 1;
  starsTaken_ += 1;
  if (currentStar < kStarsPerRound) return true;
  currentStar = 0;
  isRoundFinished = true;
  const int finished = currentRound;
  currentRound += 1;
  round = currentRound;
  // From now on the next round's balls are the ones that count.
  roundBall = 0;
  if (currentRound > kRounds - 1) {
    round = 0;
    totalEarnedStar = 3;
    Finish();
    return true;
  }
  move_ = StartCoroutine(CameraMove(finished));
  if (auto* d = Display()) d->UpdateRound(currentRound);
  eng::log::Info("ROUND:2 {}", currentRound);
  ShowRound(currentRound);
  return true;
}

eng::Routine SpecialLevelMap::CameraMove(int fromRound) {
  co_await eng::Wait::Seconds(1.7f);
  if (auto* d = Display()) d->ResetStar();
  eng::Transform* rig = Rig();
  const float targetX = kRoundGap * static_cast<float>(currentRound);
  // 6 % of the way each frame.
  while (rig && targetX - rig->localPosition().x > 0.05f) {
    Vec3 p = rig->localPosition();
    rig->SetLocalPosition({targetX + (p.x - targetX) * 0.94f, p.y, p.z});
    co_await eng::Wait::NextFrame();
  }
  if (rig) {
    Vec3 p = rig->localPosition();
    rig->SetLocalPosition({targetX, p.y, p.z});
  }
  if (fromRound >= 0 && fromRound < kRounds)
    if (GameObject* g = roundObjs[static_cast<size_t>(fromRound)].get()) g->SetActive(false);
  isRoundFinished = false;
}

void SpecialLevelMap::NextRound() {
  if (LevelEnded() || bonusTaken_) return;
  StopCoroutine(move_);
  currentStar = 0;
  currentRound += 1;
  round = currentRound;
  if (currentRound > kRounds - 1) {
    round = 0;
    totalEarnedStar = 3;
    Finish();
    return;
  }
  if (auto* d = Display()) d->ResetStar();
  roundBall = 0;
  if (eng::Transform* rig = Rig()) rig->SetLocalPosition({kRoundGap * static_cast<float>(currentRound), 0, 0});
  // Hides the round just left (and one whose camera move was cut short).
  for (int r = 0; r < currentRound; ++r)
    if (GameObject* g = roundObjs[static_cast<size_t>(r)].get()) g->SetActive(false);
  isRoundFinished = false;
  if (auto* d = Display()) d->UpdateRound(currentRound);
  eng::log::Info("ROUND:3 {}", currentRound);
  ShowRound(currentRound);
}

void SpecialLevelMap::CheckBallFalling(BowlingBall* b) {
  if (bonusTaken_) return;
  // A ball of a round already finished (rolling on while the camera moves) is not this
  // round's loss; a ball of the round in play always is, even during the move.
  const int group = b ? RoundOf(b->gameObject()) : -1;
  if (group >= 0 && group != currentRound) return;
  if (currentRound < 0 || currentRound >= kRounds) return;
  roundBall += 1;
  if (roundBall < totalBalls[static_cast<size_t>(currentRound)]) return;
  currentDeadBall += 1;
  // Every ball of the round is gone: nothing can collect its stars any more.
  if (GameController::Instance) GameController::Instance->GameOver();
}

void SpecialLevelMap::Check() {
  if (bonusTaken_ || LevelEnded()) return;
  bonusTaken_ = true;
  PlayPinKnockSFX();
  if (auto* d = Display()) d->ActiveBonusPopUp();
  SwitchToCoinLevel(levelData ? levelData->level : 1);
}

void SpecialLevelMap::SwitchToCoinLevel(int level) {
  // On the next frame, out of the contact that knocked the pin, and run by the level-play
  // controller: the switch tears this level down.
  if (auto* gc = GameController::Instance) gc->StartCoroutine(SwitchNextFrame(level));
}

namespace {

// Held when joints lead from `b` to a body that does not move: a rope still whole above it.
bool HeldFast(const b2Body* b) {
  std::vector<const b2Body*> seen{b}, open{b};
  while (!open.empty()) {
    const b2Body* at = open.back();
    open.pop_back();
    for (const b2JointEdge* e = at->GetJointList(); e; e = e->next) {
      const b2Body* other = e->other;
      if (std::find(seen.begin(), seen.end(), other) != seen.end()) continue;
      if (other->GetType() != b2_dynamicBody) return true;
      seen.push_back(other);
      open.push_back(other);
    }
  }
  return false;
}

// The parts of one round the stuck rule looks at.
struct RoundView {
  std::vector<const b2Body*> balls;      // its live balls
  std::vector<const b2Body*> bodies;     // every body in it, pins included
  std::vector<const GameObject*> parts;  // what holds its gadgets
};

// Stars and pins are taken only by moving balls: a round whose balls all lie still (in a cup,
// on a ledge) with nothing left to set them going can never be finished. `moved` keeps whether
// a ball of the round has been seen moving: one that never has is waiting for the round.
bool RoundStuck(const RoundView& round, bool& moved) {
  for (const b2Body* b : round.balls) {
    if (HeldFast(b)) return false;
    if (!AtRest(b)) {
      moved = true;
      return false;
    }
  }
  // Anything loose still tumbling may yet knock a ball on; what hangs from a fixed point (the
  // stub of a cut rope, swaying for a long while) stays where it hangs.
  for (const b2Body* b : round.bodies)
    if (b->GetType() == b2_dynamicBody && !AtRest(b) && !HeldFast(b)) return false;
  for (const GameObject* part : round.parts) {
    // A ball in a cannon or a portal, a spring or a glove still punching: it moves on by itself.
    if (GadgetsBusy(*part)) return false;
    // A gadget a finger still works (a crate to tap away, a pad to drag, a pump) may yet set a
    // ball going again.
    if (TakesPress(*part)) return false;
  }
  return !round.balls.empty() && moved;
}

}  // namespace

bool SpecialLevelMap::RoundBallsStranded(bool& moved) const {
  if (currentRound < 0 || currentRound >= kRounds) return false;
  const GameObject* group = roundObjs[static_cast<size_t>(currentRound)].get();
  if (!group) return false;
  RoundView view;
  for (BowlingBall* ball : group->GetComponentsInChildren<BowlingBall>(false))
    if (const b2Body* b = ball->rb ? ball->rb->body() : nullptr; b && !ball->isDead) view.balls.push_back(b);
  for (eng::Rigidbody2D* rb : group->GetComponentsInChildren<eng::Rigidbody2D>(false))
    if (const b2Body* b = rb->body()) view.bodies.push_back(b);
  view.parts.push_back(group);
  return RoundStuck(view, moved);
}

bool HardChallengeLevelMap::RoundStuckNow(bool& moved) const {
  if (!content) return false;
  RoundView view;
  for (auto& [ball, r] : ballRounds_)
    if (ball && !ball->isDead && r <= currentRound)
      if (const b2Body* b = ball->rb ? ball->rb->body() : nullptr) view.balls.push_back(b);
  // The rounds share one map, stacked: a thing belongs to the round whose marker it lies nearest.
  for (eng::Rigidbody2D* rb : content->GetComponentsInChildren<eng::Rigidbody2D>(false))
    if (const b2Body* b = rb->body(); b && RoundAtHeight(b->GetPosition().y) == currentRound) view.bodies.push_back(b);
  for (int g = 0; g < content->childCount(); ++g)
    if (const GameObject* group = content->GetChild(g))
      for (int i = 0; i < group->childCount(); ++i)
        if (const GameObject* part = group->GetChild(i); part->activeInHierarchy() &&
                                                         RoundAtHeight(part->transform().position().y) == currentRound)
          view.parts.push_back(part);
  return RoundStuck(view, moved);
}

void SpecialLevelMap::Update() {
  // Stars are collected only by moving balls: a round whose free balls all lie still (in a
  // cup, on a ledge) can never be finished, so it ends as a loss instead of waiting for ever.
  if (!LevelEnded() && !bonusTaken_ && !isRoundFinished) {
    if (stuck_.Lost(currentRound, eng::Time::time(), eng::Time::deltaTime(), [this](bool& moved) { return RoundBallsStranded(moved); }))
      if (auto* gc = GameController::Instance) gc->GameOver();
  } else {
    stuck_.since = -1;
  }
  if (!devKeys || LevelEnded() || bonusTaken_) return;
  if (eng::Input::GetKeyDown(eng::Key::C)) {
    bonusTaken_ = true;
    SwitchToCoinLevel(1);
  } else if (eng::Input::GetKeyDown(eng::Key::V) && currentRound < kRounds - 1) {
    NextRound();
  }
}

MapProgress ProgressOf(const LevelMap& map) {
  MapProgress p;
  p.balls = map.totalBall;
  if (auto* c = dynamic_cast<const CoinLevelMap*>(&map)) {
    p.coins = c->coin;
    if (c->ball) p.balls = 1;
  } else if (auto* h = dynamic_cast<const HardChallengeLevelMap*>(&map)) {
    p.round = h->currentRound;
    p.rounds = h->GetTotalRound();
  } else if (auto* s = dynamic_cast<const SpecialLevelMap*>(&map)) {
    p.stars = s->starsTaken();
    p.round = s->currentRound;
    p.rounds = s->GetTotalRound();
    p.bonus = s->bonusTaken();
    // Each round must have a ball of its own.
    p.balls = *std::min_element(s->totalBalls.begin(), s->totalBalls.end());
  }
  return p;
}

}  // namespace game
