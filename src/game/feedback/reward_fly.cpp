/*
 * Flies a burst of coin pictures from one UI object to another. SetUp turns a request down while
 * isActive is set, otherwise it starts Generate, which takes coins from the pool through Get and
 * starts a Fly for each. isActive covers the delay and the release of the coins, not their flight;
 * flying_ counts the coins still under way. Timing uses unscaled time, so a changed time scale
 * does not slow the coins.
 */
#include "game/feedback/reward_fly.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui.hpp"
#include "game/physics/gadgets/coins.hpp"
#include "game/ui/kit.hpp"

namespace game {

using eng::GameObject;
using eng::Vec2;

namespace {
eng::Random& Rng() { return eng::Runtime::Get().cosmeticRandom; }
Vec2 ScreenPoint(const GameObject* go) { return eng::FrameOf(*go).Center(); }
eng::RectTransform* Rect(GameObject* go) { return go->GetComponent<eng::RectTransform>(); }
// Moves a uniform scale towards `to` by at most `step` as a three-component vector.
float Towards(float s, float to, float step) {
  // A change of d on three axes has length d times the root of 3, so a step of 0.14 moves the
  // scale by about 0.081 and growing from 0 to 1 takes 13 calls. Returning `to` exactly lets the
  // loops in Fly end.
  const float d = (to - s) * std::sqrt(3.0f);
  if (std::fabs(d) <= step) return to;
  return s + (to > s ? 1 : -1) * step / std::sqrt(3.0f);
}
}  // namespace

const eng::ComponentType& RewardFly::Type() {
  static eng::ComponentType& t = eng::Describe<RewardFly>("RewardFly")
                                     .Field("holder", &RewardFly::holder)
                                     .Field("coinTemplate", &RewardFly::coinTemplate)
                                     .Field("targets", &RewardFly::targets)
                                     .Field("isActive", &RewardFly::isActive)
                                     .type();
  return t;
}

void RewardFly::Awake() {
  Instance = this;
  FillPool();
}
void RewardFly::Start() { Instance = this; }
void RewardFly::OnDestroy() {
  // Cleared only if it is still this one, so a newer instance is not lost.
  if (Instance == this) Instance = nullptr;
}

void RewardFly::FillPool() {
  if (!holder) holder = gameObject()->GetChild(0);
  if (!coinTemplate) coinTemplate = gameObject()->GetChild(1);
  // Existing coins are taken over only while the list is empty; without this check they would be
  // added again on each call from Get.
  if (!listTransform.empty() || !holder) return;
  for (int i = 0; i < holder->childCount(); ++i) listTransform.emplace_back(holder->GetChild(i));
}

GameObject* RewardFly::Get(int i) {
  FillPool();
  // Grows the pool up to index i: with 10 coins, asking for index 12 adds three copies.
  while (static_cast<int>(listTransform.size()) <= i) {
    if (!coinTemplate || !holder) return nullptr;
    GameObject* copy = eng::CurrentScene().Instantiate(*coinTemplate, holder.get());
    copy->SetActive(false);
    listTransform.emplace_back(copy);
  }
  return listTransform[static_cast<size_t>(i)].get();
}

void RewardFly::Clean() {
  for (auto& c : listTransform)
    if (c) c->SetActive(false);
}

// A quadratic Bezier curve from a to o, with b as the control point in the middle argument. At t =
// 0.5 it gives a quarter of a, half of b and a quarter of o.
Vec2 RewardFly::CalculatePoint(float t, Vec2 a, Vec2 b, Vec2 o) {
  const float u = 1 - t;
  return a * (u * u) + b * (2 * u * t) + o * (t * t);
}

bool RewardFly::SetUp(int amount, GameObject* from, GameObject* to, bool quick, float delay,
                      std::function<void()> onArrive) {
  if (isActive || !from || !to) return false;
  // Set before the coroutine starts, so a second request during the delay is refused.
  isActive = true;
  Clean();
  StartCoroutine(Generate(amount, from, to, quick, delay, std::move(onArrive)));
  return true;
}

bool RewardFly::SetUp(int amount, GameObject* from, bool quick, int target, float delay) {
  if (target < 0 || target >= static_cast<int>(targets.size())) return false;
  return SetUp(amount, from, targets[static_cast<size_t>(target)].get(), quick, delay);
}

eng::Routine RewardFly::Generate(int amount, eng::Handle<GameObject> from, eng::Handle<GameObject> to, bool quick,
                                 float delay, std::function<void()> onArrive) {
  if (delay > 0) co_await eng::Wait::RealSeconds(delay);
  if (amount > 0 && from && to) {
    // Ten coins leave 0.09 seconds apart, or 0.03 when quick. The test for amount above 0 keeps
    // this from dividing by zero.
    const float spacing = (quick ? 0.3f : 0.9f) / static_cast<float>(amount);
    const Vec2 a = ScreenPoint(from.get()), b = ScreenPoint(to.get());
    eng::log::Info("COIN: ({}, {}) ({}, {})", a.x, a.y, b.x, b.y);
    // Coins due in the same frame start together, so a burst takes its time whatever its size.
    const double start = eng::Time::unscaledTime();
    for (int i = 0; i < amount; ++i) {
      while (eng::Time::unscaledTime() - start < i * spacing - 1e-6) co_await eng::Wait::NextFrame();
      GameObject* coin = Get(i);
      if (!coin) break;
      StartCoroutine(Fly(coin, a, to, b, onArrive));
    }
  }
  // Reached also when there was nothing to send or no coin could be had; otherwise later requests
  // would be refused for good.
  isActive = false;
}

eng::Routine RewardFly::Fly(eng::Handle<GameObject> coin, Vec2 from, eng::Handle<GameObject> to, Vec2 lastTo,
                            std::function<void()> onArrive) {
  ++flying_;
  coin->SetActive(true);
  eng::Transform& tr = coin->transform();
  auto place = [&](Vec2 p) {
    if (auto* r = Rect(coin.get())) r->anchoredPosition = p;
  };
  // The square root spreads the starting points evenly over the disc; a plain random radius would
  // crowd them at the centre.
  const float angle = Rng().Range(0, 6.2831853f), radius = 0.1f * kUnit * std::sqrt(Rng().Value());
  const Vec2 origin = from + Vec2{std::cos(angle), std::sin(angle)} * radius;
  place(origin);
  float s = 0;
  tr.SetLocalScale({0, 0, 1});
  while (s < 1) {
    co_await eng::Wait::NextFrame();
    s = Towards(s, 1, 0.14f);
    tr.SetLocalScale({s, s, 1});
  }
  auto target = [&] { return to ? ScreenPoint(to.get()) : lastTo; };
  Vec2 goal = target();
  // The control point is fixed from the first goal, while the end of the curve follows the target
  // as it moves.
  const Vec2 control{Rng().Range(std::min(origin.x, goal.x), std::max(origin.x, goal.x)),
                     Rng().Range(std::min(origin.y, goal.y - kUnit), std::max(origin.y, goal.y - kUnit))};
  co_await eng::Wait::RealSeconds(0.02f);
  // The speed starts at 1.7 to 2.0 per second and grows by 1 per second, so a flight lasts about
  // 0.45 to 0.51 seconds.
  float timer = 0, a = Rng().Range(1.7f, 2.0f);
  while (timer < 1) {
    goal = target();
    place(CalculatePoint(timer, origin, control, goal));
    co_await eng::Wait::NextFrame();
    const float dt = eng::Time::unscaledDeltaTime();
    timer += dt * a;
    a += dt;
  }
  // The loop ends without drawing the last point, so the coin is put on the target here.
  place(target());
  // A counter with a receiver takes the picture in at once and counts it.
  Coin* receiver = to ? to->GetComponentInParent<Coin>() : nullptr;
  if (receiver) receiver->Receive(coin.get());
  if (onArrive) onArrive();
  // Without a receiver the coin shrinks away in four frames; with one it is hidden at once.
  while (!receiver && s > 0) {
    co_await eng::Wait::NextFrame();
    s = Towards(s, 0, 0.5f);
    tr.SetLocalScale({s, s, 1});
  }
  coin->SetActive(false);
  --flying_;
}

RewardFly* BuildRewardFly(GameObject* parent, int order, int poolSize) {
  GameObject* root = ui::Canvas(parent, "RewardFly", order);
  GameObject* holder = ui::Fill(root, "Holder");
  auto makeCoin = [](GameObject* under, const std::string& name) {
    GameObject* c = ui::Widget(under, name, {0, 0}, {86, 86}, {0, 0});
    auto* img = c->AddComponent<eng::Image>();
    img->sprite = "coin";
    img->raycastTarget = false;
    c->SetActive(false);
    return c;
  };
  for (int i = 0; i < poolSize; ++i) makeCoin(holder, "Coin" + std::to_string(i));
  // Kept under the root and not the holder, so FillPool does not count it as a pool coin. It must
  // stay the second child, where FillPool looks for it.
  makeCoin(root, "CoinTemplate");
  // Added last, so the holder and template already exist when Awake fills the pool.
  return root->AddComponent<RewardFly>();
}

}  // namespace game
