#include "game/sim/solver.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include <box2d/box2d.h>

#include "engine/core/log.hpp"
#include "engine/core/screen.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/world_pointer.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/floaters.hpp"
#include "game/physics/gadgets/hazards.hpp"
#include "game/physics/gadgets/pads.hpp"
#include "game/physics/rope.hpp"
#include "game/sim/workers.hpp"

namespace game {

using eng::Vec2;

namespace {
constexpr int kSwipeFrames = 5;
constexpr float kSwipeLength = 1.6f;

float CameraCentreX() {
  auto* cam = eng::Camera::main();
  return cam ? cam->transform()->position().x : 0.0f;
}

bool OnScreen(Vec2 w) {
  auto* cam = eng::Camera::main();
  if (!cam) return true;
  const Vec2 s = cam->WorldToScreenPoint({w, 0}).xy();
  return s.x >= 0 && s.x <= static_cast<float>(eng::Screen::width()) && s.y >= 0 && s.y <= static_cast<float>(eng::Screen::height());
}

// Ropes in play: the active ones, in hierarchy order (a hanger's rope joins when it is made);
// with `round` set, those of that round only.
std::vector<Rope*> LiveRopes(int round = -1) {
  auto* gc = GameController::Instance;
  if (!gc || !gc->levelMap || !gc->levelMap->content) return {};
  auto all = gc->levelMap->content->GetComponentsInChildren<Rope>(false);
  if (round < 0) return all;
  std::vector<Rope*> out;
  if (auto* s = dynamic_cast<SpecialLevelMap*>(gc->levelMap.get())) {
    if (round >= SpecialLevelMap::kRounds) return out;
    const eng::GameObject* group = s->roundObjs[static_cast<size_t>(round)].get();
    for (Rope* r : all)
      for (const eng::GameObject* g = r->gameObject(); g; g = g->parent())
        if (g == group) {
          out.push_back(r);
          break;
        }
  } else if (auto* h = dynamic_cast<HardChallengeLevelMap*>(gc->levelMap.get())) {
    for (Rope* r : all)
      if (h->RoundAtHeight(r->transform()->position().y) == round) out.push_back(r);
  } else {
    return all;
  }
  return out;
}

int RoundOf(const RoundContext& ctx) { return ctx.rounds ? ctx.round : -1; }

// A run of a plan in a level of rounds wins when it reaches the next round.
bool RoundWon(const SimResult& r, const RoundContext& ctx) {
  return r.outcome == "won" || (ctx.rounds && r.round > ctx.round && r.outcome == "playing");
}

template <typename T>
std::vector<T*> LiveGadgets() {
  auto* gc = GameController::Instance;
  if (!gc || !gc->levelMap || !gc->levelMap->content) return {};
  return gc->levelMap->content->GetComponentsInChildren<T>(false);
}

std::vector<Balloon*> BalloonsOf() {
  auto* gc = GameController::Instance;
  if (!gc || !gc->levelMap || !gc->levelMap->content) return {};
  return gc->levelMap->content->GetComponentsInChildren<Balloon>(true);
}

// Gadgets a press works that have no action of their own (drag pads are dragged, spin pads
// held): crates first, then pumps, then any other kind, each in hierarchy order.
std::vector<eng::Component*> PressedGadgets() {
  std::vector<eng::Component*> out;
  auto* gc = GameController::Instance;
  if (!gc || !gc->levelMap || !gc->levelMap->content) return out;
  for (auto* c : gc->levelMap->content->GetComponentsInChildren<eng::Component>(true))
    if (dynamic_cast<eng::IWorldPointerHandler*>(c) && !dynamic_cast<MoveablePad*>(c) && !dynamic_cast<SpinPad*>(c))
      out.push_back(c);
  auto rank = [](eng::Component* c) { return dynamic_cast<WoodBox*>(c) ? 0 : dynamic_cast<Pump*>(c) ? 1 : 2; };
  std::stable_sort(out.begin(), out.end(), [&](eng::Component* a, eng::Component* b) { return rank(a) < rank(b); });
  return out;
}

// What a tap may aim at, in a fixed order whatever has gone since: the pressed gadgets, then balls.
std::vector<eng::Transform*> TapTargets() {
  std::vector<eng::Transform*> out;
  auto* gc = GameController::Instance;
  if (!gc || !gc->levelMap || !gc->levelMap->content) return out;
  for (auto* c : PressedGadgets()) out.push_back(c->transform());
  for (auto* b : gc->levelMap->content->GetComponentsInChildren<BowlingBall>(true)) out.push_back(b->transform());
  return out;
}

// Finger positions in world units, frame by frame from the press, of a drag, a hold or a tap;
// empty when its gadget is not there.
std::vector<Vec2> FingerPath(const PlannedCut& c) {
  std::vector<Vec2> path;
  if (c.kind == PlannedCut::Kind::Tap) {
    auto targets = TapTargets();
    if (c.rope < 0 || c.rope >= static_cast<int>(targets.size())) return path;
    eng::Transform* t = targets[static_cast<size_t>(c.rope)];
    if (!t->gameObject()->activeInHierarchy()) return path;
    path.assign(2, t->position().xy());
    return path;
  }
  if (c.kind == PlannedCut::Kind::Drag) {
    auto pads = LiveGadgets<MoveablePad>();
    if (c.rope < 0 || c.rope >= static_cast<int>(pads.size()) || !pads[static_cast<size_t>(c.rope)]->rb) return path;
    MoveablePad* pad = pads[static_cast<size_t>(c.rope)];
    Vec2 from = pad->rb->position();
    Vec2 to = Vec2::Lerp(pad->a.xy(), pad->b.xy(), static_cast<float>(c.amount) / 100.0f);
    const int slide = kDragFrames - 6;  // then held still while the pad catches up
    for (int k = 0; k <= kDragFrames; ++k) path.push_back(Vec2::Lerp(from, to, std::min(1.0f, static_cast<float>(k) / slide)));
  } else if (c.kind == PlannedCut::Kind::Hold) {
    auto pads = LiveGadgets<SpinPad>();
    if (c.rope < 0 || c.rope >= static_cast<int>(pads.size()) || !pads[static_cast<size_t>(c.rope)]->rb) return path;
    Vec2 at = pads[static_cast<size_t>(c.rope)]->rb->position();
    path.assign(static_cast<size_t>(std::max(1, c.amount)) + 1, at);
  }
  return path;
}

int ActionFrames(const PlannedCut& c) {
  if (c.kind == PlannedCut::Kind::Drag) return kDragFrames;
  if (c.kind == PlannedCut::Kind::Hold) return std::max(1, c.amount);
  if (c.kind == PlannedCut::Kind::Tap) return 1;
  return kSwipeFrames;
}
}  // namespace

std::string Plan::ToText() const {
  std::ostringstream o;
  for (auto& c : cuts) {
    if (c.kind == PlannedCut::Kind::Drag) o << "[f" << c.frame << " drag p" << c.rope << " to " << c.amount << "%]";
    else if (c.kind == PlannedCut::Kind::Hold) o << "[f" << c.frame << " hold p" << c.rope << " " << c.amount << "f]";
    else if (c.kind == PlannedCut::Kind::Tap) o << "[f" << c.frame << " tap t" << c.rope << "]";
    else if (c.kind == PlannedCut::Kind::Burst) o << "[f" << c.frame << " burst b" << c.rope << "]";
    else o << "[f" << c.frame << (c.sweep ? " sweep" : "") << " r" << c.rope << " s" << c.segment << "]";
  }
  return o.str();
}

PlanRun RunPlan(GameMode mode, int level, const Plan& plan, uint64_t seed, int maxFrames, const RoundContext& ctx) {
  PlanRun run;
  struct Active {
    Vec2 a, b;
    uint64_t start;
  };
  std::vector<Active> active;
  struct Finger {
    std::vector<Vec2> path;
    uint64_t start;
  };
  std::vector<Finger> fingers;
  SimOptions o;
  o.mode = mode;
  o.level = level;
  o.seed = seed;
  o.maxFrames = ctx.rounds ? std::max(maxFrames, kRoundLevelFrames) : maxFrames;
  // A plan that leaves every standing pin out of reach after its last swipe has failed (stars,
  // not pins, decide a special level).
  o.stopWhenSettled = mode != GameMode::Special;
  if (ctx.rounds) o.stopAtRound = ctx.round + 1;
  if (ctx.before)
    for (auto& e : ctx.before->events()) o.inputEndsAt = std::max<uint64_t>(o.inputEndsAt, e.frame + 1);
  for (auto& c : plan.cuts)
    o.inputEndsAt = std::max<uint64_t>(o.inputEndsAt, static_cast<uint64_t>(c.frame + ActionFrames(c) + 1));
  auto toScreen = [](Vec2 w) { return eng::InputScript::worldToScreen ? eng::InputScript::worldToScreen(w) : w; };
  o.beforeFrame = [&](uint64_t frame, eng::Input& in) {
    for (auto& c : plan.cuts) {
      if (static_cast<uint64_t>(c.frame) != frame) continue;
      if (c.kind != PlannedCut::Kind::Cut) {
        // Press, move and lift in world units, as a player's finger on the gadget.
        std::vector<Vec2> path = FingerPath(c);
        if (path.empty()) continue;
        for (size_t k = 0; k < path.size(); ++k) {
          eng::InputScript::Event e;
          e.frame = frame + k;
          e.verb = k == 0 ? "wdown" : (k + 1 == path.size() ? "wup" : "wmove");
          e.a = path[k];
          run.script.Add(e);
        }
        fingers.push_back({std::move(path), frame});
        continue;
      }
      Vec2 a, b, p;
      if (c.kind == PlannedCut::Kind::Burst) {
        // A short level swipe through the balloon where it is now.
        auto balloons = BalloonsOf();
        if (c.rope < 0 || c.rope >= static_cast<int>(balloons.size())) continue;
        eng::GameObject* go = balloons[static_cast<size_t>(c.rope)]->gameObject();
        if (!go->activeInHierarchy()) continue;
        p = go->transform().position().xy();
        a = p - Vec2{kSwipeLength * 0.5f, 0};
        b = p + Vec2{kSwipeLength * 0.5f, 0};
      } else {
        auto ropes = LiveRopes(RoundOf(ctx));
        if (c.rope < 0 || c.rope >= static_cast<int>(ropes.size())) continue;
        Rope* r = ropes[static_cast<size_t>(c.rope)];
        if (c.segment < 0 || c.segment >= static_cast<int>(r->segmentRBs.size())) continue;
        eng::Rigidbody2D* rb = r->segmentRBs[static_cast<size_t>(c.segment)].get();
        if (!rb || !rb->gameObject()->activeInHierarchy()) continue;
        p = rb->position();
        Vec2 up = rb->transform()->up();
        Vec2 across{up.y, -up.x};
        a = p - across * (kSwipeLength * 0.5f);
        b = p + across * (kSwipeLength * 0.5f);
      }
      if (c.sweep) {
        // Across the whole view, wherever the camera stands.
        const float cx = CameraCentreX();
        a = {cx - 5.2f, p.y};
        b = {cx + 5.2f, p.y};
      }
      // A player can only swipe what is on the screen.
      if (!OnScreen(a) || !OnScreen(b)) continue;
      active.push_back({a, b, frame});
      eng::InputScript::Event e;
      e.frame = frame;
      e.verb = "swipe";
      e.a = a;
      e.b = b;
      e.frames = kSwipeFrames;
      run.script.Add(e);
    }
    for (auto& f : fingers) {
      uint64_t k = frame - f.start;
      if (frame < f.start || k >= f.path.size()) continue;
      auto act = k == 0 ? eng::Input::PointerAction::Down
                        : (k + 1 == f.path.size() ? eng::Input::PointerAction::Up : eng::Input::PointerAction::Move);
      in.QueuePointer(act, toScreen(f.path[k]));
    }
    for (auto& s : active) {
      uint64_t k = frame - s.start;
      if (frame < s.start || k > static_cast<uint64_t>(kSwipeFrames)) continue;
      Vec2 p = Vec2::Lerp(s.a, s.b, static_cast<float>(k) / kSwipeFrames);
      auto act = k == 0 ? eng::Input::PointerAction::Down
                        : (k == static_cast<uint64_t>(kSwipeFrames) ? eng::Input::PointerAction::Up
                                                                    : eng::Input::PointerAction::Move);
      in.QueuePointer(act, toScreen(p));
    }
  };
  run.result = SimulateLevel(o, ctx.before);
  return run;
}

eng::InputScript ShiftScript(const eng::InputScript& s, int shift) {
  eng::InputScript out;
  for (auto e : s.events()) {
    long long f = static_cast<long long>(e.frame) + shift;
    e.frame = static_cast<uint64_t>(std::max(1LL, f));
    out.Add(e);
  }
  return out;
}

namespace {
eng::InputScript Joined(const eng::InputScript* before, const eng::InputScript& s) {
  eng::InputScript out;
  if (before)
    for (auto& e : before->events()) out.Add(e);
  for (auto& e : s.events()) out.Add(e);
  return out;
}

// The script `s` of a round, played after the cuts of the rounds before it.
bool Wins(GameMode mode, int level, const eng::InputScript& s, uint64_t seed, const RoundContext& ctx = {}) {
  SimOptions o;
  o.mode = mode;
  o.level = level;
  o.seed = seed;
  o.stopWhenSettled = mode != GameMode::Special;
  if (ctx.rounds) {
    o.maxFrames = kRoundLevelFrames;
    o.stopAtRound = ctx.round + 1;
  }
  eng::InputScript all = Joined(ctx.before, s);
  return RoundWon(SimulateLevel(o, &all), ctx);
}

bool WinsWithMarginIn(GameMode mode, int level, const eng::InputScript& s, int margin, uint64_t seed,
                      const RoundContext& ctx) {
  for (int d = -margin; d <= margin; ++d)
    if (!Wins(mode, level, ShiftScript(s, d), seed, ctx)) return false;
  return true;
}

// A plan stopped once its pins were out of reach, played on until the game calls it: a
// ball left on a crate is lost only by the game's own rule, after the early stop.
bool LosesInFull(GameMode mode, int level, const eng::InputScript& s, uint64_t seed) {
  SimOptions o;
  o.mode = mode;
  o.level = level;
  o.seed = seed;
  return SimulateLevel(o, &s).outcome == "lost";
}
}  // namespace

bool WinsWithMargin(GameMode mode, int level, const eng::InputScript& s, int margin, uint64_t seed) {
  return WinsWithMarginIn(mode, level, s, margin, seed, {});
}

std::vector<int> RopeSegments(GameMode mode, int level, const RoundContext& ctx) {
  std::vector<int> out;
  SimOptions o;
  o.mode = mode;
  o.level = level;
  // A later round's ropes are counted once the rounds before it have been played.
  uint64_t at = std::max<uint64_t>(1, ctx.from + 1);
  if (ctx.before)
    for (auto& e : ctx.before->events()) at = std::max<uint64_t>(at, e.frame + 1);
  o.maxFrames = static_cast<int>(at);
  o.onFrame = [&](uint64_t frame) {
    if (frame != at) return;
    for (Rope* r : LiveRopes(RoundOf(ctx))) out.push_back(static_cast<int>(r->segmentRBs.size()));
    // Each hanger may add one rope during play.
    auto* gc = GameController::Instance;
    if (gc && gc->levelMap && gc->levelMap->content)
      for (auto* h : gc->levelMap->content->GetComponentsInChildren<RopeHanger>(true))
        if (h->ropeTemplate)
          out.push_back(static_cast<int>(h->ropeTemplate->GetComponentsInChildren<eng::Rigidbody2D>(true).size()));
  };
  SimulateLevel(o, ctx.before);
  return out;
}

LevelGadgets CountGadgets(GameMode mode, int level) {
  LevelGadgets g;
  SimOptions o;
  o.mode = mode;
  o.level = level;
  o.maxFrames = 1;
  o.onFrame = [&](uint64_t) {
    g.dragPads = static_cast<int>(LiveGadgets<MoveablePad>().size());
    g.spinPads = static_cast<int>(LiveGadgets<SpinPad>().size());
    g.crates = static_cast<int>(LiveGadgets<WoodBox>().size());
    g.pumps = static_cast<int>(LiveGadgets<Pump>().size());
    g.pressables = 0;
    for (auto* c : PressedGadgets()) g.pressables += !dynamic_cast<WoodBox*>(c) && !dynamic_cast<Pump*>(c);
    g.balloons = static_cast<int>(LiveGadgets<Balloon>().size());
    g.bubbling.clear();
    if (auto* gc = GameController::Instance; gc && gc->levelMap && gc->levelMap->content) {
      auto balls = gc->levelMap->content->GetComponentsInChildren<BowlingBall>(true);
      // A ball that starts in a bubble, or any ball where a bubble zone may wrap it later.
      const bool zones = !gc->levelMap->content->GetComponentsInChildren<BubbleZone>(false).empty();
      for (size_t i = 0; i < balls.size(); ++i)
        if (zones || balls[i]->isBubbling) g.bubbling.push_back(static_cast<int>(i));
    }
  };
  SimulateLevel(o, nullptr);
  return g;
}

double SolveReport::Difficulty() const {
  if (!solved) return 1e9;
  double share = plansTried > 0 ? static_cast<double>(plansWon) / plansTried : 0;
  return fewestCuts * 10.0 + (1.0 - share) * 10.0 + 10.0 * 60.0 / (widestWindow + 6.0);
}

std::string SolveReport::Line(const std::string& name) const {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s difficulty %.1f cuts %d wins %d/%d window %d frames ropes %d sims %d %.1fs%s%s",
                name.c_str(), solved ? Difficulty() : -1.0, fewestCuts, plansWon, plansTried, widestWindow, ropes,
                simulations, seconds, note.empty() ? "" : " note ", note.c_str());
  return buf;
}

