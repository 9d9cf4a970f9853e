/*
 * Builds candidate levels out of a recipe and decides whether one is worth keeping. ComposeLevel
 * draws sizes, positions and choices from one seeded stream and gives back both the level JSON and
 * a list of plain shapes, so the geometry can be tested without physics. JudgeLevel then works
 * through its tests in a fixed order, shapes, a first second at rest, an idle run, the solver, the
 * gadgets and last the checker, and stops at the first that fails. Fingerprints stand apart from
 * this: StructureOf and AddSolution fill one and Distance compares two. The simulated steps load
 * the level by its number, so the candidate's file must be in place before JudgeLevel runs.
 */
#include "game/sim/generator.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/physics/physics.hpp"
#include "game/assets.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/rope.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/generator_kit.hpp"
#include "game/sim/level_sim.hpp"

namespace game {

using eng::Vec2;
using OJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

// These are the spellings a recipe must use. The composing code compares the same strings, so a
// name added here passes ParseRecipe but puts nothing in a level until a composing step asks for
// it.
const std::vector<std::string> kBlocks = {"rope", "swing", "double", "crate", "ramp", "steps", "quarterpipe",
                                          "drop", "spikes", "water", "saw", "gate", "second",
                                          "cannon", "portal", "door", "glass", "bomb", "tnt"};

using namespace compose;

Recipe ParseRecipe(const std::string& text, std::string& error) {
  Recipe r;
  error.clear();
  // The last argument turns exceptions off: malformed text comes back as a discarded value, which
  // the next test catches together with valid JSON that is not an object.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the recipe is not a JSON object";
    return Recipe{};
  }
  try {
    // A missing key keeps the default set in Recipe, while a key of the wrong type throws and ends
    // in the catch below.
    r.name = j.value("name", r.name);
    if (j.contains("allow")) r.allow = j.at("allow").get<std::vector<std::string>>();
    if (j.contains("introduce")) r.introduce = j.at("introduce").get<std::vector<std::string>>();
    if (j.contains("band")) {
      auto band = j.at("band").get<std::vector<double>>();
      // Equal ends are accepted, so [3, 3] is a valid band; [5, 2] or a single number throws into
      // the catch below and is reported as a bad recipe.
      if (band.size() != 2 || band[0] > band[1]) throw std::runtime_error("band must be [low, high]");
      r.minDifficulty = band[0];
      r.maxDifficulty = band[1];
    }
    r.count = j.value("count", r.count);
    r.seed = j.value("seed", r.seed);
    r.minActions = j.value("minActions", r.minActions);
    r.theme = j.value("theme", r.theme);
    r.minDistance = j.value("minDistance", r.minDistance);
  } catch (const std::exception& e) {
    error = std::string("bad recipe: ") + e.what();
    return Recipe{};
  }
  // From here on no check stops the next, and each overwrites `error`, so of several faults the
  // last one found is reported.
  for (auto& b : r.allow)
    if (std::find(kBlocks.begin(), kBlocks.end(), b) == kBlocks.end()) error = "unknown block \"" + b + "\"";
  for (auto& b : r.introduce)
    if (!Allowed(r, b)) error = "introduced block \"" + b + "\" is not allowed";
  static const char* kStyles[] = {"wood", "stone", "metal", "ice"};
  if (std::none_of(std::begin(kStyles), std::end(kStyles), [&](const char* s) { return r.theme == s; }))
    error = "unknown theme \"" + r.theme + "\"";
  if (r.count < 1 || r.minActions < 1 || r.minActions > 3) error = "count and minActions must be positive (minActions at most 3)";
  // ComposeLevel picks a start with no fallback, unlike the middle and the hazard, so a recipe
  // without one has to be refused here.
  if (AllowedOf(r, {"rope", "swing", "double", "crate"}).empty()) error = "the recipe allows no start block";
  if (!error.empty()) return Recipe{};
  return r;
}

