// The house advertisements: pages of this game's own modes and skins, drawn in code, and the
// banner strip.
#include <array>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/trace.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/flow/controller.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"
#include "game/ui/kit.hpp"
#include "game/ui/menus/menu_build.hpp"

namespace game {

namespace {

namespace ui = game::ui;
using ui::pal::Gold;

// Above every screen and pop-up of the game.
constexpr int kHouseAdOrder = 900;

struct HouseAdPage {
  const char* headline;
  const char* line;
  const char* strap;  // the banner's line
  std::array<const char*, 3> art;
  eng::Color top, bottom;
};
const std::array<HouseAdPage, 5> kPages{{
    {"CHALLENGE MODE", "Ten hard levels,\nplayed round after round", "Ten hard levels, round after round",
     {"icon_trophy", "chapter_preview_3", "badge_crown"}, eng::Color::Hex(0x2E2477), eng::Color::Hex(0x140F2E)},
    {"NEW PIN SKINS", "Dress your pins\nin the shop", "Dress your pins in the shop",
     {"pin_skin_3", "pin_skin_5", "pin_skin_7"}, eng::Color::Hex(0x0E6B5C), eng::Color::Hex(0x0A2E33)},
    {"SPECIAL LEVELS", "Collect three stars\nin every round", "Three stars in every round",
     {"rocket", "gift_box", "star_slot"}, eng::Color::Hex(0x7A2E8E), eng::Color::Hex(0x2A0F3A)},
    {"NEW BALL SKINS", "Roll in style:\nnew balls in the shop", "Roll in style with a new ball",
     {"ball_skin_2", "ball_skin_4", "ball_skin_6"}, eng::Color::Hex(0x1D4E89), eng::Color::Hex(0x0B1F3A)},
    {"BONUS LEVELS", "Coins to grab after\nevery 15th level", "Coins to grab after every 15th level",
     {"coin", "chapter_preview_2", "coin"}, eng::Color::Hex(0x8A5A12), eng::Color::Hex(0x3A2206)},
}};

// Over the menu pages and the top bar, under the pop-ups and the full-screen ads.
constexpr int kBannerOrder = 25;

// The page last shown, kept so that the next run starts on another one: the cosmetic source
// draws the same in every run of one seed.
constexpr const char* kLastPageKey = "HouseAdPage";
constexpr const char* kLastBannerKey = "HouseBannerPage";
int StoredPage(const char* key) { return PrefInfo::GetRanged(key, -1, -1, static_cast<int>(kPages.size()) - 1); }
int NextPage(const char* key) {
  const int page = HouseAds::PickPage(StoredPage(key));
  Prefs().SetInt(key, page);
  return page;
}

// Screens where nothing of a level lies under the strip.
bool MenuScreen() {
  auto* c = Controller::Instance;
  if (!c) return false;
  switch (c->current) {
    case screen::home:
    case screen::menuchap:
    case screen::menulevel:
    case screen::shop:
    case screen::setting:
    case screen::challengemenu:
      return true;
    default:
      return false;
  }
}

// Anything taller is a page's backdrop, which the banner may cover.
constexpr float kBackdropHeight = 1000;

bool Overlap(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// Whether a widget of `go`'s tree is drawn inside `strip`: a control, a notice, a line of text.
bool DrawnIn(const eng::GameObject& go, const eng::WidgetFrame& parent, const eng::Rect& strip) {
  if (!go.activeSelf()) return false;
  const eng::WidgetFrame f = eng::ChildFrame(go, parent);
  if (auto* g = go.GetComponent<eng::Graphic>(); g && g->enabled() && g->color.a > 0.05f) {
    const eng::Rect r = f.Bounds();
    if (r.height < kBackdropHeight && Overlap(r, strip)) return true;
  }
  for (const auto& child : go.children())
    if (DrawnIn(*child, f, strip)) return true;
  return false;
}

// Whether the screens under the banner leave its strip empty now.
bool StripIsFree(const eng::Rect& strip) {
  auto* ui = eng::UiSystem::Find();
  if (!ui) return false;
  for (eng::UiCanvas* canvas : ui->SortedCanvases()) {
    if (canvas->sortingOrder >= kBannerOrder) break;
    const eng::GameObject& go = *canvas->gameObject();
    const eng::GameObject* parent = go.parent();
    if (DrawnIn(go, parent ? eng::FrameOf(*parent) : eng::WidgetFrame::Screen(), strip)) return false;
  }
  return true;
}

}  // namespace

// One house advertisement on screen. Runs on real time: a paused game does not stop it.
class HouseAdView : public eng::Component {
  SF_COMPONENT(HouseAdView)
 public:
  std::weak_ptr<HouseAds*> owner;
  bool rewarded = false;
  double openedAt = 0;
  bool earned = false;
  bool done = false;
  eng::Handle<eng::GameObject> closeButton;
  eng::Handle<eng::Text> countText;