namespace {

// One action is searched finely in time. Two: the first every 10 frames, the second every
// 5 frames after it (a catch or a swing often leaves a window of a few frames). Three or
// more: a coarse grid.
void TimingGrid(int k, std::vector<int>& firstFrames, std::vector<int>& gaps) {
  for (int f = 15; f <= 240; f += (k == 1 ? 5 : (k == 2 ? 10 : 30))) firstFrames.push_back(f);
  if (k == 2)
    for (int g = 10; g <= 150; g += 5) gaps.push_back(g);
  else
    gaps = {10, 25, 45, 70, 100, 140};
}

// Plans for levels with gadgets a finger works: ordered choices of k distinct ropes and
// pads, each with its variants (a rope's segment, where a pad is dragged to, how long a spin
// pad is held), the first at a grid of frames and each next one after the one before it ends.
std::vector<Plan> EnumerateWithGadgets(const std::vector<int>& segs, const LevelGadgets& gadgets, int k) {
  std::vector<std::vector<PlannedCut>> actors;
  for (size_t r = 0; r < segs.size(); ++r) {
    int n = segs[r];
    std::vector<PlannedCut> v;
    for (int s : k == 1 ? std::vector<int>{n / 3, (2 * n) / 3} : std::vector<int>{n / 2})
      v.push_back({0, static_cast<int>(r), std::clamp(s, 0, std::max(0, n - 1))});
    actors.push_back(v);
  }
  for (int d = 0; d < gadgets.dragPads; ++d) {
    std::vector<PlannedCut> v;
    for (int amount : {0, 25, 50, 75, 100}) v.push_back({0, d, 0, false, PlannedCut::Kind::Drag, amount});
    actors.push_back(v);
  }
  for (int sp = 0; sp < gadgets.spinPads; ++sp) {
    std::vector<PlannedCut> v;
    for (int amount : {15, 30, 45, 60, 90, 120, 180}) v.push_back({0, sp, 0, false, PlannedCut::Kind::Hold, amount});
    actors.push_back(v);
  }
  for (int t = 0; t < gadgets.crates; ++t) actors.push_back({{0, t, 0, false, PlannedCut::Kind::Tap, 0}});
  // Pumps, other pressed gadgets and then balls follow the crates among tap targets; the
  // bubbling balls are worth a tap.
  const int pressed = gadgets.crates + gadgets.pumps + gadgets.pressables;
  for (int t = gadgets.crates; t < pressed; ++t) actors.push_back({{0, t, 0, false, PlannedCut::Kind::Tap, 0}});
  for (int b : gadgets.bubbling) actors.push_back({{0, pressed + b, 0, false, PlannedCut::Kind::Tap, 0}});
  for (int b = 0; b < gadgets.balloons; ++b) actors.push_back({{0, b, 0, false, PlannedCut::Kind::Burst, 0}});
  std::vector<int> firstFrames, gaps;
  TimingGrid(k, firstFrames, gaps);
  std::vector<Plan> out;
  std::vector<PlannedCut> cur;
  std::vector<bool> used(actors.size(), false);
  std::function<void()> rec = [&] {
    if (static_cast<int>(cur.size()) == k) {
      std::vector<PlannedCut> timed = cur;
      std::function<void(size_t, int)> place = [&](size_t i, int frame) {
        if (i == timed.size()) {
          out.push_back(Plan{timed});
          return;
        }
        if (i == 0) {
          for (int f : firstFrames) {
            timed[0].frame = f;
            place(1, f);
          }
          return;
        }
        // One finger: the next action waits for the one before it to lift.
        for (int g : gaps) {
          if (g < ActionFrames(timed[i - 1]) + 2) continue;
          timed[i].frame = frame + g;
          place(i + 1, frame + g);
        }
      };
      place(0, 0);
      return;
    }
    for (size_t a = 0; a < actors.size(); ++a) {
      if (used[a]) continue;
      used[a] = true;
      for (const PlannedCut& v : actors[a]) {
        cur.push_back(v);
        rec();
        cur.pop_back();
      }
      used[a] = false;
    }
  };
  rec();
  return out;
}

std::vector<Plan> Enumerate(const std::vector<int>& segs, int k, bool laterSweeps) {
  // Several cuts aim at the middle of their ropes, or with `laterSweeps` every cut after the
  // first is a sweep at that height.
  std::vector<int> firstFrames, gaps;
  TimingGrid(k, firstFrames, gaps);
  const int G = static_cast<int>(gaps.size());
  std::vector<Plan> out;
  int R = static_cast<int>(segs.size());
  // Ordered choices of k distinct ropes.
  std::vector<std::vector<int>> seqs;
  std::vector<int> cur;
  std::vector<bool> used(static_cast<size_t>(R), false);
  std::function<void()> rec = [&] {
    if (static_cast<int>(cur.size()) == k) { seqs.push_back(cur); return; }
    for (int i = 0; i < R; ++i)
      if (!used[static_cast<size_t>(i)]) {
        used[static_cast<size_t>(i)] = true;
        cur.push_back(i);
        rec();
        cur.pop_back();
        used[static_cast<size_t>(i)] = false;
      }
  };
  rec();
  if (k == 1) {
    // Long level swipes, which may cut several ropes at once and keep cutting a swinging rope
    // when moved a few frames.
    for (int f = 15; f <= 240; f += 5)
      for (int r = 0; r < R; ++r)
        for (int third : {1, 2}) {
          Plan p;
          int n = segs[static_cast<size_t>(r)];
          p.cuts.push_back({f, r, std::clamp((third * n) / 3, 0, std::max(0, n - 1)), true});
          out.push_back(std::move(p));
        }
  }
  auto segment = [&](int rope, int choice) {
    int n = segs[static_cast<size_t>(rope)];
    int s = choice == 0 ? n / 3 : (choice == 1 ? (2 * n) / 3 : n / 2);
    return std::clamp(s, 0, std::max(0, n - 1));
  };
  for (auto& seq : seqs) {
    // Segment choices: a third and two thirds down a single rope; the middle of each of several.
    int segCombos = k == 1 ? 2 : 1;
    for (int sc = 0; sc < segCombos; ++sc) {
      int gapCombos = 1;
      for (int i = 1; i < k; ++i) gapCombos *= G;
      for (int f1 : firstFrames)
        for (int gc = 0; gc < gapCombos; ++gc) {
          Plan p;
          int frame = f1, g = gc;
          for (int i = 0; i < k; ++i) {
            int rope = seq[static_cast<size_t>(i)];
            if (i > 0) {
              frame += gaps[static_cast<size_t>(g % G)];
              g /= G;
            }
            p.cuts.push_back({frame, rope, segment(rope, k == 1 ? sc : 2), laterSweeps && i > 0});
          }
          out.push_back(std::move(p));
        }
    }
  }
  return out;
}

struct Outcome {
  int index;
  int won;   // 1 won (the round), 0 lost, 2 a bonus pin, -1 neither
};

// Runs plans in worker processes; each child writes (index, outcome) pairs to a pipe.
std::vector<Outcome> RunAll(GameMode mode, int level, const std::vector<Plan>& plans, int workers, uint64_t seed,
                            double secondsLeft, const RoundContext& ctx) {
  std::vector<Outcome> out;
  workers = std::max(1, workers);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondsLeft);
  auto kids = ForkWorkers(workers, [&](int w, int fd) {
    for (size_t i = static_cast<size_t>(w); i < plans.size(); i += static_cast<size_t>(workers)) {
      if (std::chrono::steady_clock::now() > deadline) break;
      auto r = RunPlan(mode, level, plans[i], seed, 1200, ctx).result;
      const int code = RoundWon(r, ctx) ? 1 : (r.outcome == "lost" ? 0 : (r.outcome == "bonus" ? 2 : -1));
      Outcome oc{static_cast<int>(i), code};
      if (!WriteAll(fd, {reinterpret_cast<const char*>(&oc), sizeof oc})) break;
    }
  });
  for (auto& [pid, rfd] : kids) {
    Outcome oc;
    while (read(rfd, &oc, sizeof oc) == sizeof oc) out.push_back(oc);
    close(rfd);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  std::sort(out.begin(), out.end(), [](const Outcome& a, const Outcome& b) { return a.index < b.index; });
  return out;
}

// One search: the whole level, or one round of it after the cuts that won the rounds before.
struct Stage {
  RoundContext ctx;
  int offset = 0;  // frame the round's plans count from
};

void SolveStage(GameMode mode, int level, const SolveOptions& o, const Stage& st, SolveReport& rep,
                const std::function<double()>& elapsed) {
  const RoundContext& ctx = st.ctx;
  auto segs = RopeSegments(mode, level, ctx);
  rep.ropes = static_cast<int>(segs.size());
  rep.solved = false;
  const LevelGadgets gadgets = CountGadgets(mode, level);
  const int actors = rep.ropes + gadgets.dragPads + gadgets.spinPads + gadgets.crates + gadgets.pumps +
                     gadgets.pressables + static_cast<int>(gadgets.bubbling.size()) + gadgets.balloons;
  const bool withGadgets = actors > rep.ropes;
  if (actors == 0) {
    rep.note = "no ropes to cut";
    return;
  }
  auto shifted = [&](std::vector<Plan> ps) {
    for (auto& p : ps)
      for (auto& c : p.cuts) c.frame += st.offset;
    return ps;
  };
  auto enumerate = [&](int k, bool sweeps) {
    return shifted(withGadgets ? EnumerateWithGadgets(segs, gadgets, k) : Enumerate(segs, k, sweeps));
  };
  auto run = [&](const Plan& p) { return RunPlan(mode, level, p, o.seed, 1200, ctx); };
  const Plan* best = nullptr;
  std::vector<Plan> plans;
  // Each number of cuts is tried with aimed swipes first, then with every cut after the first
  // made a sweep: a rope swinging on a hanger moves too fast for a short swipe to stay on it.
  std::vector<std::pair<int, bool>> stages;  // (actions, later cuts swept)
  for (int k = 1; k <= std::min(o.maxCuts, actors); ++k) {
    stages.push_back({k, false});
    if (k >= 2 && !withGadgets) stages.push_back({k, true});
  }
  for (auto [k, sweeps] : stages) {
    if (rep.solved) break;
    plans = enumerate(k, sweeps);
    int budget = o.maxSimulations - rep.simulations;
    if (budget <= 0 || elapsed() > o.maxSeconds) break;
    if (static_cast<int>(plans.size()) > budget) {
      // Keep an even spread of the grid rather than its first rope orders only.
      std::vector<Plan> kept;
      double step = static_cast<double>(plans.size()) / budget;
      for (int i = 0; i < budget; ++i) kept.push_back(std::move(plans[static_cast<size_t>(i * step)]));
      plans = std::move(kept);
    }
    auto results = RunAll(mode, level, plans, o.workers, o.seed, o.maxSeconds - elapsed(), ctx);
    rep.simulations += static_cast<int>(results.size());
    rep.plansTried = static_cast<int>(results.size());
    rep.plansWon = 0;
    // Winners first by how early they finish; each is checked for a human's margin.
    std::vector<int> winners;
    for (auto& r : results) {
      if (r.won == 1) { ++rep.plansWon; winners.push_back(r.index); }
      if (r.won == 0 && rep.losing.events().empty()) rep.losing = Joined(ctx.before, run(plans[static_cast<size_t>(r.index)]).script);
      if (r.won == 2 && rep.bonus.events().empty()) rep.bonus = Joined(ctx.before, run(plans[static_cast<size_t>(r.index)]).script);
    }
    // Prefer the middle of the longest run of winning start times of one plan shape: the
    // timing a player most easily hits.
    std::map<std::string, std::vector<int>> groups;
    for (int idx : winners) {
      const Plan& p = plans[static_cast<size_t>(idx)];
      std::string key;
      for (size_t c = 0; c < p.cuts.size(); ++c)
        key += std::string(p.cuts[c].sweep ? "w" : "") + std::to_string(static_cast<int>(p.cuts[c].kind)) + ":" +
               std::to_string(p.cuts[c].amount) + ":" + std::to_string(p.cuts[c].rope) + "/" + std::to_string(p.cuts[c].segment) + "/" +
               std::to_string(c ? p.cuts[c].frame - p.cuts[0].frame : 0) + ";";
      groups[key].push_back(idx);
    }
    std::vector<std::pair<int, int>> candidates;  // (run length, plan index)
    for (auto& [key, idxs] : groups) {
      std::sort(idxs.begin(), idxs.end(), [&](int a, int b) {
        return plans[static_cast<size_t>(a)].cuts[0].frame < plans[static_cast<size_t>(b)].cuts[0].frame;
      });
      size_t runStart = 0;
      for (size_t i = 1; i <= idxs.size(); ++i) {
        bool breaks = i == idxs.size() || plans[static_cast<size_t>(idxs[i])].cuts[0].frame -
                                                  plans[static_cast<size_t>(idxs[i - 1])].cuts[0].frame > 15;
        if (!breaks) continue;
        size_t len = i - runStart;
        candidates.push_back({static_cast<int>(len), idxs[runStart + len / 2]});
        runStart = i;
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [len, idx] : candidates) {
      if (elapsed() > o.maxSeconds) break;
      PlanRun r = run(plans[static_cast<size_t>(idx)]);
      rep.simulations += 1 + 2 * o.margin + 1;
      if (!RoundWon(r.result, ctx)) continue;
      if (!WinsWithMarginIn(mode, level, r.script, o.margin, o.seed, ctx)) continue;
      rep.winning = r.script;
      rep.fewestCuts = k;
      rep.solved = true;
      best = &plans[static_cast<size_t>(idx)];
      break;
    }
    if (!winners.empty() && !rep.solved) rep.note = "wins found but none with a " + std::to_string(o.margin) + "-frame margin";
  }
  if (rep.solved) rep.note.clear();
  if (rep.solved && rep.losing.events().empty()) {
    // A losing script shows the level can be lost: look among the plans of the winning stage
    // played on past their early stop, then among plans with one cut more, then among plans
    // that cut every rope (every ball may need its own wrong release).
    for (int k : {rep.fewestCuts, std::min(rep.fewestCuts + 1, actors), actors}) {
      if (!rep.losing.events().empty()) break;
      auto more = k == rep.fewestCuts ? plans : enumerate(k, false);
      size_t step = std::max<size_t>(1, more.size() / 2000);
      for (size_t i = 0; i < more.size() && elapsed() < o.maxSeconds; i += step) {
        PlanRun r = run(more[i]);
        ++rep.simulations;
        if (r.result.outcome == "lost" ||
            (!ctx.rounds && r.result.settled && LosesInFull(mode, level, r.script, o.seed))) {
          rep.losing = Joined(ctx.before, r.script);
          break;
        }
      }
    }
  }
  if (rep.solved && best) {
    // Width of the timing window: shift the round's script until it stops winning.
    int lo = 0, hi = 0;
    for (int d = -1; d >= -90; --d) {
      if (!Wins(mode, level, ShiftScript(rep.winning, d), o.seed, ctx)) break;
      lo = d;
    }
    for (int d = 1; d <= 90; ++d) {
      if (!Wins(mode, level, ShiftScript(rep.winning, d), o.seed, ctx)) break;
      hi = d;
    }
    rep.widestWindow = rep.widestWindow == 0 ? hi - lo + 1 : std::min(rep.widestWindow, hi - lo + 1);
    rep.simulations += (hi - lo) + 2;
  } else if (!rep.solved && rep.note.empty()) {
    rep.note = "no winning plan within the budget";
  }
}

// Rounds of the level, and the frame each round after the first can be played from: reached,
// and the camera come to rest there.
int RoundCount(GameMode mode, int level) {
  SimOptions o;
  o.mode = mode;
  o.level = level;
  o.maxFrames = 1;
  int rounds = 1;
  o.onFrame = [&](uint64_t) {
    auto* gc = GameController::Instance;
    if (gc && gc->levelMap) rounds = ProgressOf(*gc->levelMap).rounds;
  };
  SimulateLevel(o, nullptr);
  return rounds;
}

int RoundStart(GameMode mode, int level, const eng::InputScript& before, int round) {
  SimOptions o;
  o.mode = mode;
  o.level = level;
  o.maxFrames = kRoundLevelFrames;
  int start = -1;
  bool moved = false;
  eng::Vec3 last{1e9f, 1e9f, 0};
  o.onFrame = [&](uint64_t frame) {
    auto* gc = GameController::Instance;
    if (start >= 0 || !gc || !gc->levelMap || !gc->camTransform) return;
    const eng::Vec3 rig = gc->camTransform->transform().localPosition();
    const bool still = eng::Vec3::Distance(rig, last) < 0.01f;
    last = rig;
    if (ProgressOf(*gc->levelMap).round < round) return;
    // The camera first travels to the round (a special round waits 1.7 s before it goes).
    if (!still) moved = true;
    else if (moved) start = static_cast<int>(frame);
  };
  o.stopWhenSettled = false;
  SimulateLevel(o, &before);
  return start;
}

}  // namespace

SolveReport SolveLevel(GameMode mode, int level, const SolveOptions& o) {
  auto t0 = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  SolveReport rep;
  // One main scene for every simulation, here and in the workers forked from here.
  std::optional<LevelSimulator> sim;
  if (!LevelSimulator::Current()) sim.emplace();
  const int rounds = RoundCount(mode, level);
  if (rounds <= 1) {
    SolveStage(mode, level, o, Stage{}, rep, elapsed);
    if (rep.solved && rep.losing.events().empty()) rep.note = "no losing plan found";
    rep.seconds = elapsed();
    return rep;
  }
  // Round by round: each round's search forks from the start of that round, after the cuts
  // that won the rounds before it.
  eng::InputScript before;
  SolveReport total;
  for (int r = 0; r < rounds; ++r) {
    const int start = r == 0 ? 0 : RoundStart(mode, level, before, r);
    SolveReport part;
    part.losing = total.losing;
    part.bonus = total.bonus;
    if (start < 0) {
      total.note = "round " + std::to_string(r + 1) + " is never reached";
      break;
    }
    Stage st;
    st.ctx = {&before, r, true, static_cast<uint64_t>(start)};
    st.offset = start;
    SolveStage(mode, level, o, st, part, elapsed);
    total.simulations += part.simulations;
    total.plansTried += part.plansTried;
    total.plansWon += part.plansWon;
    total.fewestCuts += part.fewestCuts;
    total.ropes += part.ropes;
    total.widestWindow = r == 0 ? part.widestWindow : std::min(total.widestWindow, part.widestWindow);
    total.losing = part.losing;
    total.bonus = part.bonus;
    if (!part.solved) {
      total.note = "round " + std::to_string(r + 1) + ": " + part.note;
      break;
    }
    before = Joined(&before, part.winning);
    if (r == rounds - 1) {
      total.solved = true;
      total.winning = before;
    }
  }
  if (total.solved && total.losing.events().empty()) total.note = "no losing plan found";
  total.seconds = elapsed();
  return total;
}

}  // namespace game