// The order of the draws is part of the result: adding, removing or moving one changes the numbers
// that follow it, and so the levels that existing seeds give.
Composed ComposeLevel(const Recipe& r, int index) {
  // The multiplier is odd, so different indices give different products in 64 bits and therefore
  // different seeds; index 0 uses the recipe's seed as it is.
  Draw d(r.seed ^ (static_cast<uint64_t>(index) * 0xD1B54A32D192ED03ull));
  Builder b;
  b.style = r.theme;
  Composed out;
  // The ball starts on side s; it travels towards -s, where the pins are.
  const float s = (d.Next() & 1) ? 1.0f : -1.0f;
  auto starts = IntroducedOf(r, AllowedOf(r, {"rope", "swing", "double", "crate"}));
  auto middles = IntroducedOf(r, AllowedOf(r, {"ramp", "steps", "quarterpipe", "drop", "cannon", "portal"}));
  auto hazards = IntroducedOf(r, AllowedOf(r, {"spikes", "water", "saw"}));
  const std::string start = d.Pick(starts);
  // A recipe may leave the middle out, in which case "drop" stands in, a name for which no ground
  // is laid in the branches below.
  const std::string middle = middles.empty() ? "drop" : d.Pick(middles);
  const std::string hazard = hazards.empty() ? "" : d.Pick(hazards);
  out.blocks = {start, middle};
  if (!hazard.empty()) out.blocks.push_back(hazard);

  // Where the middle block catches the ball, and where it lets it go.
  const float x0 = s * d.Range(1.6f, 3.4f);
  const float y0 = d.Range(2.4f, 4.2f);
  // y0 is at least 2.4 and yM at most 0.2, which leaves 2.2 or more between the ball's height and
  // the low end of the middle block.
  const float yM = d.Range(-2.0f, 0.2f);
  // Each branch that lays ground moves this exit point to its own low end; the floor, and through
  // it the pins' height, is then placed from it.
  float exitX = x0, exitY = yM;
  if (middle == "ramp") {
    const float rise = d.Range(0.8f, 2.0f), len = d.Range(3.6f, 5.0f);
    // The high end lies 1.0 outside the ball so that the ball comes down on the slope. With s = 1,
    // x0 = 2 and len = 4 the ramp runs from x = 3 down to x = -1.
    const float xa = x0 + s * 1.0f, xb = x0 + s * 1.0f - s * len;
    b.Ground({{xa, yM + rise}, {xb, yM}, {xb, yM - 0.6f}, {xa, yM + rise - 0.6f}});
    exitX = xb;
    exitY = yM;
  } else if (middle == "steps") {
    const int steps = d.Int(2, 4);
    const float w = d.Range(1.1f, 1.5f), drop = d.Range(0.5f, 0.9f);
    // Begins at the top step, so that the last one ends up at yM: 3 steps with a drop of 0.6 and
    // yM = -1 have their tops at 0.2, -0.4 and -1.0.
    float x = x0 + s * 0.9f, y = yM + drop * static_cast<float>(steps - 1);
    for (int i = 0; i < steps; ++i) {
      const float xa = x, xb = x - s * w;
      b.Ground({{std::min(xa, xb), y}, {std::max(xa, xb), y}, {std::max(xa, xb), y - 0.5f}, {std::min(xa, xb), y - 0.5f}});
      x = xb;
      y -= drop;
    }
    exitX = x;
    // The loop lowers y once more after the last step, so one drop is added back to get that
    // step's top.
    exitY = y + drop;
  } else if (middle == "quarterpipe") {
    // A curve from steep to flat: the ball leaves it fast along the flat.
    const float rad = d.Range(1.8f, 2.8f), flat = d.Range(1.0f, 2.2f);
    // The arc's centre is set so that its steep outer lip, at c.x + s * rad, stands 1.0 outside
    // the ball, and its lowest point touches yM.
    const Vec2 c{x0 + s * 1.0f - s * rad, yM + rad};
    std::vector<Vec2> pts;
    // Seven points over a quarter turn: k = 0 is the lip at the height of c, k = 6 the bottom at
    // yM right below c, where the flat part begins.
    for (int k = 0; k <= 6; ++k) {
      const float a = 1.5707963f * static_cast<float>(k) / 6.0f;
      pts.push_back({c.x + s * rad * std::cos(a), c.y - rad * std::sin(a)});
    }
    pts.push_back({c.x - s * flat, yM});
    pts.push_back({c.x - s * flat, yM - 0.6f});
    pts.push_back({c.x + s * rad + s * 0.4f, yM - 0.6f});
    pts.push_back({c.x + s * rad + s * 0.4f, c.y});
    // Mirroring for the other side turns the outline's winding round; reversing the points gives
    // both sides the same order.
    if (s < 0) std::reverse(pts.begin(), pts.end());
    b.Ground(pts);
    exitX = c.x - s * flat;
    exitY = yM;
  } else if (IsGadgetMiddle(middle)) {
    // It carries the ball over the floor: the floor may begin right past it.
    exitX = x0 - s * 1.2f;
    exitY = yM;
  }

  // The start: the ball on the outer side, above the middle block.
  std::vector<std::string> balls;
  Vec2 ball{x0, y0};
  if (start == "crate") {
    const Vec2 size{d.Range(1.0f, 1.6f), 1.0f};
    // The ball's centre is 0.5 above the crate's top. With y0 = 3 and a crate 1.0 high, the top is
    // at 2.5 and the crate's centre at 2.0.
    const Vec2 crate{x0, y0 - 0.5f - size.y * 0.5f};
    b.Shelf(x0 - size.x * 0.5f - 0.3f, x0 + size.x * 0.5f + 0.3f, crate.y - size.y * 0.5f, 0.4f);
    b.Crate(crate, size);
    balls.push_back(b.Ball(ball));
  } else if (start == "double") {
    // The ball is made first because both ropes are tied to it by its id. Cutting one rope leaves
    // it swinging from the other.
    const std::string id = b.Ball(ball);
    const float w1 = d.Range(1.0f, 2.2f), w2 = d.Range(1.0f, 2.2f), h = d.Range(1.6f, 2.8f);
    b.Rope({x0 - w1, y0 + h}, ball, 0.5f, id);
    b.Rope({x0 + w2, y0 + h + d.Range(-0.4f, 0.4f)}, ball, 0.5f, id);
    balls.push_back(id);
  } else if (start == "swing") {
    // Held out to the side: it swings in over the middle block when the level starts.
    const float dx = d.Range(1.4f, 2.6f), h = d.Range(1.2f, 2.4f);
    const Vec2 anchor{x0 - s * 0.4f, y0 + h + 1.0f};
    // The ball moves away from x0 here and hangs h below the anchor. With s = 1, x0 = 2 and dx = 2
    // the anchor is at x = 1.6 and the ball at 3.6, so it swings inwards.
    ball = {anchor.x + s * dx, y0 + 1.0f};
    balls.push_back(b.Ball(ball));
    b.Rope(anchor, ball, 0.5f, balls.back());
  } else {
    const std::string id = b.Ball(ball);
    b.Rope({x0, y0 + d.Range(1.2f, 2.6f)}, ball, 0.5f, id);
    balls.push_back(id);
  }

  // The target: pins on a floor beyond the middle block's exit, against a wall.
  const float floorY = std::min(exitY - d.Range(1.8f, 3.4f), -5.6f);
  // The floor is held at least 1.6 above the bottom of the view, however low the exit put it.
  float floorY2 = std::max(floorY, kBottom + 1.6f);
  const float wallX = -s * 5.4f;
  // The floor begins at the exit or up to 0.8 back towards the start side, so a ball that rolls
  // off slowly still has floor beneath it.
  float floorFrom = exitX + s * d.Range(0.0f, 0.8f);
  if (IsGadgetMiddle(middle)) LiftTarget(b, d, s, x0, yM, floorY2, floorFrom);
  b.Ground({{std::min(wallX, floorFrom), floorY2}, {std::max(wallX, floorFrom), floorY2},
            {std::max(wallX, floorFrom), floorY2 - 0.8f}, {std::min(wallX, floorFrom), floorY2 - 0.8f}});
  // As thick as it is high above the floor, this shelf is a wall standing on it, 0.5 wide and
  // reaching inwards from wallX.
  b.Shelf(std::min(wallX, wallX + s * 0.5f), std::max(wallX, wallX + s * 0.5f), floorY2 + 2.4f, 2.4f);
  const int pins = d.Int(3, 5);
  // Pins are counted from the wall outwards, so the last one is the first the ball meets. With s =
  // 1, pinFrom = -4.5 and 3 pins they stand at -4.5, -4.0 and -3.5.
  const float pinFrom = wallX + s * d.Range(0.9f, 1.6f);
  for (int i = 0; i < pins; ++i) b.Pin({pinFrom + s * 0.5f * static_cast<float>(i), floorY2});
  const Target target{s, floorY2, floorFrom, pinFrom, pinFrom + s * 0.5f * static_cast<float>(pins - 1)};
  if (IsGadgetMiddle(middle)) GadgetMiddle(middle, b, d, x0, y0, yM, target);
  // The number is drawn only when the door is allowed but not introduced, so changing either list
  // for "door" also shifts the later draws.
  const bool door = Allowed(r, "door") && (Introduces(r, "door") || (d.Next() % 2) == 0);
  if (door) {
    DoorGate(b, d, target);
    out.blocks.push_back("door");
  }

  // A crate standing in the ball's way: tapped away in time, or the ball stops at it.
  if (Allowed(r, "gate") && !door) {
    const float outer = target.lastPin;
    const Vec2 size{d.Range(0.5f, 0.9f), d.Range(1.2f, 2.0f)};
    const float x = outer + s * (0.5f + size.x * 0.5f + d.Range(0.0f, 0.8f));
    // The crate's outer side must end more than 0.2 short of the floor's edge, else it is left
    // out. With s = 1, x = -2.3 and a width of 0.6 that side is at -2.0, so floorFrom must be
    // above -1.8.
    if ((x - floorFrom) * s < -size.x * 0.5f - 0.2f) {
      b.Crate({x, floorY2 + size.y * 0.5f}, size);
      out.blocks.push_back("gate");
    }
  }
  // Has to follow the door and the gate: it reads out.blocks and adds nothing when either is
  // listed, since its pieces would take the same stretch of floor.
  BlastBlocks(r, b, d, target, out.blocks);
  // A pit under the start side catches a ball let go at the wrong moment.
  if (!hazard.empty()) {
    // The pit starts 0.2 past the floor's edge and runs to the outer side; for s = -1 the two ends
    // swap, hence the min and max in the call.
    const float pitFrom = floorFrom + s * 0.2f, pitTo = s * 5.4f;
    const float bottom = kBottom + 0.6f;
    b.Hazard(hazard, std::min(pitFrom, pitTo), std::max(pitFrom, pitTo), bottom);
  }
  // A second ball, hung over the pins: it must drop after the first has cleared the way.
  if (Allowed(r, "second") && ((d.Next() % 3) == 0 || Introduces(r, "second"))) {
    // Hangs 0.25 to the start side of the row's middle: 4 pins span 1.5, with their middle 0.75
    // from pinFrom, and the ball is at 1.0.
    const Vec2 at{pinFrom + s * 0.25f * static_cast<float>(pins), d.Range(floorY2 + 4.0f, std::min(floorY2 + 6.0f, yM - 1.2f))};
    const std::string id = b.Ball(at, 0.45f);
    // The anchor is kept 0.4 below the top of the view, which shortens the rope of a ball hung
    // high.
    b.Rope({at.x, std::min(at.y + d.Range(1.4f, 2.4f), kTop - 0.4f)}, at, 0.45f, id);
    out.blocks.push_back("second");
  }

  // The ordered JSON type writes keys in the order given here, so the same candidate gives the
  // same text.
  OJson level = {{"format", 1},
                 {"root",
                  {{"name", "Level"},
                   {"components", OJson::array({{{"type", "LevelMap"}, {"levelSub", r.name}, {"isTut", false}}})},
                   {"children", OJson::array({{{"name", "Template"},
                                               {"children", OJson::array({{{"name", "Dynamic"}, {"children", b.dynamic}},
                                                                          {{"name", "Static"}, {"children", b.statics}}})}}})}}}};
  out.json = level.dump(1);
  out.shapes = std::move(b.shapes);
  return out;
}