  void Update() override {
    const double age = eng::Time::unscaledTime() - openedAt;
    if (!rewarded) {
      if (closeButton && !closeButton->activeSelf() && age >= HouseAds::kCloseAfter) closeButton->SetActive(true);
      return;
    }
    const int left = HouseAds::kRewardSeconds - static_cast<int>(age);
    if (!earned && left <= 0) {
      earned = true;
      if (countText) countText->SetText("REWARD EARNED!");
      Report([](MasterAdsController& c) { c.OnRewarded(); });
    } else if (!earned && countText) {
      countText->SetText("REWARD IN " + std::to_string(left));
    }
  }
  // The close button: an interstitial ends; a rewarded one ends with or without its reward.
  void Close() {
    if (done) return;
    done = true;
    if (!rewarded) Report([](MasterAdsController& c) { c.InterstitialCallback(true); });
    else if (earned) Report([](MasterAdsController& c) { c.OnAdClosed(); });
    else Report([](MasterAdsController& c) { c.OnRewardClosedEarly(); });
    eng::CurrentScene().Destroy(gameObject());
  }
  // Taken away without a close (the scene went): it counts as closed.
  void OnDestroy() override {
    if (done) return;
    done = true;
    if (!rewarded) Report([](MasterAdsController& c) { c.InterstitialCallback(true); });
    else if (earned) Report([](MasterAdsController& c) { c.OnAdClosed(); });
    else Report([](MasterAdsController& c) { c.OnRewardClosedEarly(); });
  }

