/*
 * Builds the game's interface pieces in code, as objects of the current scene. Objects start in
 * either Widget, which gives a fixed size at an anchor, or Fill, which stretches to the parent;
 * images, texts, buttons and animators are then added on top. Buttons and popups compose the
 * smaller helpers and adjust the component those return, so a helper's look is a default that its
 * caller may override. No click handler is attached here, and nothing is kept between calls.
 */
#include "game/ui/kit.hpp"

#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/ui.hpp"
#include "game/art/art_kit.hpp"

namespace game::ui {

namespace {
// Looked up on each call, so no scene pointer is held across a scene change.
eng::Scene& S() { return eng::CurrentScene(); }
Color Lift(Color c, float t) { return art::Lighter(c, t); }
}  // namespace

GameObject* Widget(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor) {
  GameObject* go = S().CreateObject(name, parent);
  auto* r = go->AddComponent<eng::RectTransform>();
  // With both anchors on one point, sizeDelta is the size itself and not a difference from the
  // parent's size.
  r->anchorMin = r->anchorMax = anchor;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return go;
}

GameObject* Fill(GameObject* parent, const std::string& name, float inset) {
  GameObject* go = S().CreateObject(name, parent);
  go->AddComponent<eng::RectTransform>()->Stretch(inset);
  return go;
}

GameObject* Canvas(GameObject* parent, const std::string& name, int order) {
  GameObject* go = Fill(parent, name);
  go->AddComponent<eng::UiCanvas>()->sortingOrder = order;
  return go;
}

// Adds a new Image, so go should not carry one yet. The returned image lets callers replace the
// ink outline, as the buttons and the popup card do.
eng::Image* Box(GameObject* go, Color top, Color bottom, float radius, bool lip) {
  auto* img = go->AddComponent<eng::Image>();
  img->color = top;
  img->gradientColor = bottom;
  img->gradient = eng::Image::Gradient::Vertical;
  img->cornerRadius = radius;
  img->outlineColor = pal::Ink;
  img->outlineWidth = 5;
  img->shadow = lip;
  return img;
}

eng::Text* Label(GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                 float fontSize, Color color) {
  GameObject* go = Widget(parent, name, pos, size);
  auto* t = go->AddComponent<eng::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->outlineColor = pal::Ink;
  // The outline follows the font size but stays at least 3 wide: size 64 gives 4.48, while size 30
  // would give 2.1 and gets 3.
  t->outlineWidth = std::max(3.0f, fontSize * 0.07f);
  t->bestFit = true;
  // Best fit may shrink the text to half its size, but not below kSmallestText. The outer min
  // keeps the lower limit from exceeding fontSize when a label is already smaller than that.
  t->minFontSize = std::min(fontSize, std::max(kSmallestText, fontSize * 0.5f));
  t->followsTextScale = true;
  return t;
}

eng::Image* Picture(GameObject* parent, const std::string& name, const std::string& art, Vec2 pos, Vec2 size,
                    Color color) {
  GameObject* go = Widget(parent, name, pos, size);
  auto* img = go->AddComponent<eng::Image>();
  img->sprite = art;
  img->color = color;
  // Pictures take no touches, so an icon does not block the button it lies on.
  img->raycastTarget = false;
  return img;
}

GameObject* ChunkyButton(GameObject* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                         Color face, const std::string& icon) {
  GameObject* go = Widget(parent, name, pos, size);
  auto* img = Box(go, Lift(face, 0.18f), face, std::min(size.y * 0.34f, 48.0f));
  img->gloss = true;
  img->outlineColor = art::Darker(face, 0.6f);
  go->AddComponent<eng::Button>();
  const float glyph = size.y * 0.56f;
  if (!icon.empty()) {
    // Without a label the glyph sits in the middle; otherwise it moves near the left edge.
    float x = label.empty() ? 0 : -size.x * 0.5f + size.y * 0.55f;
    Picture(go, "Icon", icon, {x, 2}, {glyph, glyph});
  }
  if (!label.empty()) {
    // The label keeps clear of the rounded edge and of the glyph, however long it is.
    const float pad = std::max(28.0f, size.y * 0.2f);
    // For a 400 by 120 button with an icon, left is 114 and pad 28, so the label is 258 wide and
    // centred at x = 43. It spans -86 to 172, clear of the glyph, which ends near -100.
    const float left = icon.empty() ? pad : size.y * 0.95f;
    // One line: a long label shrinks rather than breaking in two.
    Label(go, "Label", label, {(left - pad) * 0.5f, 2}, {size.x - left - pad, size.y * 0.7f}, size.y * 0.4f)->wrap = false;
  }
  AddPressAnimator(go);
  return go;
}

GameObject* RoundButton(GameObject* parent, const std::string& name, const std::string& icon, Vec2 pos,
                        float diameter, Color face) {
  GameObject* go = Widget(parent, name, pos, {diameter, diameter});
  auto* img = Box(go, Lift(face, 0.2f), face, diameter * 0.5f);
  img->gloss = true;
  img->outlineColor = art::Darker(face, 0.6f);
  go->AddComponent<eng::Button>();
  Picture(go, "Icon", icon, {0, 3}, {diameter * 0.56f, diameter * 0.56f});
  AddPressAnimator(go);
  return go;
}

// Reuses an animator already on the button, so AddPulse can be called on the result of
// ChunkyButton or RoundButton. Setting the bool "Active" to true plays the press, on unscaled time
// so that it also runs while game time is stopped.
eng::Animator* AddPressAnimator(GameObject* button) {
  auto* a = button->GetComponent<eng::Animator>();
  if (!a) a = button->AddComponent<eng::Animator>();
  a->updateMode = eng::Animator::UpdateMode::UnscaledTime;
  a->AddClip(eng::Clips::Press());
  a->AddBoolTransition("Active", true, "Press");
  return a;
}

void AddPulse(GameObject* button) {
  auto* a = AddPressAnimator(button);
  eng::AnimationClip pulse = eng::Clips::Pulse();
  a->AddClip(pulse);
  a->defaultClip = pulse.name;
  // After a press the swell starts again.
  for (auto* c : {a->FindClip("Press")})
    if (c) {
      // Works on a copy of the clip and adds it again under the same name, now with the pulse as
      // its successor.
      eng::AnimationClip p = *c;
      p.next = pulse.name;
      a->AddClip(p);
    }
}

// The root covers the parent with a veil and the card sits on it. Content belongs on the card,
// because the opening and closing motion moves only that. With an empty title no ribbon is made
// and p.title is not assigned.
Popup MakePopup(GameObject* parent, const std::string& name, Vec2 cardSize, const std::string& title) {
  Popup p;
  p.root = Fill(parent, name);
  auto* veil = p.root->AddComponent<eng::Image>();
  veil->color = pal::Veil;
  veil->cornerRadius = 0;
  p.card = Widget(p.root, "Card", {0, 40}, cardSize);
  auto* body = Box(p.card, pal::CardTop, pal::CardBottom, 56);
  body->outlineWidth = 7;
  body->gloss = true;
  // Inner panel: a lighter inset that holds the content.
  GameObject* inner = Fill(p.card, "Inner", 26);
  auto* in = inner->AddComponent<eng::Image>();
  in->color = Color(1, 1, 1, 0.08f);
  in->cornerRadius = 40;
  in->raycastTarget = false;
  if (!title.empty()) {
    // Anchored to the middle of the card's top edge. On a card 800 wide the ribbon is 624 and its
    // title 560, leaving 32 at each side.
    GameObject* ribbon = Widget(p.card, "Ribbon", {0, 0}, {cardSize.x * 0.78f, 130}, {0.5f, 1});
    auto* r = Box(ribbon, Lift(pal::Ribbon, 0.2f), pal::Ribbon, 40);
    r->gloss = true;
    r->raycastTarget = false;
    p.title = Label(ribbon, "Title", title, {0, 4}, {cardSize.x * 0.7f, 100}, 64);
  }
  p.root->AddComponent<eng::CanvasGroup>();
  auto* a = p.root->AddComponent<eng::Animator>();
  a->updateMode = eng::Animator::UpdateMode::UnscaledTime;
  auto onCard = [](eng::AnimationClip c) {
    // The path must match the name given to the card widget above, or the clips lose their target.
    for (auto& t : c.tracks) t.path = "Card";
    return c;
  };
  eng::AnimationClip in2 = onCard(eng::Clips::PopIn());
  // Added after onCard, so this track keeps its own path and fades the whole root, veil included,
  // through the CanvasGroup.
  in2.tracks.push_back(eng::Track::Of(eng::AnimProperty::Alpha).Key(0, 0.0f).Key(0.2f, 1.0f));
  a->AddClip(in2);
  eng::AnimationClip out = onCard(eng::Clips::Close("ClosePanel"));
  out.tracks.push_back(eng::Track::Of(eng::AnimProperty::Alpha).Key(0, 1.0f).Key(0.25f, 0.0f));
  a->AddClip(out);
  a->defaultClip = in2.name;
  // Closing is started by setting the bool "Close" on the root's animator.
  a->AddBoolTransition("Close", true, out.name);
  return p;
}

// Square corners let the gradient reach the parent's edges. Unlike a popup, a page has no animator
// or CanvasGroup.
GameObject* MakePage(GameObject* parent, const std::string& name, Color top, Color bottom) {
  GameObject* go = Fill(parent, name);
  auto* img = go->AddComponent<eng::Image>();
  img->color = top;
  img->gradientColor = bottom;
  img->gradient = eng::Image::Gradient::Vertical;
  img->cornerRadius = 0;
  return go;
}

}  // namespace game::ui
