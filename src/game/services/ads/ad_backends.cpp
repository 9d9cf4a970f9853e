/*
 * Plays the part of an ad network from a script and picks the ad adapter a choice text names.
 * Parse turns the script into a list of answers; a load or show takes the first line that fits it
 * and queues the answer with the time it falls due. Step hands due answers to Fire, which reports
 * to the scheduler through the pointer Init stored. A counter per format lets Fire tell a current
 * load's answer from a replaced one's.
 */
#include <algorithm>
#include <sstream>

#include "engine/core/read_file.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"

namespace game {

namespace {
constexpr size_t kMaxScriptBytes = 1u << 20;
constexpr double kMaxDelay = 3600;
}  // namespace

// Stops at the first bad line and sets `out` only once the whole text was read, so a failed parse
// leaves the caller's pointer as it was.
std::string ScriptAds::Parse(const std::string& text, std::unique_ptr<ScriptAds>& out) {
  auto ads = std::make_unique<ScriptAds>();
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string format, answer, extra;
    double delay = 0;
    if (!(words >> format)) continue;
    const std::string where = "line " + std::to_string(n) + ": ";
    // Lines left empty once their comment is cut were skipped above, so they may still follow
    // `repeat`; a second `repeat` may not.
    if (ads->repeat_) return where + "nothing may follow `repeat`";
    if (format == "repeat") {
      ads->repeat_ = true;
      continue;
    }
    Line l{};
    if (format == "interstitial") l.format = Format::interstitial;
    else if (format == "rewarded") l.format = Format::rewarded;
    else return where + "format must be interstitial or rewarded, not `" + format + "`";
    words >> answer;
    if (answer == "loaded") l.answer = Answer::loaded;
    else if (answer == "failed") l.answer = Answer::failed;
    else if (answer == "finished") l.answer = Answer::finished;
    else if (answer == "closed") l.answer = Answer::closed;
    else return where + "answer must be loaded, failed, finished or closed, not `" + answer + "`";
    if (words >> extra) {
      std::istringstream num(extra);
      // eof() refuses a number with something left behind it, so `2x` is an error and not 2
      // seconds.
      if (!(num >> delay) || !num.eof() || !(delay >= 0 && delay <= kMaxDelay))
        return where + "the delay must be seconds from 0 to 3600, not `" + extra + "`";
      if (words >> extra) return where + "unexpected `" + extra + "`";
    }
    l.delay = delay;
    ads->all_.push_back(l);
  }
  ads->lines_ = ads->all_;
  out = std::move(ads);
  return {};
}

std::string ScriptAds::LoadFile(const std::string& path, std::unique_ptr<ScriptAds>& out) {
  std::string text;
  if (auto e = eng::ReadBoundedFile(path, kMaxScriptBytes, text); !e.empty()) return path + ": " + e;
  if (auto e = Parse(text, out); !e.empty()) return path + ": " + e;
  return {};
}

void ScriptAds::Init(MasterAdsController* ctr, std::function<void()> ready) {
  ctr_ = ctr;
  if (ready) ready();
}

bool ScriptAds::Take(Format f, bool forShow, Line& out) {
  auto fits = [&](const Line& l) {
    const bool show = l.answer == Answer::finished || l.answer == Answer::closed;
    return l.format == f && show == forShow;
  };
  // The second pass runs only after a refill. With `repeat` and a single `rewarded loaded` line,
  // the second load finds lines_ empty, copies all_ back and takes that line again.
  for (int pass = 0; pass < 2; ++pass) {
    auto it = std::find_if(lines_.begin(), lines_.end(), fits);
    if (it != lines_.end()) {
      out = *it;
      lines_.erase(it);
      return true;
    }
    // Without the none_of test, a script lacking such a line would be refilled for nothing,
    // bringing back used lines of other kinds.
    if (!repeat_ || std::none_of(all_.begin(), all_.end(), fits)) return false;
    lines_ = all_;
  }
  return false;
}

void ScriptAds::Load(Format f) {
  ++loads_;
  const bool inter = f == Format::interstitial;
  (inter ? interLoaded_ : rewardLoaded_) = false;
  // Raised even when no line is left, so a load still running is void. If load 1 is due in 5 s and
  // load 2 starts before that, Fire later compares 1 with 2 and drops the first answer.
  const uint64_t gen = ++(inter ? interGen_ : rewardGen_);
  Line l;
  if (Take(f, false, l)) due_.push_back({now_ + l.delay, gen, l.format, l.answer});
}

bool ScriptAds::Show(Format f) {
  const bool inter = f == Format::interstitial;
  bool& loaded = inter ? interLoaded_ : rewardLoaded_;
  Line l;
  // The loaded test comes first so that a show with nothing loaded uses up no script line.
  if (!loaded || !Take(f, true, l)) return false;
  loaded = false;
  if (ctr_) ctr_->OnAdOpened();
  due_.push_back({now_ + l.delay, inter ? interGen_ : rewardGen_, l.format, l.answer});
  return true;
}

void ScriptAds::Step(double realNow) {
  now_ = realNow;
  // Answers fire in the order they fall due. What they queue waits for the next frame, so
  // a network that fails at once cannot spin inside one frame.
  std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  std::deque<Due> now;
  while (!due_.empty() && due_.front().at <= now_) {
    now.push_back(due_.front());
    due_.pop_front();
  }
  for (const Due& d : now) Fire(d);
}

void ScriptAds::Fire(const Due& d) {
  if (!ctr_) return;
  const bool inter = d.format == Format::interstitial;
  // Only loads are checked by generation: a load started while an ad is open must not swallow that
  // ad's end.
  const bool isLoad = d.answer == Answer::loaded || d.answer == Answer::failed;
  // A load replaced by a newer one answers nothing.
  if (isLoad && d.generation != (inter ? interGen_ : rewardGen_)) return;
  switch (d.answer) {
    case Answer::loaded:
      if (inter) {
        interLoaded_ = true;
        ctr_->currentLoadedInterstitialCtr = this;
      } else {
        rewardLoaded_ = true;
        ctr_->currentLoadedRewardCtr = this;
      }
      break;
    case Answer::failed:
      if (inter) ctr_->InterstitialCallback(false);
      else ctr_->OnFail();
      break;
    case Answer::finished:
      if (inter) {
        ctr_->InterstitialCallback(true);
      } else {
        ctr_->OnRewarded();
        ctr_->OnAdClosed();
      }
      break;
    case Answer::closed:
      if (inter) ctr_->InterstitialCallback(true);
      else ctr_->OnRewardClosedEarly();
      break;
  }
}

std::unique_ptr<IAdsController> MakeAdsController(const std::string& choice, std::string& error) {
  error.clear();
  if (choice == "house") return std::make_unique<HouseAds>();
  if (choice == "none") return std::make_unique<NoAds>();
  // More than 7 characters means a file name follows the prefix; a bare `script:` falls through to
  // the error.
  if (choice.rfind("script:", 0) == 0 && choice.size() > 7) {
    std::unique_ptr<ScriptAds> s;
    error = ScriptAds::LoadFile(choice.substr(7), s);
    if (!error.empty()) return nullptr;
    return s;
  }
  error = "--ads must be house, none or script:FILE";
  return nullptr;
}

}  // namespace game