// The switch has no default, so a compiler can warn when a new verdict lacks its text. Count is
// only the number of verdicts and falls through to "?".
const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::Kept: return "kept";
    case Verdict::Overlap: return "overlap at the start";
    case Verdict::OutOfView: return "outside the view";
    case Verdict::HalfView: return "leaves the view half empty";
    case Verdict::MovesAtRest: return "moves before the first input";
    case Verdict::IdleWins: return "won by doing nothing";
    case Verdict::Unsolved: return "no win with the margin";
    case Verdict::FewActions: return "too few actions";
    case Verdict::NotLosable: return "no losing plan";
    case Verdict::OutOfBand: return "outside the difficulty band";
    case Verdict::Decoy: return "a gadget left out of the win";
    case Verdict::CheckFails: return "the checker turns it down";
    case Verdict::NearCopy: return "a near-copy";
    case Verdict::Count: break;
  }
  return "?";
}

namespace {
struct Box {
  Vec2 lo, hi;
};
Box Bounds(const Shape& s) {
  if (s.kind == Shape::Kind::Circle) return {{s.at.x - s.radius, s.at.y - s.radius}, {s.at.x + s.radius, s.at.y + s.radius}};
  if (s.kind == Shape::Kind::Box) return {s.at - s.half, s.at + s.half};
  // Starts inside out so that the first point sets both corners. A polygon without points stays
  // that way, and Overlap then turns it down before it averages the points.
  Box b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
  for (Vec2 p : s.points) {
    b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y)};
    b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y)};
  }
  return b;
}
// A circle becomes 16 points on its rim, so its outline lies slightly inside the true circle, by
// about 0.01 for a radius of 0.5.
std::vector<Vec2> Outline(const Shape& s) {
  if (s.kind == Shape::Kind::Polygon) return s.points;
  if (s.kind == Shape::Kind::Box)
    return {{s.at.x - s.half.x, s.at.y - s.half.y}, {s.at.x + s.half.x, s.at.y - s.half.y},
            {s.at.x + s.half.x, s.at.y + s.half.y}, {s.at.x - s.half.x, s.at.y + s.half.y}};
  std::vector<Vec2> pts;
  for (int k = 0; k < 16; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / 16.0f;
    pts.push_back({s.at.x + s.radius * std::cos(a), s.at.y + s.radius * std::sin(a)});
  }
  return pts;
}
// Counts the edges crossed by a ray going right from p; an odd number means inside. Testing one
// end with > and the other with its opposite counts a shared corner once and skips level edges, so
// the division never meets zero.
bool Inside(const std::vector<Vec2>& poly, Vec2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i], c = poly[j];
    if ((a.y > p.y) != (c.y > p.y) && p.x < (c.x - a.x) * (p.y - a.y) / (c.y - a.y) + a.x) in = !in;
  }
  return in;
}
// Each segment's ends must lie strictly on opposite sides of the other. Segments that only touch,
// or lie along one line, do not count as crossing.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 e) {
  auto cross = [](Vec2 o, Vec2 p, Vec2 q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
  const float d1 = cross(c, e, a), d2 = cross(c, e, b), d3 = cross(a, b, c), d4 = cross(a, b, e);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}