 private:
  template <typename F>
  void Report(F f) {
    auto p = owner.lock();
    if (p && *p && (*p)->controller()) f(*(*p)->controller());
  }
};

const eng::ComponentType& HouseAdView::Type() {
  static eng::ComponentType& t = eng::Describe<HouseAdView>("HouseAdView").type();
  return t;
}

namespace {

eng::GameObject* BuildHouseAd(int pageIndex, bool rewarded, HouseAdView*& view) {
  const HouseAdPage& page = kPages[static_cast<size_t>(pageIndex) % kPages.size()];
  eng::GameObject* root = eng::CurrentScene().CreateObject("HouseAd");
  eng::GameObject* canvas = ui::Canvas(root, "Canvas", kHouseAdOrder);
  eng::GameObject* backdrop = ui::Fill(canvas, "Backdrop");
  ui::Box(backdrop, page.top, page.bottom, 0, false);
  // The label says plainly whose advertisement this is.
  eng::GameObject* tag = ui::Widget(canvas, "AdLabel", {0, -90}, {760, 96}, {0.5f, 1});
  ui::Box(tag, ui::pal::Ribbon, ui::pal::Ribbon, 48, false);
  ui::Label(tag, "Text", "AD  \xC2\xB7  SLATE FABLE", {0, 0}, {740, 90}, 52);
  ui::Label(canvas, "Headline", page.headline, {0, 560}, {980, 160}, 110, Gold);
  ui::Picture(canvas, "Hero", page.art[1], {0, 140}, {620, 620});
  ui::Picture(canvas, "Left", page.art[0], {-330, -260}, {240, 240});
  ui::Picture(canvas, "Right", page.art[2], {330, -260}, {240, 240});
  // The two rects do not overlap, so larger text stays clear of the footer.
  ui::Label(canvas, "Line", page.line, {0, -450}, {940, 180}, 64);
  ui::Label(canvas, "Footer", "An ad for this game. Nothing is bought here.", {0, -580}, {980, 70}, 36,
            ui::pal::White.WithAlpha(0.8f));
  view = root->AddComponent<HouseAdView>();
  view->rewarded = rewarded;
  view->openedAt = eng::Time::unscaledTime();
  if (rewarded) {
    eng::GameObject* count = ui::Widget(canvas, "Count", {0, -720}, {700, 130});
    ui::Box(count, ui::pal::CardTop, ui::pal::CardBottom, 60);
    view->countText = ui::Label(count, "Text", "REWARD IN " + std::to_string(HouseAds::kRewardSeconds), {0, 0},
                                {680, 120}, 64, Gold);
  }
  eng::GameObject* corner = ui::Widget(canvas, "Corner", {-110, -230}, {140, 140}, {1, 1});
  eng::GameObject* close = ui::RoundButton(corner, "CloseButton", "icon_close", {0, 0}, 120, ui::pal::Coral);
  eng::Handle<HouseAdView> h(view);
  menu_build::OnPress(close, [h] {
    if (h) h->Close();
  });
  // A rewarded advertisement can be left at once, without its reward.
  close->SetActive(rewarded);
  view->closeButton = close;
  return root;
}

}  // namespace

// The banner strip. It follows what the adapter was asked and what the screen leaves room
// for, once a frame on real time, and turns its page every kBannerTurnSeconds.
class HouseBannerView : public eng::Component {
  SF_COMPONENT(HouseBannerView)
 public:
  std::weak_ptr<HouseAds*> owner;
  eng::Handle<eng::GameObject> strip;
  eng::Handle<eng::Image> back;
  eng::Handle<eng::Image> art;
  eng::Handle<eng::Text> headline, line;
  int page = -1;
  double turnAt = 0;

  void Update() override {
    auto p = owner.lock();
    if (!p || !*p) {
      eng::CurrentScene().Destroy(gameObject());
      return;
    }
    const bool show = (*p)->bannerWanted() && HasRoom();
    if (show && eng::Time::unscaledTime() >= turnAt) Turn();
    if (!strip || strip->activeSelf() == show) return;
    strip->SetActive(show);
    eng::Trace::Event("ad_banner", [&] { return eng::Json{{"shown", show}, {"page", page}}; });
  }
  bool shown() const { return strip && strip->activeInHierarchy(); }

  // The screen is a menu and nothing of it lies in the strip. Looked at a few times a second:
  // the pages change only with a press or an animation.
  bool HasRoom() {
    if (!MenuScreen()) return false;
    const double now = eng::Time::unscaledTime();
    if (now < lookAgainAt_) return room_;
    lookAgainAt_ = now + 0.25;
    room_ = StripIsFree({0, 0, 1080, HouseAds::kBannerHeight});
    return room_;
  }

  void Turn() {
    page = NextPage(kLastBannerKey);
    turnAt = eng::Time::unscaledTime() + HouseAds::kBannerTurnSeconds;
    const HouseAdPage& pg = kPages[static_cast<size_t>(page)];
    if (back) {
      back->color = pg.top;
      back->gradientColor = pg.bottom;
    }
    if (art) art->sprite = pg.art[1];
    if (headline) headline->SetText(pg.headline);
    if (line) line->SetText(pg.strap);
  }

