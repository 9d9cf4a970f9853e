// The house advertisements: pages of this game's own modes and skins, drawn in code.
#include <array>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/text.hpp"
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
  std::array<const char*, 3> art;
  eng::Color top, bottom;
};
const std::array<HouseAdPage, 3> kPages{{
    {"CHALLENGE MODE", "Ten hard levels,\nplayed round after round", {"icon_trophy", "chapter_preview_3", "badge_crown"},
     eng::Color::Hex(0x2E2477), eng::Color::Hex(0x140F2E)},
    {"NEW PIN SKINS", "Dress your pins\nin the shop", {"pin_skin_3", "pin_skin_5", "pin_skin_7"},
     eng::Color::Hex(0x0E6B5C), eng::Color::Hex(0x0A2E33)},
    {"SPECIAL LEVELS", "Collect three stars\nin every round", {"rocket", "gift_box", "star_slot"},
     eng::Color::Hex(0x7A2E8E), eng::Color::Hex(0x2A0F3A)},
}};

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
  eng::GameObject* root = BuildHouseAd(shown_++, rewarded, view);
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