// Shapes shrunk a little first: resting on a floor is touching, not overlapping.
bool Overlap(const Shape& a, const Shape& b) {
  Box ba = Bounds(a), bb = Bounds(b);
  // A cheap test on the bounding boxes first; <= lets boxes that share an edge pass as apart.
  if (ba.hi.x <= bb.lo.x || bb.hi.x <= ba.lo.x || ba.hi.y <= bb.lo.y || bb.hi.y <= ba.lo.y) return false;
  auto shrink = [](const Shape& s) {
    Shape t = s;
    if (t.kind == Shape::Kind::Circle) t.radius = std::max(0.0f, t.radius - 0.03f);
    else if (t.kind == Shape::Kind::Box) t.half = {std::max(0.0f, t.half.x - 0.03f), std::max(0.0f, t.half.y - 0.03f)};
    else {
      // Corners move 0.03 towards the average of the points, not square to the edges, so a long
      // thin outline draws in its ends more than its faces.
      Vec2 c{0, 0};
      for (Vec2 p : t.points) c = c + p;
      c = c * (1.0f / static_cast<float>(t.points.size()));
      for (Vec2& p : t.points) {
        Vec2 d = p - c;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Points close to the centre stay where they are, which keeps them from being pulled
        // across it and avoids dividing by zero.
        if (len > 0.06f) p = p - d * (0.03f / len);
      }
    }
    return t;
  };
  const auto pa = Outline(shrink(a)), pb = Outline(shrink(b));
  for (size_t i = 0; i < pa.size(); ++i)
    for (size_t j = 0; j < pb.size(); ++j)
      if (SegmentsCross(pa[i], pa[(i + 1) % pa.size()], pb[j], pb[(j + 1) % pb.size()])) return true;
  // With no edges crossing, the shapes are either apart or one holds the other whole, so one point
  // of each settles it.
  return Inside(pa, pb[0]) || Inside(pb, pa[0]);
}
}  // namespace

