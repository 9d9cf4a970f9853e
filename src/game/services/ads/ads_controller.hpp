#pragma once
// Ad network adapters. The scheduler (MasterAdsController) drives one chain of them; each
// adapter reports back on the main thread: a loaded advertisement by writing itself into the
// scheduler's matching field, an interstitial's end by InterstitialCallback, a rewarded one's
// failure by OnFail, an earned reward by OnRewarded, a rewarded one closed before its end by
// OnRewardClosedEarly, and an advertisement that really opened by OnAdOpened.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/handle.hpp"

namespace game {

class MasterAdsController;

class IAdsController {
 public:
  virtual ~IAdsController() = default;
  // Starts the network; `ready` runs once it can load (possibly at once).
  virtual void Init(MasterAdsController* ctr, std::function<void()> ready) = 0;
  virtual void LoadBanner() {}
  virtual bool ShowBanner() { return false; }
  virtual void HideBanner() {}
  virtual void LoadInterstitial() = 0;
  // False when nothing loaded can be shown; the scheduler then ends the request.
  virtual bool ShowInterstitial() = 0;
  virtual void LoadInterstitialEvents() {}
  virtual bool IsInterstitialReady() = 0;
  // A new load replaces a running one: the older load's late answer is dropped.
  virtual void LoadRewardedVideo() = 0;
  virtual bool ShowRewardedVideo() = 0;
  virtual void OnRewarded() {}
  virtual void LoadNativeAd() {}
  virtual void ShowNativeAd() {}
  virtual void HideNativeAd() {}
  void SetNext(IAdsController* ctr) { next_ = ctr; }
  IAdsController* next() const { return next_; }
  // Once a frame, on the main thread, before the scheduler's own step: timed answers due by
  // `realNow` (seconds of real time) are carried out.
  virtual void Step(double realNow) { (void)realNow; }
  virtual std::string Name() const = 0;

 private:
  IAdsController* next_ = nullptr;
};

// Shows nothing and loads nothing: requests stay pending, as with no network.
class NoAds : public IAdsController {
 public:
  void Init(MasterAdsController*, std::function<void()> ready) override { if (ready) ready(); }
  void LoadInterstitial() override {}
  bool ShowInterstitial() override { return false; }
  bool IsInterstitialReady() override { return false; }
  void LoadRewardedVideo() override {}
  bool ShowRewardedVideo() override { return false; }
  std::string Name() const override { return "none"; }
};

// Answers from a script, for tests. One line per answer: `<format> <answer> [seconds]`,
// format `interstitial` or `rewarded`; a load takes the next `loaded` or `failed` line of its
// format, a show the next `finished` or `closed` (closed early: no reward) line; the answer
// comes that many real seconds later (default 0). A load with no line left never answers (no
// network); a show with no line left cannot be shown. A last line `repeat` starts over.
// `#` starts a comment.
class ScriptAds : public IAdsController {
 public:
  // "" or what is wrong, naming the line.
  static std::string Parse(const std::string& text, std::unique_ptr<ScriptAds>& out);
  static std::string LoadFile(const std::string& path, std::unique_ptr<ScriptAds>& out);

  void Init(MasterAdsController* ctr, std::function<void()> ready) override;
  void LoadInterstitial() override { Load(Format::interstitial); }
  bool ShowInterstitial() override { return Show(Format::interstitial); }
  bool IsInterstitialReady() override { return interLoaded_; }
  void LoadRewardedVideo() override { Load(Format::rewarded); }
  bool ShowRewardedVideo() override { return Show(Format::rewarded); }
  void Step(double realNow) override;
  std::string Name() const override { return "script"; }
  int loads() const { return loads_; }

  enum class Format { interstitial, rewarded };
  enum class Answer { loaded, failed, finished, closed };
  struct Line {
    Format format;
    Answer answer;
    double delay;
  };

 private:
  struct Due {
    double at;
    uint64_t generation;
    Format format;
    Answer answer;
  };
  void Load(Format f);
  bool Show(Format f);
  bool Take(Format f, bool forShow, Line& out);
  void Fire(const Due& d);
  MasterAdsController* ctr_ = nullptr;
  std::deque<Line> lines_;
  std::deque<Line> all_;
  bool repeat_ = false;
  std::deque<Due> due_;
  double now_ = 0;
  uint64_t interGen_ = 0, rewardGen_ = 0;
  bool interLoaded_ = false, rewardLoaded_ = false;
  int loads_ = 0;
};

// The desktop's own advertisements: full-screen ads of this game's modes and skins, drawn by
// its art code and labelled as ads of this game. An interstitial can be closed after 2 s; a
// rewarded one counts down kRewardSeconds and can be closed early, without the reward. Which
// page comes up is drawn from the cosmetic random source, never the one shown last (in this
// run or the one before: the store keeps it).
//
// The banner is a strip across the bottom kBannerHeight logical pixels of the screen. Once
// asked for, it shows only on the menu pages, whose controls all sit above it; in a level,
// over its panels and under pop-ups that change the screen it stays hidden, so it never
// covers a control or the bottom of a level.
class HouseAdView;
class HouseBannerView;
class HouseAds : public IAdsController {
 public:
  HouseAds();
  ~HouseAds() override;
  static constexpr double kCloseAfter = 2.0;
  static constexpr int kRewardSeconds = 5;
  static constexpr float kBannerHeight = 130;
  // Seconds of real time one banner page stays before the next.
  static constexpr double kBannerTurnSeconds = 30;
  void Init(MasterAdsController* ctr, std::function<void()> ready) override;
  void LoadBanner() override;
  bool ShowBanner() override;
  void HideBanner() override;
  void LoadInterstitial() override;
  bool ShowInterstitial() override;
  bool IsInterstitialReady() override { return interLoaded_; }
  void LoadRewardedVideo() override;
  bool ShowRewardedVideo() override;
  void Step(double realNow) override;
  std::string Name() const override { return "house"; }
  // The close button of the ad on screen.
  void Close();
  MasterAdsController* controller() const { return ctr_; }
  bool bannerWanted() const { return bannerWanted_; }
  // Whether the banner strip is on screen now.
  bool bannerShown() const;
  // The page of the next advertisement: any but `last` (-1: any at all).
  static int PickPage(int last);
  static int PageCount();

 private:
  void Open(bool rewarded);
  // Views on screen reach this adapter through it; it reads null once the adapter is gone.
  std::shared_ptr<HouseAds*> self_;
  eng::Handle<HouseAdView> view_;
  eng::Handle<HouseBannerView> banner_;
  MasterAdsController* ctr_ = nullptr;
  bool interLoaded_ = false, rewardLoaded_ = false;
  bool interLoading_ = false, rewardLoading_ = false;
  bool bannerWanted_ = false;
};

// "house", "none" or "script:FILE"; null and a message in `error` for anything else.
std::unique_ptr<IAdsController> MakeAdsController(const std::string& choice, std::string& error);

}  // namespace game
