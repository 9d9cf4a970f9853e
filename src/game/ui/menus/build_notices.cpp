// The notices about chapters and the end of the content, on the pop-up canvas.
#include "engine/ui/ui.hpp"
#include "game/ui/menus/menu_build.hpp"
#include "game/ui/menus/menu_built.hpp"

namespace game::menu_build {

using namespace ui;

namespace {

// Works for any panel type that has Deactive. All callers place it at half the card size less 60
// px each way: a 900x1080 card gives {390, 480}. With a radius of 55, the button stays 5 px inside
// the card's edges.
template <typename P>
GameObject* CloseButton(Popup& p, P* panel, Vec2 at) {
  GameObject* close = RoundButton(p.card, "CloseButton", "icon_close", at, 110, pal::Coral);
  eng::Handle<P> h(panel);
  OnPress(close, [h] {
    if (auto* x = h.get()) x->Deactive();
  });
  return close;
}

// A label that starts empty, for texts the panel fills in when it knows the chapter, stars or
// message.
eng::Text* Line(GameObject* card, const std::string& name, Vec2 at, Vec2 size, float font, Color col = pal::White) {
  return Label(card, name, "", at, size, font, col);
}

}  // namespace

// Builds four pop-ups in the same order: make the frame, hide it, add the panel component, publish
// it in b.s, then fill the card. The hiding must stay ahead of AddComponent, and the parts are
// stored in the panel's fields while it is still asleep.
void BuildNotices(GameObject* popups, Built& b) {
  {
    Popup p = MakePopup(popups, "NotiBuyChapter", {900, 1080}, "PREMIUM CHAPTER");
    p.root->SetActive(false);  // nothing of it runs until it is opened
    auto* n = p.root->AddComponent<NotiBuyChapter>();
    b.s.buyChapter = n;
    // Each button callback copies this handle and checks it at the press, so a press after the
    // panel is gone does nothing.
    eng::Handle<NotiBuyChapter> h(n);
    n->welcomeChapterTxt = Line(p.card, "Welcome", {0, 350}, {800, 90}, 60);
    n->nextChapter = Line(p.card, "Premium", {0, 262}, {800, 70}, 46, pal::Gold);
    GameObject* clock = Widget(p.card, "Clock", {0, 105}, {760, 190});
    auto* ci = Box(clock, Color(0.07f, 0.05f, 0.2f, 0.45f), Color(0.07f, 0.05f, 0.2f, 0.6f), 40, false);
    // The clock plate is only a backdrop and must not catch presses.
    ci->raycastTarget = false;
    Picture(clock, "Icon", "icon_clock", {-280, 0}, {120, 120}, pal::Gold);
    Label(clock, "Caption", "OPENS BY ITSELF IN", {60, 48}, {560, 50}, 36);
    n->countDownText = Line(clock, "Countdown", {60, -30}, {560, 96}, 84);
    GameObject* watch = ChunkyButton(p.card, "WatchButton", "UNLOCK NOW!", {0, -110}, {780, 160}, pal::Go, "icon_video");
    // The caption is kept so that the panel can reword the button. The lookup is unchecked and
    // relies on the button's text child being called "Label".
    n->watchTxt = watch->Find("Label")->GetComponent<eng::Text>();
    OnPress(watch, [h] {
      if (auto* x = h.get()) x->OnClickWatch();
    });
    GameObject* buy = ChunkyButton(p.card, "BuyButton", "UNLOCK ALL CHAPTERS", {0, -300}, {780, 150}, pal::Gold, "icon_lock");
    OnPress(buy, [h] {
      if (auto* x = h.get()) x->OnClickBuy();
    });
    CloseButton(p, n, {390, 480});
    p.root->SetActive(false);
  }
  {
    Popup p = MakePopup(popups, "NotiNextChapter", {880, 900}, "CHAPTER CLEAR!");
    p.root->SetActive(false);  // nothing of it runs until it is opened
    auto* n = p.root->AddComponent<NotiNextChapter>();
    b.s.nextChapter = n;
    eng::Handle<NotiNextChapter> h(n);
    // The texts naming the chapters and the star count stay empty until the panel sets them, so
    // opening the pop-up without that step shows blank lines.
    n->currentChapterTxt = Line(p.card, "Finished", {0, 270}, {780, 90}, 56);
    Picture(p.card, "Star", "star", {-150, 130}, {130, 130});
    n->starText = Line(p.card, "Stars", {60, 130}, {300, 100}, 80, pal::Gold);
    n->nextChapterTxt = Line(p.card, "Welcome", {0, -10}, {780, 90}, 56);
    GameObject* start = ChunkyButton(p.card, "StartButton", "START NOW", {0, -230}, {600, 170}, pal::Go, "icon_play");
    OnPress(start, [h] {
      if (auto* x = h.get()) x->OnClickStartNowBtn();
    });
    CloseButton(p, n, {380, 390});
    p.root->SetActive(false);
  }
  {
    Popup p = MakePopup(popups, "NotiComingSoon", {900, 1000}, "COMING SOON");
    p.root->SetActive(false);  // nothing of it runs until it is opened
    auto* n = p.root->AddComponent<NotiComingSoon>();
    b.s.comingSoon = n;
    eng::Handle<NotiComingSoon> h(n);
    Picture(p.card, "Trophy", "icon_trophy", {0, 300}, {150, 150}, pal::Gold);
    n->messageText = Line(p.card, "Message", {0, 110}, {800, 240}, 54);
    // Size tags in the message assume a body of 17, while this text is 54, so they are scaled by
    // 54 / 17, about 3.18. Taking the size from the text itself keeps the two in step if the font
    // changes.
    n->messageText->tagScale = n->messageText->fontSize / kTaggedBodySize;
    GameObject* main = ChunkyButton(p.card, "MainButton", "OK", {0, -110}, {620, 150}, pal::Sky);
    // The panel holds both the button and its caption, because what OnClickMain does and what the
    // button says can depend on the message shown. "OK" is the starting caption.
    n->button = main;
    n->okText = main->Find("Label")->GetComponent<eng::Text>();
    OnPress(main, [h] {
      if (auto* x = h.get()) x->OnClickMain();
    });
    GameObject* normal = ChunkyButton(p.card, "PlayNormalButton", "PLAY NORMAL MODE", {0, -290}, {700, 150}, pal::Go, "icon_play");
    OnPress(normal, [h] {
      if (auto* x = h.get()) x->PlayNormalMode();
    });
    n->playNormalBtn = normal;
    // Has the same place and size as PlayNormalButton, so at most one of the two may be visible.
    // Both are left on here and handed to the panel, which has to choose before the player sees
    // them.
    GameObject* random = ChunkyButton(p.card, "PlayRandomButton", "PLAY RANDOM LEVEL", {0, -290}, {700, 150}, pal::Go, "icon_replay");
    OnPress(random, [h] {
      if (auto* x = h.get()) x->OnClickOkButton();
    });
    n->playRandomBtn = random;
    CloseButton(p, n, {390, 440});
    p.root->SetActive(false);
  }
  {
    Popup p = MakePopup(popups, "SpecialLevelPanel", {860, 820}, "SPECIAL LEVEL");
    p.root->SetActive(false);  // nothing of it runs until it is opened
    auto* n = p.root->AddComponent<SpecialLevelPanel>();
    b.s.specialLevel = n;
    eng::Handle<SpecialLevelPanel> h(n);
    Picture(p.card, "Star", "star", {0, 210}, {150, 150});
    n->messageText = Line(p.card, "Message", {0, 70}, {760, 90}, 54);
    Label(p.card, "Offer", "Take a bonus round and grab the stars!", {0, -10}, {760, 60}, 38, pal::Gold);
    GameObject* ok = ChunkyButton(p.card, "OkButton", "PLAY", {0, -160}, {480, 160}, pal::Go, "icon_play");
    OnPress(ok, [h] {
      if (auto* x = h.get()) x->OnClickOkButton();
    });
    GameObject* skip = ChunkyButton(p.card, "SkipButton", "SKIP", {0, -320}, {360, 120}, pal::Violet, "icon_skip");
    OnPress(skip, [h] {
      if (auto* x = h.get()) x->SKip();
    });
    // Hidden until the panel turns it on through skipBtn. It lies below PLAY, so the card looks
    // complete without it.
    skip->SetActive(false);
    n->skipBtn = skip;
    CloseButton(p, n, {370, 350});
    p.root->SetActive(false);
  }
}

}  // namespace game::menu_build