Verdict CheckShapes(const std::vector<Shape>& shapes) {
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      const Shape &a = shapes[i], &b = shapes[j];
      // Pieces of ground may run into each other, as a floor and its wall do. A shape that is not
      // solid skips this test but still counts in the view tests below.
      if (!a.solid || !b.solid || (a.what == "ground" && b.what == "ground")) continue;
      if (Overlap(a, b)) return Verdict::Overlap;
    }
  // These too start inside out: a list with nothing but ground leaves them so and comes out as
  // HalfView.
  float lo = 1e9f, hi = -1e9f, left = 1e9f, right = -1e9f;
  for (const Shape& s : shapes) {
    const Box b = Bounds(s);
    // Ground may run on past the edges; what the player must see may not.
    if (s.what != "ground" && (b.lo.x < kLeft || b.hi.x > kRight || b.lo.y < kBottom || b.hi.y > kTop)) return Verdict::OutOfView;
    // Ground is left out of the extent, so a long floor cannot make an otherwise empty view look
    // used.
    if (s.what == "ground") continue;
    lo = std::min(lo, b.lo.y);
    hi = std::max(hi, b.hi.y);
    left = std::min(left, b.lo.x);
    right = std::max(right, b.hi.x);
  }
  // From the top third to the bottom fifth, and across most of the width.
  const float h = kTop - kBottom;
  if (hi < kTop - h / 3 || lo > kBottom + h / 5 || right - left < (kRight - kLeft) * 0.5f) return Verdict::HalfView;
  return Verdict::Kept;
}

