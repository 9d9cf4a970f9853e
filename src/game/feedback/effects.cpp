/*
 * Runs the effects that the pools hand out, and the shells of the fireworks. Active shows an
 * effect, which then plays by itself through a tween, a per-frame update or a coroutine. It ends
 * by hiding itself or by its emitter stopping, and that is the state its IsActive reads to tell
 * whether it is free again. An effect hidden midway must not stay busy or keep animating, which is
 * why some stop their tween or emitter in OnDisable. A star that arrives takes two more effects
 * from the pools.
 */
#include "game/feedback/effects.hpp"

#include <array>
#include <cmath>

#include "engine/core/runtime.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/feedback/explosions.hpp"
#include "game/feedback/sound_manager.hpp"
#include "engine/time/time.hpp"

namespace game {

namespace {
eng::Random& Rng() { return eng::Runtime::Get().cosmeticRandom; }

// 0 at the start, overshoots a little past 1, settles at 1.
float PopCurve(float t) { return eng::Evaluate(eng::Ease::OutBack, eng::Clamp01(t)); }

// Where a target stands in the world: a HUD widget is laid out in screen units, so its
// frame's centre is carried through the main camera; anything else is already in the world.
eng::Vec3 WorldPointOf(const eng::GameObject& target) {
  // The widget's depth is dropped to 0. Without a main camera its plain transform position has to
  // do.
  if (target.GetComponent<eng::RectTransform>())
    if (auto* cam = eng::Camera::main()) return {cam->ScreenToWorldPoint({eng::FrameOf(target).Center(), 0}).xy(), 0};
  return target.transform().position();
}

void SetAlpha(eng::Renderer& r, float a) { r.color = r.color.WithAlpha(eng::Clamp01(a)); }

// Bright shell colours for fireworks.
constexpr std::array<eng::Color, 6> kShellColors = {
    eng::Color::Hex(0xFFD447), eng::Color::Hex(0xFF5F7E), eng::Color::Hex(0x5FE3FF),
    eng::Color::Hex(0x7CFF8A), eng::Color::Hex(0xC48BFF), eng::Color::Hex(0xFF9F43)};
}  // namespace

// ---------------- ImpactEffect ----------------

const eng::ComponentType& ImpactEffect::Type() {
  static eng::ComponentType& t = eng::Describe<ImpactEffect>("ImpactEffect")
                                     .Field("puff", &ImpactEffect::puff)
                                     .Field("flecks", &ImpactEffect::flecks)
                                     .Field("duration", &ImpactEffect::duration, 0.01, 10)
                                     .Field("startScale", &ImpactEffect::startScale, 0, 100)
                                     .Field("endScale", &ImpactEffect::endScale, 0, 100)
                                     .type();
  return t;
}

bool ImpactEffect::IsActive() const { return gameObject()->activeInHierarchy(); }

void ImpactEffect::Active(eng::Vec3 pos) {
  // A tween left from an earlier use would go on posing the puff and hide it when it ended.
  if (ani_) ani_->Kill();
  transform()->SetLocalPosition(pos);
  gameObject()->SetActive(true);
  if (puff) puff->transform()->SetLocalRotation(Rng().Range(0, 360));
  if (flecks) {
    flecks->Stop(true);
    flecks->Play();
  }
  // Sets the first frame now, so the puff does not appear with the size and alpha of its last use.
  Pose(0);
  ani_ = eng::Tweens::Float(this, 0, 1, duration, [this](float t) { Pose(t); });
  // Linear, because Pose applies its own easing to t.
  ani_->SetEase(eng::Ease::Linear).OnComplete([this] { Deactive(); });
}

// With the default scales, t = 0.5 gives 0.35 + 0.85 * 0.875, about 1.09 of the final 1.2. The
// alpha is 1 up to t = 0.35, about 0.62 at t = 0.675 and 0 at the end.
void ImpactEffect::Pose(float t) {
  if (!puff) return;
  float s = eng::Lerp(startScale, endScale, eng::Evaluate(eng::Ease::OutCubic, t));
  puff->transform()->SetLocalScale({s, s, 1});
  // Solid while it swells, then thins out.
  float fade = t < 0.35f ? 1.0f : 1.0f - std::pow((t - 0.35f) / 0.65f, 1.4f);
  SetAlpha(*puff, fade);
}

void ImpactEffect::OnDisable() {
  if (ani_) ani_->Kill();
  ani_.reset();
}

// ---------------- ImpactPinEffect ----------------

const eng::ComponentType& ImpactPinEffect::Type() {
  static eng::ComponentType& t = eng::Describe<ImpactPinEffect>("ImpactPinEffect")
                                     .Field("ps", &ImpactPinEffect::ps)
                                     .Field("burstCount", &ImpactPinEffect::burstCount, 0, 10000)
                                     .type();
  return t;
}

// Finds the emitter on first use and keeps it in the mutable ps, so the const IsActive works
// whether or not Awake has run.
eng::ParticleSystem* ImpactPinEffect::Emitter() const {
  if (!ps) ps = GetComponent<eng::ParticleSystem>();
  return ps.get();
}

void ImpactPinEffect::Awake() { Emitter(); }

void ImpactPinEffect::OnDisable() {
  // A hidden burst would never finish, so it would stay busy for good.
  if (auto* e = Emitter()) e->Stop(true);
}

bool ImpactPinEffect::IsActive() const {
  auto* e = Emitter();
  // Without an emitter the effect counts as free, and activating it shows the object but throws
  // nothing.
  return e && e->isPlaying();
}

void ImpactPinEffect::Active(eng::Vec3 pos) {
  // Shown first, because OnDisable stops the emitter. Play makes the effect count as busy; Emit
  // throws the whole burst at once.
  gameObject()->SetActive(true);
  transform()->SetPosition(pos);
  auto* e = Emitter();
  if (!e) return;
  e->Stop(false);
  e->Play();
  e->Emit(burstCount);
}

void ImpactPinEffect::Active(eng::Vec3 pos, eng::Color c, int amount) {
  if (auto* e = Emitter()) {
    e->startColor = c;
    e->endColor = c.Scaled(0.7f);
  }
  // Stays on this pooled copy, as do the colours: a later plain Active(pos) repeats the last
  // amount and colour given.
  burstCount = amount;
  Active(pos);
}

// ---------------- BurstEffect ----------------

const eng::ComponentType& BurstEffect::Type() {
  static eng::ComponentType& t = eng::Describe<BurstEffect>("BurstEffect")
                                     .Field("flash", &BurstEffect::flash)
                                     .Field("flashTime", &BurstEffect::flashTime, 0.01, 10)
                                     .Field("flashFrom", &BurstEffect::flashFrom, 0, 100)
                                     .Field("flashTo", &BurstEffect::flashTo, 0, 100)
                                     .Field("flashRise", &BurstEffect::flashRise, -100, 100)
                                     .Field("fadeFrom", &BurstEffect::fadeFrom, 0, 1)
                                     .Field("flashSpin", &BurstEffect::flashSpin, -10000, 10000)
                                     .Field("randomTurn", &BurstEffect::randomTurn)
                                     .type();
  return t;
}

void BurstEffect::Active(eng::Vec3 pos) {
  Begin(pos);
  // Restarted after Begin has shown the object. The list includes an emitter on the object itself.
  for (auto* e : gameObject()->GetComponentsInChildren<eng::ParticleSystem>()) {
    e->Stop(true);
    e->Play();
  }
}

void BurstEffect::Begin(eng::Vec3 pos) {
  transform()->SetPosition(pos);
  gameObject()->SetActive(true);
  age_ = 0;
  if (flash) {
    // Update hides the flash when its time is up, often before the emitters are done, so each use
    // has to show it again.
    flash->gameObject()->SetActive(true);
    flash->transform()->SetLocalPosition(flashHome_);
    flash->transform()->SetLocalRotation(randomTurn ? Rng().Range(0, 360) : 0);
    flash->transform()->SetLocalScale({flashFrom, flashFrom, 1});
    SetAlpha(*flash, 1);
  }
}

void BurstEffect::Update() {
  age_ += eng::Time::deltaTime();
  // flashTime must be above 0; its field range starts at 0.01.
  float t = eng::Clamp01(age_ / flashTime);
  if (flash) {
    float s = eng::Lerp(flashFrom, flashTo, PopCurve(t));
    eng::Transform* ft = flash->transform();
    ft->SetLocalScale({s, s, 1});
    ft->SetLocalPosition(flashHome_ + eng::Vec3{0, flashRise * eng::Evaluate(eng::Ease::OutQuad, t), 0});
    // Each frame turns by its share of flashTime, which adds up to about flashSpin degrees.
    if (flashSpin != 0 && t < 1) ft->Rotate(flashSpin * eng::Time::deltaTime() / flashTime);
    // With fadeFrom 0.55, t = 0.775 gives 1 - 0.225 / 0.45 = 0.5, squared to an alpha of 0.25. The
    // lower bound keeps the divisor from vanishing as fadeFrom nears 1.
    float fade = t <= fadeFrom ? 1.0f : 1.0f - (t - fadeFrom) / std::max(1e-3f, 1.0f - fadeFrom);
    SetAlpha(*flash, fade * fade);
    if (t >= 1) flash->gameObject()->SetActive(false);
  }
  // The object is freed only when flashTime has passed, even with no flash set, and no emitter is
  // still playing.
  if (t < 1) return;
  for (auto* e : gameObject()->GetComponentsInChildren<eng::ParticleSystem>())
    if (e->isPlaying()) return;
  Deactive();
}

// ---------------- StarEffect ----------------

const eng::ComponentType& StarEffect::Type() {
  static eng::ComponentType& t = eng::Describe<StarEffect>("StarEffect").type();
  return t;
}

// A quadratic Bezier curve from a to o; b is the control point that bends it and is not passed
// through. At t = 0.5 the result is a/4 + b/2 + o/4.
eng::Vec3 StarEffect::CalculatePoint(float t, eng::Vec3 a, eng::Vec3 b, eng::Vec3 o) {
  float u = 1 - t;
  return a * (u * u) + b * (2 * u * t) + o * (t * t);
}

void StarEffect::Active(eng::Vec3 pos) {
  gameObject()->SetActive(true);
  StopCoroutine(flight_);
  flight_ = StartCoroutine(Pop(pos));
}

void StarEffect::Active(eng::Vec3 pos, eng::Transform* from, eng::Transform* target, int, int currentStar) {
  // With no slot to fly to, the star pops where it was picked up, or at pos when from is missing
  // too.
  if (!target) {
    Active(from ? from->position() : pos);
    return;
  }
  gameObject()->SetActive(true);
  StopCoroutine(flight_);
  // The target goes in as a handle, so the flight can notice when it disappears.
  flight_ = StartCoroutine(Fly(from ? from->position() : pos, target->gameObject(), currentStar));
}

eng::Routine StarEffect::Pop(eng::Vec3 at) {
  eng::Transform* t = transform();
  t->SetPosition(at);
  for (float age = 0; age < 0.45f; age += eng::Time::deltaTime()) {
    float k = age / 0.45f;
    // The first half grows from 0 to 1 with a slight overshoot. The second swells a little once
    // more, then shrinks to 0.
    float s = k < 0.5f ? PopCurve(k * 2) : 1 - eng::Evaluate(eng::Ease::InBack, (k - 0.5f) * 2);
    t->SetLocalScale({s, s, 1});
    co_await eng::Wait::NextFrame();
  }
  // The next use of this copy may be a flight, which is seen at full size.
  t->SetLocalScale({1, 1, 1});
  Deactive();
}

eng::Routine StarEffect::Fly(eng::Vec3 from, eng::Handle<eng::GameObject> target, int currentStar) {
  eng::Transform* t = transform();
  t->SetLocalScale({1, 1, 1});
  // The square root spreads the starts evenly over a disc of radius 0.1; without it they would
  // crowd at the centre. A draw of 0.25 gives 0.05, the circle that holds a quarter of the area.
  float a0 = Rng().Range(0, 2 * eng::kPi), r0 = 0.1f * std::sqrt(Rng().Value());
  eng::Vec3 originPos = from + eng::Vec3{std::cos(a0) * r0, std::sin(a0) * r0, 0};
  t->SetPosition(originPos);
  eng::Vec3 readyPos = originPos + eng::Vec3{0, 0.4f, 0};
  // Rise a little before setting off.
  while (eng::Vec3::Distance(t->position(), readyPos) > 0.02f) {
    // Each frame covers 30% of what is left, so the 0.4 rise falls below 0.02 after nine frames.
    t->SetPosition(eng::Vec3::Lerp(t->position(), readyPos, 0.3f));
    co_await eng::Wait::NextFrame();
  }
  originPos = readyPos;
  // The slot may have gone during the rise. Then the star just hides, with no effects and no
  // onArrive.
  if (!target) {
    Deactive();
    co_return;
  }
  eng::Vec3 to = WorldPointOf(*target);
  eng::Vec3 mid = (to + originPos) / 2;
  // The control point lies within 2 units of halfway across, at a random height, so stars from one
  // spot take different curves.
  eng::Vec3 oPos{Rng().Range(mid.x - 2, mid.x + 2), Rng().Range(originPos.y, to.y - 1), 0};
  co_await eng::Wait::RealSeconds(0.1f);
  float timer = 0, a = Rng().Range(1.5f, 2.3f);
  // Accelerates along the curve and keeps going while the game is paused.
  while (timer < 1) {
    // From here on a lost target only cuts the flight short: the star jumps to the last known
    // point and still reports its arrival.
    if (!target) break;
    // Read again each frame, so the star lands on the slot even if it or the camera moves.
    to = WorldPointOf(*target);
    t->SetPosition(CalculatePoint(timer, originPos, oPos, to));
    t->Rotate(-540 * eng::Time::unscaledDeltaTime());
    float dt = eng::Time::unscaledDeltaTime();
    // The rate starts between 1.5 and 2.3 and grows by 1 a second, so a flight takes about 0.40 to
    // 0.56 seconds.
    timer += dt * a;
    a += dt;
    co_await eng::Wait::NextFrame();
  }
  // The loop ends when timer passes 1, before that point is drawn, so the star is put exactly on
  // the slot.
  t->SetPosition(to);
  t->SetLocalRotation(0);
  PlayEffect(EffectType::Impact, to);
  PlayEffect(EffectType::Coin, to);
  if (auto* s = SoundManager::Instance) s->PlaySFX(s->starFlyPop, 1);
  if (onArrive) onArrive(currentStar);
  Deactive();
}

// ---------------- FireworkShell ----------------

const eng::ComponentType& FireworkShell::Type() {
  static eng::ComponentType& t = eng::Describe<FireworkShell>("FireworkShell")
                                     .Field("ps", &FireworkShell::ps)
                                     .Field("interval", &FireworkShell::interval, 0.01, 100)
                                     .Field("firstDelay", &FireworkShell::firstDelay, 0, 100)
                                     .Field("spread", &FireworkShell::spread, 0, 100)
                                     .Field("shellSize", &FireworkShell::shellSize, 0, 10000)
                                     .type();
  return t;
}

void FireworkShell::Awake() {
  if (!ps) ps = GetComponent<eng::ParticleSystem>();
  // Shells are placed around this point, not around the previous shell, so the emitter does not
  // wander off.
  home_ = transform()->localPosition();
}

void FireworkShell::Update() {
  if (!ps || !ps->isPlaying()) {
    if (wasPlaying_) transform()->SetLocalPosition(home_);
    wasPlaying_ = false;
    return;
  }
  // Runs once each time the emitter starts playing, so firstDelay applies to every new show.
  if (!wasPlaying_) {
    wasPlaying_ = true;
    timer_ = firstDelay;
  }
  timer_ -= eng::Time::deltaTime();
  if (timer_ > 0) return;
  // Added rather than assigned, so the time overshot is kept: a timer at -0.01 with a step of 1
  // becomes 0.99.
  timer_ += interval * Rng().Range(0.85f, 1.2f);
  // Moves the emitter itself, and before Emit, so that the new shell bursts at this spot.
  transform()->SetLocalPosition(home_ + eng::Vec3{Rng().Range(-spread.x, spread.x), Rng().Range(-spread.y, spread.y), 0});
  // The colour belongs to the whole emitter, so it changes only once the last shell is gone.
  if (ps->particleCount() == 0) {
    eng::Color c = kShellColors[static_cast<size_t>(Rng().RangeInt(0, static_cast<int>(kShellColors.size())))];
    ps->startColor = eng::Color::Lerp(c, {1, 1, 1, 1}, 0.35f);
    ps->endColor = c.Scaled(0.85f);
  }
  ps->Emit(shellSize);
}

void RegisterEffectTypes() {
  // Building the list does the work: each Type() call describes its type the first time and
  // returns the same object afterwards.
  for (const eng::ComponentType* t : {&ImpactEffect::Type(), &ImpactPinEffect::Type(), &BurstEffect::Type(),
                                      &StarEffect::Type(), &FireworkShell::Type(), &Explosion::Type(),
                                      &ExplodeFX::Type(), &ExplodeEffect::Type()})
    (void)t;
}

}  // namespace game