 private:
  double lookAgainAt_ = 0;
  bool room_ = false;
};

const eng::ComponentType& HouseBannerView::Type() {
  static eng::ComponentType& t = eng::Describe<HouseBannerView>("HouseBannerView").type();
  return t;
}

namespace {

HouseBannerView* BuildBanner() {
  eng::GameObject* root = eng::CurrentScene().CreateObject("HouseBanner");
  eng::GameObject* canvas = ui::Canvas(root, "Canvas", kBannerOrder);
  const float h = HouseAds::kBannerHeight;
  eng::GameObject* strip = ui::Widget(canvas, "Strip", {0, h / 2}, {1080, h}, {0.5f, 0});
  auto* view = root->AddComponent<HouseBannerView>();
  view->strip = strip;
  // It takes the presses on it: nothing under it is pressed by a miss.
  view->back = ui::Box(strip, kPages[0].top, kPages[0].bottom, 0, false);
  view->art = ui::Picture(strip, "Art", kPages[0].art[1], {-460, 0}, {104, 104});
  view->headline = ui::Label(strip, "Headline", "", {-50, 24}, {680, 60}, 44, Gold);
  view->line = ui::Label(strip, "Line", "", {-50, -28}, {680, 48}, 32);
  // The label says plainly whose advertisement this is.
  eng::GameObject* tag = ui::Widget(strip, "AdLabel", {420, 0}, {210, 108});
  ui::Box(tag, ui::pal::Ribbon, ui::pal::Ribbon, 24, false)->raycastTarget = false;
  ui::Label(tag, "Text", "AD", {0, 20}, {190, 52}, 42);
  ui::Label(tag, "Maker", "SLATE FABLE", {0, -26}, {196, 40}, 28);
  strip->SetActive(false);
  eng::CurrentScene().DontDestroyOnLoad(root);
  return view;
}

}  // namespace

HouseAds::HouseAds() : self_(std::make_shared<HouseAds*>(this)) {}
HouseAds::~HouseAds() { *self_ = nullptr; }

void HouseAds::Init(MasterAdsController* ctr, std::function<void()> ready) {
  ctr_ = ctr;
  if (ready) ready();
}

// House ads are drawn here, so they "load" at the next frame.
void HouseAds::LoadInterstitial() { interLoading_ = true; }
void HouseAds::LoadRewardedVideo() { rewardLoading_ = true; }

void HouseAds::Step(double) {
  if (!ctr_) return;
  if (interLoading_) {
    interLoading_ = false;
    interLoaded_ = true;
    ctr_->currentLoadedInterstitialCtr = this;
  }
  if (rewardLoading_) {
    rewardLoading_ = false;
    rewardLoaded_ = true;
    ctr_->currentLoadedRewardCtr = this;
  }
}

bool HouseAds::ShowInterstitial() {
  if (!interLoaded_ || !eng::Runtime::Exists()) return false;
  interLoaded_ = false;
  Open(false);
  return true;
}

bool HouseAds::ShowRewardedVideo() {
  if (!rewardLoaded_ || !eng::Runtime::Exists()) return false;
  rewardLoaded_ = false;
  Open(true);
  return true;
}

void HouseAds::Open(bool rewarded) {
  HouseAdView* view = nullptr;
  eng::GameObject* root = BuildHouseAd(NextPage(kLastPageKey), rewarded, view);
  eng::CurrentScene().DontDestroyOnLoad(root);
  view->owner = self_;
  view_ = eng::Handle<HouseAdView>(view);
  eng::log::Info("house ad: {} opened", rewarded ? "rewarded" : "interstitial");
  ctr_->OnAdOpened();
}

void HouseAds::Close() {
  if (view_) view_->Close();
}

}  // namespace game

namespace game {

int HouseAds::PageCount() { return static_cast<int>(kPages.size()); }

int HouseAds::PickPage(int last) {
  auto& r = eng::Runtime::Get().cosmeticRandom;
  const int n = PageCount();
  if (last < 0 || last >= n) return r.RangeInt(0, n);
  return (last + 1 + r.RangeInt(0, n - 1)) % n;
}

// Drawn here: ready at once.
void HouseAds::LoadBanner() {
  if (ctr_) ctr_->currentLoadedBannerCtr = this;
}

bool HouseAds::ShowBanner() {
  bannerWanted_ = true;
  if (!banner_ && eng::Runtime::Exists()) {
    HouseBannerView* view = BuildBanner();
    view->owner = self_;
    banner_ = eng::Handle<HouseBannerView>(view);
  }
  return true;
}

void HouseAds::HideBanner() { bannerWanted_ = false; }

bool HouseAds::bannerShown() const { return banner_ && banner_->shown(); }

}  // namespace game