namespace {
// Weights of a kind of piece in a 3 x 4 grid over the view.
void Grid(std::vector<double>& v, size_t base, Vec2 p, double w = 1) {
  // The clamp puts points on or past the edge into the outermost cells, which ground corners need
  // since ground may leave the view. Halfway across gives 1.5, column 1; the right edge gives 3,
  // held to 2.
  const int cx = std::clamp(static_cast<int>((p.x - kLeft) / (kRight - kLeft) * 3), 0, 2);
  const int cy = std::clamp(static_cast<int>((p.y - kBottom) / (kTop - kBottom) * 4), 0, 3);
  v[base + static_cast<size_t>(cy * 3 + cx)] += w;
}
// Three columns by four rows, as Grid lays them out; the two must change together.
constexpr size_t kCells = 12;
// Kinds of piece the structure print tells apart; the gadgets the composer places have kinds of
// their own, every other gadget counts as "gadget".
const std::vector<std::string> kKinds = {"Ball", "Pin", "Rope", "Ground", "WoodBox", "hazard", "gadget",
                                         "Cannon", "Portal", "Door", "Button", "Glass", "blast"};

// The numbers returned below are positions in kKinds, 5 for "hazard", 6 for "gadget" and the last
// for "blast", so reordering that list means changing them too.
size_t KindOf(const std::string& builder) {
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == builder) return i;
  if (builder == "Spikes" || builder == "Water" || builder == "Saw" || builder == "Laser") return 5;
  if (builder == "Bomb" || builder == "TNT") return kKinds.size() - 1;
  return 6;
}

// Adds up positions from the root down, so a piece is placed by its parents' offsets as well;
// rotation and scale are not taken into account. A node without a builder type still counts if it
// has a Hook component, as a gadget.
void Walk(const nlohmann::json& node, Vec2 offset, std::vector<double>& v) {
  if (!node.is_object()) return;
  Vec2 at = offset;
  if (auto p = node.find("position"); p != node.end() && p->is_array() && p->size() == 2 && (*p)[0].is_number())
    at = offset + Vec2{(*p)[0].get<float>(), (*p)[1].get<float>()};
  std::string type;
  if (auto b = node.find("builder"); b != node.end() && b->is_object()) type = b->value("type", "");
  if (type.empty())
    if (auto c = node.find("components"); c != node.end() && c->is_array())
      for (auto& comp : *c)
        if (comp.is_object() && comp.value("type", "") == "Hook") type = "Hook";
  if (!type.empty()) {
    const size_t kind = KindOf(type);
    // At a quarter for each corner, a four-cornered ground weighs 1 in the grid, as much as any
    // other piece.
    if (type == "Ground") {
      // A ground outline counts by its area's cells, corner by corner.
      for (auto& pt : node["builder"]["points"])
        if (pt.is_array() && pt.size() == 2 && pt[0].is_number()) Grid(v, kind * kCells, at + Vec2{pt[0].get<float>(), pt[1].get<float>()}, 0.25);
    } else {
      Grid(v, kind * kCells, at);
    }
    // The slots after the grids count pieces by kind wherever they stand, so levels made of the
    // same pieces in other places still come out partly alike.
    v[kKinds.size() * kCells + kind] += 1;
  }
  if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
    for (auto& c : *ch) Walk(c, at, v);
}

