/*
 * Builds the bowler mascot as a bone skeleton, paints every body part with vector shapes, and
 * publishes the result both as a skeleton and as three box art functions. Bowler() gathers bones,
 * skins, clips and the DrawPart callback; a bone's part name then selects the routine that paints
 * it in that bone's own space. Colours and variants come from the skin by string key, and the clip
 * name reaches the head and eyes so that the face can change. BoxArt looks the skeleton up at draw
 * time, so RegisterCharacter must have run before the art functions can show anything.
 */
#include "game/art/character.hpp"

#include <cmath>
#include <vector>

#include "engine/render/art_registry.hpp"
#include "engine/render/raster/canvas.hpp"
#include "engine/ui/skeleton_animation.hpp"

namespace game::art {
namespace {

using eng::BoneData;
using eng::BoneTimeline;
using eng::Canvas;
using eng::Color;
using eng::Ease;
using eng::Paint;
using eng::SkeletonClip;
using eng::SkeletonData;
using eng::SkeletonPartContext;
using eng::SkinData;
using eng::Vec2;

// Bowler() stores this as the skeleton's height and BoxArt divides by it, so it has to follow the
// bone layout: hips 72 + torso 4 + head 76 + cap button 105 gives 257 at rest.
constexpr float kHeight = 256;  // feet at 0, cap button at the top
const Color kInk = Color::Hex(0x2B1D3A);
constexpr float kLine = 3.4f;

// Scales the colour channels and leaves alpha alone, so a translucent colour keeps its opacity. A
// factor below 1 darkens.
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Blends towards white at the colour's own alpha, so lightening does not change opacity either.
Color Lift(Color c, float t) { return Color::Lerp(c, Color{1, 1, 1, c.a}, t); }
Canvas::Outline Ink(float w = kLine) { return {w, kInk}; }

// Appends steps + 1 points, both ends included, and does not clear the list; DrawMouth relies on
// that to add its own corners before and after. Angles are in degrees and run counterclockwise
// with y up. steps must be above zero, since it is the divisor.
void Arc(std::vector<Vec2>& out, Vec2 c, Vec2 r, float fromDeg, float toDeg, int steps) {
  for (int i = 0; i <= steps; ++i) {
    float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(steps)) * eng::kDeg2Rad;
    out.push_back({c.x + std::cos(a) * r.x, c.y + std::sin(a) * r.y});
  }
}

// Both sides of a limb part: +1 for the character's right (screen right), -1 for its left.
float Side(const BoneData& b) { return !b.name.empty() && b.name.back() == 'R' ? 1.0f : -1.0f; }

// Limb parts are drawn from the joint at the origin along +x to the bone's length, so the bone's
// rotation alone aims them. The round ends of neighbouring capsules overlap at the joint and hide
// the seam when it bends.
void DrawThigh(const SkeletonPartContext& p) {
  Color pants = p.Col("pants");
  p.canvas.FillCapsule({0, 0}, {p.bone.length, 0}, 12, Paint::Horizontal(0, p.bone.length, pants, Shade(pants, 0.85f)), Ink());
}

// The leg hangs down, which turns this bone's +y towards screen right. Multiplying y offsets by
// Side() therefore mirrors one drawing into a left and a right shoe.
void DrawShin(const SkeletonPartContext& p) {
  Canvas& c = p.canvas;
  const float len = p.bone.length, s = Side(p.bone);
  c.FillCapsule({0, 0}, {len, 0}, 9.5f, Paint(p.Col("sock", Color::Hex(0xF4F1FF))), Ink());
  // Two-tone bowling shoe, toes outward; in this bone's space +x points down the leg.
  const Color shoe = p.Col("shoe"), toe = p.Col("shoeToe");
  const Vec2 at{len + 6, s * 7};
  c.FillRoundRect({at.x - 9, at.y - 19}, {19, 38}, 9.5f, Paint(shoe), Ink());
  // The toe cap reaches 11 + 9 = 20 from the shoe's centre, one unit past the body's edge at 19,
  // so it paints over part of the outline.
  c.FillEllipse({at.x, at.y + s * 11}, {8, 9}, Paint(toe));
  c.FillEllipse({at.x - 3, at.y - s * 6}, {3, 6}, Paint(Lift(shoe, 0.35f)));
  // The sole: +x points down the leg, so the far x side of the shoe is its underside.
  c.FillCapsule({at.x + 7.5f, at.y - 15}, {at.x + 7.5f, at.y + 15}, 2.6f, Paint(kInk));
  // Same rectangle as the shoe body with a transparent fill: only the outline shows, restored over
  // the toe cap and sole that covered it.
  c.FillRoundRect({at.x - 9, at.y - 19}, {19, 38}, 9.5f, Paint(Color{0, 0, 0, 0}), Ink());
}

// Spans y from -20 to 16 around the hip joint, so it overlaps both the thigh tops below and the
// shirt's hem above. The torso has a higher draw order and covers the upper part.
void DrawPelvis(const SkeletonPartContext& p) {
  Color pants = p.Col("pants");
  p.canvas.FillRoundRect({-32, -20}, {64, 36}, 15, Paint::Vertical(16, -20, Lift(pants, 0.12f), pants), Ink());
}

// The origin is the waist and the shirt rises to y = 80. Later shapes lie on top of earlier ones,
// so stripes, collar, buttons and badge have to stay in this order after the shirt.
void DrawTorso(const SkeletonPartContext& p) {
  Canvas& c = p.canvas;
  const Color shirt = p.Col("shirt"), stripe = p.Col("stripe"), collar = p.Col("collar", Color{1, 1, 1, 1});
  c.FillRoundRect({-37, 0}, {74, 80}, 28, Paint::Vertical(80, 0, Lift(shirt, 0.1f), Shade(shirt, 0.86f)), Ink());
  // Bowling-shirt panels.
  for (float x : {-17.0f, 9.0f}) c.FillRect({x, 5}, {8, 69}, Paint(stripe));
  // Collar flaps and buttons.
  for (float s : {-1.0f, 1.0f}) {
    // Only x is multiplied by s, so the two flaps mirror each other across the button line, each
    // with its tip at y = 60.
    const Vec2 flap[] = {{s * 1.5f, 79}, {s * 24, 79}, {s * 7, 60}};
    c.FillPolygon(flap, Paint(collar));
    c.StrokePolygon(flap, 2.6f, Paint(kInk));
  }
  // The buttons are a darker tone of the shirt instead of a skin colour of their own, so a new
  // skin needs no entry for them.
  for (float y : {50.0f, 35.0f, 20.0f}) c.FillCircle({0, y}, 2.8f, Paint(Shade(shirt, 0.6f)));
  // Chest badge: a tiny pin on a disc.
  c.FillCircle({-26, 52}, 7, Paint(Color{1, 1, 1, 1}), Ink(1.8f));
  // The pin's body covers y 46.4 to 53.6 and its head starts at 53.2, so the two shapes join
  // inside the disc.
  c.FillEllipse({-26, 50}, {2.4f, 3.6f}, Paint(Color::Hex(0xE5484D)));
  c.FillCircle({-26, 55}, 1.8f, Paint(Color::Hex(0xE5484D)));
  // Skins without this variant skip the stars; in Bowler() only the last skin sets it.
  if (p.Variant("shirt") == "sparkle") {
    for (Vec2 q : {Vec2{24, 60}, Vec2{27, 24}}) {
      // Eight points alternate between tips 6 units out on the axes and waists at 1.6 on the
      // diagonals, which gives a thin four-pointed star.
      const Vec2 star[] = {{q.x, q.y + 6}, {q.x + 1.6f, q.y + 1.6f}, {q.x + 6, q.y}, {q.x + 1.6f, q.y - 1.6f},
                           {q.x, q.y - 6}, {q.x - 1.6f, q.y - 1.6f}, {q.x - 6, q.y}, {q.x - 1.6f, q.y + 1.6f}};
      c.FillPolygon(star, Paint(Color{1, 1, 1, 0.9f}));
    }
  }
  // The head's shadow on the shirt.
  c.FillEllipse({0, 77}, {22, 5}, Paint(Color{0, 0, 0, 0.16f}));
}

// Bare arm first, sleeve second. For a length of 28 the skin capsule starts at 8.4 and the
// sleeve's centre line runs to 14, so the sleeve hides the skin's rounded start. The hem line sits
// just inside, at 13.
void DrawUpperArm(const SkeletonPartContext& p) {
  Canvas& c = p.canvas;
  const float len = p.bone.length;
  c.FillCapsule({len * 0.3f, 0}, {len, 0}, 8.5f, Paint(p.Col("skin")), Ink());
  Color shirt = p.Col("shirt");
  c.FillCapsule({0, 0}, {len * 0.5f, 0}, 12.5f, Paint(shirt), Ink());
  c.FillCapsule({len * 0.5f - 1, -10}, {len * 0.5f - 1, 10}, 2.2f, Paint(Shade(shirt, 0.7f)));
}

void DrawForearm(const SkeletonPartContext& p) {
  Canvas& c = p.canvas;
  const float len = p.bone.length, s = Side(p.bone);
  const Color glove = p.Col("glove", Color{1, 1, 1, 1});
  c.FillCapsule({0, 0}, {len, 0}, 8.5f, Paint(p.Col("skin")), Ink());
  // Goes before the hand so that the hand covers its base. The thumb's far edge is about 15.5 from
  // the hand's centre and the hand's radius is 12.5, which leaves some 3 units showing.
  c.FillCircle({len + 7, -s * 10}, 5.5f, Paint(glove), Ink(2.8f));  // thumb, on the inner side
  c.FillCircle({len + 8, 0}, 12.5f, Paint::Radial({len + 5, 4}, 16, Color{1, 1, 1, 1}, Shade(glove, 0.88f)), Ink());
  // The cuff comes last and covers the line where the bare wrist meets the glove.
  c.FillCapsule({len - 1, -10.5f}, {len - 1, 10.5f}, 4.5f, Paint(glove), Ink(2.6f));
}

void DrawCap(const SkeletonPartContext& p, Canvas& c) {
  const Color cap = p.Col("cap");
  std::vector<Vec2> dome;
  // The arc's ends are chosen to meet the brim: 46 + 59 * sin(22°) is about 68, the brim's centre
  // height, and 59 * cos(22°) is about 55, close to its half width of 54.
  Arc(dome, {0, 46}, {59, 59}, 22, 158, 28);
  c.FillPolygon(dome, Paint::Vertical(105, 66, Lift(cap, 0.18f), cap));
  c.StrokePolygon(dome, kLine, Paint(kInk));
  // Covers the straight edge that closes the dome polygon, so it must be drawn after the dome.
  c.FillEllipse({0, 68}, {54, 10}, Paint(Shade(cap, 0.75f)), Ink());
  c.FillCircle({0, 87}, 11.5f, Paint(Color{1, 1, 1, 1}), Ink(2.6f));
  c.FillCircle({0, 87}, 7, Paint(Color::Hex(0x3A2F5B)));
  for (Vec2 h : {Vec2{-2.4f, 89.5f}, Vec2{2.4f, 89.5f}, Vec2{0, 85.5f}}) c.FillCircle(h, 1.3f, Paint(Color{1, 1, 1, 0.85f}));
  c.FillCircle({0, 105}, 5, Paint(Shade(cap, 0.8f)), Ink(2.4f));
}

// Replaces the cap completely: a dome of hair fills the space the cap would cover, then the crown
// stands on it.
void DrawCrown(const SkeletonPartContext& p, Canvas& c) {
  const Color hair = p.Col("hair", Color::Hex(0x6B3E26));
  std::vector<Vec2> top;
  Arc(top, {0, 46}, {57, 57}, 20, 160, 24);
  c.FillPolygon(top, Paint(hair));
  c.StrokePolygon(top, kLine, Paint(kInk));
  // Skin() sets no "crown" colour, so the gold given here is what those skins show.
  const Color gold = p.Col("crown", Color::Hex(0xFFC83D));
  // Base edge first, then right to left through tip, valley, middle tip, valley and tip. The three
  // balls drawn last repeat the tip coordinates and must move with them.
  const Vec2 crown[] = {{-36, 84}, {36, 84}, {40, 116}, {22, 100}, {0, 122}, {-22, 100}, {-40, 116}};
  c.FillPolygon(crown, Paint::Vertical(122, 84, Lift(gold, 0.35f), Shade(gold, 0.85f)));
  c.StrokePolygon(crown, kLine, Paint(kInk));
  c.FillCircle({0, 95}, 5.5f, Paint(Color::Hex(0xE5484D)), Ink(2));
  for (float x : {-22.0f, 22.0f}) c.FillCircle({x, 93}, 4, Paint(Color::Hex(0x4CC9F0)), Ink(2));
  for (Vec2 q : {Vec2{-40, 116}, Vec2{0, 122}, Vec2{40, 116}}) c.FillCircle(q, 3.6f, Paint(Lift(gold, 0.5f)), Ink(1.8f));
}

// The outline is one closed shape: left corner, lower half of an ellipse, right corner, then the
// middle of the upper lip. The wide mouth hangs from y = 22 down to 0, the normal one from 20 down
// to 6.
void DrawMouth(const SkeletonPartContext& p, Canvas& c, bool wide) {
  const Vec2 r = wide ? Vec2{23, 22} : Vec2{19, 14};
  const float top = wide ? 22 : 20;
  std::vector<Vec2> m;
  m.push_back({-r.x, top + 1.5f});
  Arc(m, {0, top}, r, 180, 360, 20);
  m.push_back({r.x, top + 1.5f});
  m.push_back({0, top + (wide ? 1 : 3)});
  c.FillPolygon(m, Paint(Color::Hex(0x7A1F2B)));
  // The tongue may touch the lower lip: for the wide mouth its bottom is at 22 - 14.96 - 7.26 =
  // -0.22, just past the edge. The outline is stroked last and covers that.
  c.FillEllipse({0, top - r.y * 0.68f}, {r.x * 0.5f, r.y * 0.33f}, Paint(Color::Hex(0xFF7A8A)));
  c.FillRoundRect({-r.x * 0.62f, top - 4.5f}, {r.x * 1.24f, 5}, 2.5f, Paint(Color{1, 1, 1, 1}));
  c.StrokePolygon(m, 3, Paint(kInk));
}

// Paints back to front: ears, face, features, hat. The hat has to be last because it covers the
// forehead and the tops of the sideburns. The eyes are not drawn here but by their own bone, so
// they can blink without moving the face.
void DrawHead(const SkeletonPartContext& p) {
  Canvas& c = p.canvas;
  const Color skin = p.Col("skin");
  for (float s : {-1.0f, 1.0f}) {
    // The ears reach 53 + 12 = 65 while the face drawn over them ends near 56, so only their outer
    // part stays visible.
    c.FillCircle({s * 53, 42}, 12, Paint(skin), Ink());
    c.FillEllipse({s * 53, 42}, {5, 6.5f}, Paint(Shade(skin, 0.85f)));
  }
  c.FillCircle({0, 44}, 56, Paint::Radial({-18, 66}, 90, Lift(skin, 0.25f), Shade(skin, 0.9f)), Ink());
  // Sideburns under the hat.
  for (float s : {-1.0f, 1.0f}) c.FillEllipse({s * 47, 60}, {6, 10}, Paint(p.Col("hair", Color::Hex(0x6B3E26))));
  for (float s : {-1.0f, 1.0f}) c.FillEllipse({s * 32, 24}, {10.5f, 7}, Paint(Color::Hex(0xFF6F8E, 0.45f)));
  // Brows lift a little while cheering.
  const bool cheer = p.animation == "cheer";
  for (float s : {-1.0f, 1.0f}) {
    float y = cheer ? 71 : 67;
    const Vec2 brow[] = {{s * 10, y - 1}, {s * 19, y + 2.5f}, {s * 28, y}};
    c.StrokePolyline(brow, 4.4f, Paint(p.Col("hair", Color::Hex(0x6B3E26))));
  }
  c.FillEllipse({0, 33}, {8, 6.5f}, Paint(Shade(skin, 0.82f)), Ink(2.2f));
  c.FillCircle({-2.5f, 35}, 2, Paint(Color{1, 1, 1, 0.7f}));
  DrawMouth(p, c, cheer);
  // Any other value, including a skin with no hat variant, gets the cap.
  if (p.Variant("hat") == "crown") DrawCrown(p, c);
  else DrawCap(p, c);
}

// The bone's origin lies midway between the eyes at their centre height, so a clip that scales the
// bone in y closes both eyes in place.
void DrawEyes(const SkeletonPartContext& p) {
  Canvas& c = p.canvas;
  for (float s : {-1.0f, 1.0f}) {
    if (p.animation == "cheer") {
      // While cheering the eyes become two upward arcs, highest in the middle at 7.5, in place of
      // eyeballs.
      const Vec2 arc[] = {{s * 19 - 10, -2}, {s * 19 - 5, 5}, {s * 19, 7.5f}, {s * 19 + 5, 5}, {s * 19 + 10, -2}};
      c.StrokePolyline(arc, 4.6f, Paint(kInk));
      continue;
    }
    c.FillEllipse({s * 19, 0}, {12, 15}, Paint(Color{1, 1, 1, 1}), Ink(3));
    // Pupils sit at 17 while the eyeballs are centred on 19, so both look slightly inward.
    c.FillCircle({s * 17, -2}, 7.5f, Paint::Radial({s * 16, -4}, 8, Color::Hex(0x4A3B7A), kInk));
    c.FillCircle({s * 14.5f, 1.5f}, 2.8f, Paint(Color{1, 1, 1, 1}));
    c.FillCircle({s * 19.5f, -5.5f}, 1.3f, Paint(Color{1, 1, 1, 0.9f}));
  }
}

// The skeleton's draw callback. The root has an empty part name and matches nothing, so it draws
// nothing; a misspelt part name would vanish just as quietly.
void DrawPart(const SkeletonPartContext& p) {
  const std::string& part = p.bone.part;
  if (part == "thigh") DrawThigh(p);
  else if (part == "shin") DrawShin(p);
  else if (part == "pelvis") DrawPelvis(p);
  else if (part == "torso") DrawTorso(p);
  else if (part == "upperArm") DrawUpperArm(p);
  else if (part == "forearm") DrawForearm(p);
  else if (part == "head") DrawHead(p);
  else if (part == "eyes") DrawEyes(p);
}

// The six colours share one type, so swapping two arguments still compiles; keep to the order
// shirt, stripe, cap, pants, shoe, toe. Skin tone, hair, collar, glove and sock are the same for
// all skins. The keys must match the strings the Draw functions ask for.
SkinData Skin(const char* name, uint32_t shirt, uint32_t stripe, uint32_t cap, uint32_t pants, uint32_t shoe, uint32_t toe) {
  SkinData s;
  s.name = name;
  s.colors = {{"skin", Color::Hex(0xFFD2AE)}, {"hair", Color::Hex(0x6B3E26)}, {"shirt", Color::Hex(shirt)},
              {"stripe", Color::Hex(stripe)},  {"collar", Color{1, 1, 1, 1}},    {"cap", Color::Hex(cap)},
              {"pants", Color::Hex(pants)},    {"shoe", Color::Hex(shoe)},       {"shoeToe", Color::Hex(toe)},
              {"glove", Color{1, 1, 1, 1}},    {"sock", Color::Hex(0xF4F1FF)}};
  return s;
}

// Every timeline ends on the value it started with, so the loop has no jump. The arms use opposite
// signs because the same turn direction would move one outward and the other inward.
SkeletonClip Idle() {
  SkeletonClip a{"idle", 2.4f, {}};
  a.Add("torso", BoneTimeline::Kind::Scale).Key(0, Vec2{1, 1}).Key(1.2f, Vec2{1.015f, 1.035f}).Key(2.4f, Vec2{1, 1});
  a.Add("head", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(0.6f, 2.5f).Key(1.8f, -2.5f).Key(2.4f, 0.0f);
  a.Add("armL", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(1.2f, -4.0f).Key(2.4f, 0.0f);
  a.Add("armR", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(1.2f, 4.0f).Key(2.4f, 0.0f);
  // One blink per loop: the eyes stay open until 1.62 s, flatten to a tenth of their height at 1.7
  // s and are open again at 1.8 s.
  a.Add("eyes", BoneTimeline::Kind::Scale)
      .Key(0, Vec2{1, 1})
      .Key(1.62f, Vec2{1, 1})
      .Key(1.7f, Vec2{1, 0.1f}, Ease::InQuad)
      .Key(1.8f, Vec2{1, 1}, Ease::OutQuad)
      .Key(2.4f, Vec2{1, 1});
  return a;
}

SkeletonClip Wave() {
  SkeletonClip a{"wave", 1.2f, {}};
  // Upper arm out to the side, forearm up, swinging from the elbow.
  a.Add("armR", BoneTimeline::Kind::Rotate).Key(0, 88.0f).Key(0.6f, 82.0f).Key(1.2f, 88.0f);
  // Angles add to the rest pose: the upper arm is at -62 + 88 = 26 degrees, so the forearm starts
  // at 26 - 14 + 62 = 74, nearly upright. It swings down and back twice per loop.
  a.Add("forearmR", BoneTimeline::Kind::Rotate).Key(0, 62.0f).Key(0.3f, 28.0f).Key(0.6f, 62.0f).Key(0.9f, 28.0f).Key(1.2f, 62.0f);
  a.Add("head", BoneTimeline::Kind::Rotate).Key(0, -4.0f).Key(0.6f, -7.0f).Key(1.2f, -4.0f);
  a.Add("torso", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(0.6f, 2.0f).Key(1.2f, 0.0f);
  a.Add("armL", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(0.6f, -5.0f).Key(1.2f, 0.0f);
  a.Add("eyes", BoneTimeline::Kind::Scale)
      .Key(0, Vec2{1, 1})
      .Key(0.8f, Vec2{1, 1})
      .Key(0.87f, Vec2{1, 0.1f}, Ease::InQuad)
      .Key(0.95f, Vec2{1, 1}, Ease::OutQuad);
  return a;
}

// The clip's name is also tested in DrawHead and DrawEyes, which switch to the wide mouth and
// arched eyes; renaming it here alone would lose that face.
SkeletonClip Cheer() {
  SkeletonClip a{"cheer", 0.8f, {}};
  // Moving the root lifts the whole figure: 30 units up at 0.3 s, back on the ground at 0.55 s,
  // then still until the loop restarts.
  a.Add("root", BoneTimeline::Kind::Translate)
      .Key(0, Vec2{0, 0})
      .Key(0.3f, Vec2{0, 30}, Ease::OutQuad)
      .Key(0.55f, Vec2{0, 0}, Ease::InQuad)
      .Key(0.8f, Vec2{0, 0});
  // Squash and stretch timed to the jump: tall and narrow on the way up, flattest at 0.6 s, just
  // after landing. Width and height change in opposite directions, so the body seems to keep its
  // volume.
  a.Add("hips", BoneTimeline::Kind::Scale)
      .Key(0, Vec2{1.06f, 0.93f})
      .Key(0.15f, Vec2{0.97f, 1.04f}, Ease::OutQuad)
      .Key(0.5f, Vec2{1, 1})
      .Key(0.6f, Vec2{1.08f, 0.9f}, Ease::OutQuad)
      .Key(0.8f, Vec2{1.06f, 0.93f});
  // From a rest angle of -118, turning by -100 gives -218, which is 142 degrees: up and to the
  // left. At the top of the jump it comes closer to vertical.
  a.Add("armL", BoneTimeline::Kind::Rotate).Key(0, -100.0f).Key(0.3f, -128.0f).Key(0.55f, -100.0f).Key(0.8f, -100.0f);
  a.Add("armR", BoneTimeline::Kind::Rotate).Key(0, 100.0f).Key(0.3f, 128.0f).Key(0.55f, 100.0f).Key(0.8f, 100.0f);
  a.Add("forearmL", BoneTimeline::Kind::Rotate).Key(0, -6.0f).Key(0.3f, -20.0f).Key(0.8f, -6.0f);
  a.Add("forearmR", BoneTimeline::Kind::Rotate).Key(0, 6.0f).Key(0.3f, 20.0f).Key(0.8f, 6.0f);
  a.Add("thighL", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(0.3f, -10.0f).Key(0.55f, 0.0f);
  a.Add("thighR", BoneTimeline::Kind::Rotate).Key(0, 0.0f).Key(0.3f, 10.0f).Key(0.55f, 0.0f);
  return a;
}

// Each bone's parent is an index into this same list, so inserting or moving a bone means
// renumbering the ones that refer past it. A child joint's x repeats its parent's length (30 for
// the shins, 28 for the forearms); change both together or the limb comes apart.
SkeletonData Bowler() {
  SkeletonData d;
  d.name = kCharacterSkeleton;
  d.height = kHeight;
  // name, parent, position, rotation, length, scale, part, draw order
  d.bones = {
      {"root", -1, {0, 0}, 0, 0, {1, 1}, "", 0},
      {"hips", 0, {0, 72}, 0, 0, {1, 1}, "pelvis", 3},
      {"thighL", 1, {-15, -8}, -95, 30, {1, 1}, "thigh", 1},
      {"shinL", 2, {30, 0}, 0, 24, {1, 1}, "shin", 1},
      {"thighR", 1, {15, -8}, -85, 30, {1, 1}, "thigh", 1},
      {"shinR", 4, {30, 0}, 0, 24, {1, 1}, "shin", 1},
      {"torso", 1, {0, 4}, 0, 80, {1, 1}, "torso", 4},
      {"head", 6, {0, 76}, 0, 0, {1, 1}, "head", 8},
      {"eyes", 7, {0, 48}, 0, 0, {1, 1}, "eyes", 9},
      // Arms draw over the head so a wave or a cheer never hides a hand behind it.
      {"armL", 6, {-33, 64}, -118, 28, {1, 1}, "upperArm", 10},
      {"forearmL", 9, {28, 0}, 14, 22, {1, 1}, "forearm", 10},
      {"armR", 6, {33, 64}, -62, 28, {1, 1}, "upperArm", 11},
      {"forearmR", 11, {28, 0}, -14, 22, {1, 1}, "forearm", 11},
  };
  d.skins = {Skin("default", 0x2EC4A6, 0xFFFFFF, 0xFF5A5F, 0x2E3A8C, 0xFF5A5F, 0xFFFFFF),
             Skin("red", 0xE63946, 0xFFD23F, 0xFFD23F, 0x2B2D42, 0xE63946, 0xFFD23F),
             Skin("blue", 0x3B82F6, 0xDBEAFE, 0x1E40AF, 0x1E293B, 0x3B82F6, 0xFFFFFF),
             Skin("gold", 0xF5B700, 0xFFF1A8, 0xFFC83D, 0x5B3A8E, 0xFFC83D, 0xFFFFFF)};
  // Applies to whichever skin is last in the list, so a skin added after "gold" would take the
  // crown and stars from it.
  d.skins.back().variants = {{"hat", "crown"}, {"shirt", "sparkle"}};
  d.animations = {Idle(), Wave(), Cheer()};
  d.drawPart = DrawPart;
  return d;
}

// The character standing in an art box: feet at the bottom edge, as tall as the box.
eng::ArtFn BoxArt(const char* animation) {
  // The lambda keeps only the pointer, so the animation name must outlive the registered function;
  // string literals do.
  return [animation](Canvas& c, const eng::ArtParams& p) {
    const SkeletonData* d = eng::SkeletonLibrary::Find(kCharacterSkeleton);
    if (!d) return;
    const SkinData* skin = p.material ? d->FindSkin(p.material->name) : nullptr;
    // The material's name may match no skin. The fallback must exist, because skin is dereferenced
    // below without another check.
    if (!skin) skin = d->FindSkin("default");
    const eng::SkeletonClip* anim = d->FindAnimation(animation);
    // Scale comes from the height alone, so a wide or narrow box does not distort the figure. A
    // height of 128 gives k = 0.5.
    const float h = std::fabs(p.size.y), k = h / kHeight;
    // Loops the clip: at 5 s the 2.4 s idle clip is at 0.2 s. Negative time counts as 0, and a
    // missing or zero-length clip skips the fmod, which would otherwise divide by zero.
    const float t = anim && anim->length > 0 ? std::fmod(std::max(0.0f, p.time), anim->length) : 0;
    // The box is centred on the origin while the feet are at y = 0, so the figure is moved down by
    // half the height. With h = 128, y = 0 lands on -64 and y = 256 on 64.
    const eng::Affine2 toCanvas = c.Transform() * eng::Affine2{k, 0, 0, k, 0, -h * 0.5f};
    d->Draw(c, toCanvas, *skin, anim, t, p.color, c.Opacity());
  };
}

}  // namespace

// The names given to BoxArt must match clip names in Bowler(). The skeleton is only searched for
// when drawing, so the order of these calls does not matter.
void RegisterCharacter() {
  eng::SkeletonLibrary::Register(Bowler());
  eng::ArtRegistry::Register("bowler", BoxArt("idle"));
  eng::ArtRegistry::Register("bowler_wave", BoxArt("wave"));
  eng::ArtRegistry::Register("bowler_cheer", BoxArt("cheer"));
}

}  // namespace game::art