// The sum of differences over the sum of weights, which stays between 0 and 1 because no weight is
// negative. {2, 0} against {1, 1} gives 2 / 4 = 0.5; two vectors of zeros give 0.
double BrayCurtis(const std::vector<double>& a, const std::vector<double>& b) {
  double num = 0, den = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    num += std::abs(a[i] - b[i]);
    den += a[i] + b[i];
  }
  return den > 0 ? num / den : 0;
}
}  // namespace

// Holds 12 cells for each of the 13 kinds and then 13 counts, 169 in all. Text that does not parse
// leaves them at zero, which is at distance 0 from another such text and 1 from a level with
// pieces.
Fingerprint StructureOf(const std::string& levelJson) {
  Fingerprint f;
  f.structure.assign(kKinds.size() * kCells + kKinds.size(), 0);
  nlohmann::json j = nlohmann::json::parse(levelJson, nullptr, false);
  if (!j.is_discarded() && j.is_object() && j.contains("root")) Walk(j["root"], {0, 0}, f.structure);
  return f;
}

void AddSolution(Fingerprint& f, const eng::InputScript& win) {
  // Actions by kind and where they are made, their number, and when (in half seconds).
  std::vector<double> v(2 * kCells + 4 + 24, 0);
  // The vector holds 12 cells for swipes, 12 for "wdown", 4 slots for the number of actions and 24
  // for the timing.
  int actions = 0;
  uint64_t last = 0;
  for (auto& e : win.events()) {
    if (e.verb != "swipe" && e.verb != "wdown") continue;
    const size_t kind = e.verb == "swipe" ? 0 : 1;
    Grid(v, kind * kCells, e.verb == "swipe" ? (e.a + e.b) * 0.5f : e.a, 2);
    // Time is measured from the action before, or from frame 0 for the first, so events must come
    // in frame order. A gap of 95 frames lands in slot 3, and gaps of 690 or more share slot 23.
    const uint64_t gap = e.frame - last;
    v[2 * kCells + 4 + std::min<size_t>(23, gap / 30)] += 1;
    last = e.frame;
    ++actions;
  }
  // One action goes to slot 0, two to slot 1, three to slot 2 and four or more to slot 3; a script
  // without actions shares slot 0 with one.
  v[2 * kCells + static_cast<size_t>(std::min(actions, 4) - (actions > 0 ? 1 : 0))] += 3;
  f.solution = std::move(v);
}

// Structure alone decides while either side lacks a solution. Otherwise the shares add up to 1 and
// keep the result between 0 and 1: 0.3 in structure and 0.5 in solution give 0.38.
double Distance(const Fingerprint& a, const Fingerprint& b) {
  const double s = BrayCurtis(a.structure, b.structure);
  if (a.solution.empty() || b.solution.empty()) return s;
  return 0.6 * s + 0.4 * BrayCurtis(a.solution, b.solution);
}

namespace {
// True when a body that should wait for the player has moved in the first second.
bool MovesBeforeInput(int level) {
  SimOptions o;
  o.level = level;
  o.maxFrames = 60;
  std::vector<std::pair<eng::Rigidbody2D*, Vec2>> still;
  bool moved = false;
  o.onFrame = [&](uint64_t frame) {
    auto* gc = GameController::Instance;
    if (!gc || !gc->levelMap || !gc->levelMap->content) return;
    eng::GameObject* content = gc->levelMap->content.get();
    // Start positions are taken once, on the first of the early frames where the level is up and
    // has bodies that should keep still.
    if (still.empty() && frame <= 2) {
      // Movers: what hangs on a rope (the rope's own links and whatever its end holds).
      std::vector<eng::Rigidbody2D*> hung;
      for (Rope* r : content->GetComponentsInChildren<Rope>(false)) {
        for (auto& s : r->segmentRBs) hung.push_back(s.get());
        if (!r->segmentRBs.empty() && r->segmentRBs.back().get())
          for (BowlingBall* b : content->GetComponentsInChildren<BowlingBall>(false)) {
            eng::Rigidbody2D* rb = b->GetComponent<eng::Rigidbody2D>();
            // The rope is not asked what it holds: a ball whose centre is within 1.2 of the last
            // link is taken to hang on it and may swing freely.
            if (rb && (rb->position() - r->segmentRBs.back().get()->position()).Length() < 1.2f) hung.push_back(rb);
          }
      }
      for (eng::Rigidbody2D* rb : content->GetComponentsInChildren<eng::Rigidbody2D>(false))
        if (std::find(hung.begin(), hung.end(), rb) == hung.end()) still.push_back({rb, rb->position()});
      return;
    }
    // Tied to maxFrames above, as a shorter run would not reach this comparison. Only the place at
    // this frame counts, and a shift of up to 0.05 passes as settling.
    if (frame == 60)
      for (auto& [rb, at] : still)
        if ((rb->position() - at).Length() > 0.05f) moved = true;
  };
  SimulateLevel(o, nullptr);
  return moved;
}
}  // namespace

// Whether there is a win is asked first, since the number of cuts and the difficulty describe that
// win. Both ends of the band are still inside it.
Verdict JudgeSolution(const Recipe& r, const SolveReport& s) {
  if (!s.solved) return Verdict::Unsolved;
  if (s.fewestCuts < r.minActions) return Verdict::FewActions;
  if (s.losing.events().empty()) return Verdict::NotLosable;
  const double d = s.Difficulty();
  if (d < r.minDifficulty || d > r.maxDifficulty) return Verdict::OutOfBand;
  return Verdict::Kept;
}

Judged JudgeLevel(const Recipe& r, int level, const std::vector<Shape>& shapes, const SolveOptions& opts) {
  Judged j;
  j.verdict = CheckShapes(shapes);
  if (j.verdict != Verdict::Kept) return j;
  // One main scene for the whole judgement; the next candidate gets a new one.
  LevelSimulator sim;
  if (MovesBeforeInput(level)) {
    j.verdict = Verdict::MovesAtRest;
    return j;
  }
  SimOptions idle;
  idle.level = level;
  // Lets the idle run end once the level has come to rest.
  idle.stopWhenSettled = true;
  if (SimulateLevel(idle, nullptr).outcome == "won") {
    j.verdict = Verdict::IdleWins;
    return j;
  }
  SolveOptions o = opts;
  // With a limit of 1 cut and minActions of 2, no win the solver may look for could satisfy the
  // recipe, so the limit is raised to match.
  o.maxCuts = std::max(o.maxCuts, r.minActions);
  j.report = SolveLevel(GameMode::Normal, level, o);
  // -1 marks a level the solver did not win; the returns above leave the difficulty at 0, so read
  // it together with the verdict.
  j.difficulty = j.report.solved ? j.report.Difficulty() : -1;
  j.verdict = JudgeSolution(r, j.report);
  // Replays the win only for a level that is still kept, so an earlier reason is not replaced by
  // Decoy.
  if (j.verdict == Verdict::Kept && !GadgetsCarryTheWin(level, j.report.winning)) j.verdict = Verdict::Decoy;
  if (j.verdict != Verdict::Kept) return j;
  // The checker has the last word: what ships must pass it as it stands.
  ShippedLevel l{GameMode::Normal, level, AssetPath(LevelFilePath(GameMode::Normal, level)), "", "", ""};
  // Drops the level file's extension, so that the scripts lie beside it: a.json gets a.win.txt and
  // a.lose.txt.
  const fs::path base = fs::path(l.file).replace_extension("");
  l.winScript = base.string() + ".win.txt";
  l.loseScript = base.string() + ".lose.txt";
  // Each stream is a temporary that closes at the end of its statement, so both scripts are fully
  // written before CheckLevel is given their paths. They stay on disk even when the check fails.
  std::ofstream(l.winScript) << "# winning cuts found by slate-fable-solve\n" << j.report.winning.ToText();
  std::ofstream(l.loseScript) << "# cuts that lose\n" << j.report.losing.ToText();
  // Runs with the default margin of 3 frames and without the slow-motion pass.
  if (!CheckLevel(l).ok) j.verdict = Verdict::CheckFails;
  return j;
}

}  // namespace game
