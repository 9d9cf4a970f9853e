// Advertising: the interstitial rule, the scheduler's rewarded sequences over a scripted
// network, and the watch-ad gate's decision.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/kv_store.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ad_panels.hpp"
#include "game/services/ads/ad_rule.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/remote/analytics.hpp"

namespace game {
namespace {

// One bad piece spoils the whole list: an empty entry, a space, another separator or a number too
// big for int gives nullopt, not the part read so far.
TEST(AdRule, ListsReadOnlyCommaSeparatedIntegers) {
  struct Case {
    std::string text;
    std::optional<std::vector<int>> list;
  };
  for (const Case& k : std::vector<Case>{{"3,15,35", std::vector<int>{3, 15, 35}},
                                         {"-1", std::vector<int>{-1}},
                                         {"", std::nullopt},
                                         {"1,,2", std::nullopt},
                                         {"1,2,", std::nullopt},
                                         {" 1", std::nullopt},
                                         {"1;2", std::nullopt},
                                         {"99999999999", std::nullopt}}) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(ParseIntList(k.text), k.list);
  }
}

// Enough levels played or enough seconds passed will do, either one alone: at L 20 two levels are
// allowed at 0 s, and one level at 45 s but not at 44.
TEST(AdRule, InterstitialAllowedByBracketLevelsAndTime) {
  AdRule defaults;
  AdRule shortList;
  // Two thresholds make one bracket, L 3 to L 14. From L 15 on none is left and even 99 levels are
  // refused, whereas the default rule keeps its top bracket for good.
  shortList.level = {3, 15};
  struct Case {
    const char* what;
    const AdRule& rule;
    // currentLevel counts from 0, so L 3 is 2 and L 20 is 19.
    int currentLevel, countGame;
    double elapsed;
    // isReward lengthens only the time way: L 6 waits 45 + 15 = 60 s, while three levels still
    // allow at 35 s.
    bool isReward, allowed;
  };
  const std::vector<Case> cases{
      {"a fresh install never at L 1", defaults, 0, 99, 1e9, false, false},
      {"nor at L 2", defaults, 1, 99, 1e9, false, false},
      {"from L 3 on, three levels", defaults, 2, 3, 0, false, true},
      {"L 3, two levels are not enough", defaults, 2, 2, 44, false, false},
      {"L 20 with one level, 44 s refuses", defaults, 19, 1, 44, false, false},
      {"L 20 with one level, 45 s allows", defaults, 19, 1, 45, false, true},
      {"L 20, two levels", defaults, 19, 2, 0, false, true},
      {"L 35 needs 50 s", defaults, 34, 0, 49.9, false, false},
      {"L 60 on: 55 s", defaults, 59, 0, 55, false, true},
      {"past the last level the top bracket stands", defaults, 5000, 0, 54, false, false},
      {"a stamp ahead gives negative seconds", defaults, 19, 0, -10, false, false},
      {"after a reward the gap grows by 15 s", defaults, 5, 0, 59, true, false},
      {"and is passed at 60 s", defaults, 5, 0, 60, true, true},
      {"after a reward, enough levels still allow", defaults, 5, 3, 35, true, true},
      {"\"3,15\": L 14 uses bracket 0", shortList, 13, 3, 0, false, true},
      {"\"3,15\": L 15 on is refused", shortList, 14, 99, 1e9, false, false},
      {"\"3,15\": and well beyond", shortList, 300, 99, 1e9, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(AllowInterstitial(k.rule, {k.currentLevel, k.countGame, k.elapsed, k.isReward}), k.allowed);
  }
}

// Keys are parsed one by one, so text that is no integer list costs just its own field, which
// stays as in a fresh AdRule.
TEST(AdRule, ABadStoredKeyKeepsItsDefaultAndTheOthersApply) {
  auto store = eng::KeyValueStore::InMemory();
  store.SetString("AdSetting_level", "5,10,20,30");
  store.SetString("AdSetting_play", "two");
  store.SetString("AdSetting_time_normal", "");
  store.SetInt("AdSetting_time_reward", 7);
  AdRule r = LoadAdRule(store);
  EXPECT_EQ(r.level, (std::vector<int>{5, 10, 20, 30}));
  EXPECT_EQ(r.play, AdRule{}.play);
  EXPECT_EQ(r.time, AdRule{}.time);
  EXPECT_EQ(r.timeReward, 7);
}

TEST(ScriptAds, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& k : std::vector<Case>{{"rewarded loaded 0.5\n# note\n\nrewarded finished 2 # end", ""},
                                         {"banner loaded", "line 1: format must be"},
                                         {"rewarded\n", "line 1: answer must be"},
                                         {"rewarded loaded\nrewarded done", "line 2: answer must be"},
                                         {"rewarded loaded -1", "line 1: the delay must be"},
                                         {"rewarded loaded 5s", "line 1: the delay must be"},
                                         {"rewarded loaded 1 2", "line 1: unexpected"},
                                         {"repeat\nrewarded loaded", "line 2: nothing may follow"}}) {
    SCOPED_TRACE(k.text);
    std::unique_ptr<ScriptAds> ads;
    const std::string e = ScriptAds::Parse(k.text, ads);
    if (std::string(k.error).empty()) {
      EXPECT_EQ(e, "");
      EXPECT_TRUE(ads);
    } else {
      EXPECT_EQ(e.rfind(k.error, 0), 0u) << e;
    }
  }
}

// The scheduler over a scripted network, stepped by hand in real seconds.
struct Scheduler : ::testing::Test {
  eng::KeyValueStore store = eng::KeyValueStore::InMemory();
  double t = 0;
  std::vector<std::string> answers;  // "A:true", "B:false", ... in the order they came

  void SetUp() override {
    SetPrefs(&store);
    MasterControl::Reset();
    AnalyticsManager::Reset();
  }
  // Reset comes first, while the prefs still point at the store. Pending requests hold callbacks
  // into this fixture and must not outlive it.
  void TearDown() override {
    MasterControl::Reset();
    SetPrefs(nullptr);
  }
  // Install comes before Start, which works on the installed network. The short run lets the
  // start's own loads take their script lines before the test asks for anything.
  MasterAdsController& Start(const std::string& script) {
    std::unique_ptr<ScriptAds> ads;
    EXPECT_EQ(ScriptAds::Parse(script, ads), "");
    MasterControl::Install(std::move(ads));
    MasterControl::Start();
    Run(0.1);  // the network's ready step: first loads
    return *MasterControl::Scheduler();
  }
  void Run(double seconds) {
    // The slack of 1e-9 absorbs rounding in the summed 0.05 steps: 0.1 s takes two steps, not a
    // third for a tiny remainder.
    for (double end = t + seconds; t < end - 1e-9;) {
      t += 0.05;
      MasterControl::Scheduler()->Step(t, 0.05f);
    }
  }
  // A request that is dropped adds no entry, which is how the tests tell no answer from a false
  // one. The callback's second flag is ignored.
  void Ask(const std::string& who) {
    MasterControl::ShowRewardedAd([this, who](bool ok, bool) { answers.push_back(who + ":" + (ok ? "true" : "false")); });
  }
};

TEST_F(Scheduler, RewardedRequestsAreAnsweredOnceAndOnlyTheNewest) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> expected;
  };
  // Each case asks A, waits 1 s, asks B, then waits 10 s. Every load takes a line: the first
  // is the start's own load, which A's load replaces.
  const std::vector<Case> cases{
      {"two in a row before any loads: only the second is answered",
       "rewarded loaded 9\nrewarded loaded 9\nrewarded loaded 0.5\nrewarded finished", {"B:true"}},
      {"a failure, then a new request succeeds",
       "rewarded loaded 100\nrewarded failed\nrewarded loaded\nrewarded finished", {"A:false", "B:true"}},
      {"closed early pays nothing",
       "rewarded loaded 100\nrewarded loaded\nrewarded closed 0.5\nrewarded loaded\nrewarded closed",
       {"A:false", "B:false"}},
      {"a show that cannot happen is a failure", "rewarded loaded 100\nrewarded loaded\nrewarded loaded",
       {"A:false", "B:false"}},
      {"watched to the end pays once",
       "rewarded loaded 100\nrewarded loaded\nrewarded finished 0.3\nrewarded loaded\nrewarded finished",
       {"A:true", "B:true"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    answers.clear();
    Start(k.script);
    Ask("A");
    Run(1);
    Ask("B");
    // Long enough for the 9 s loads of the first case to come due, so a late answer to A would
    // show up here.
    Run(10);
    EXPECT_EQ(answers, k.expected);
    EXPECT_FALSE(MasterControl::AdOnScreen());
    MasterControl::Reset();
  }
}

TEST_F(Scheduler, AReplacedLoadsLateFailureNeverFailsANewerRequest) {
  // The start's load fails late; the request's own load, which replaced it, answers first.
  Start("rewarded failed 5\nrewarded loaded 1\nrewarded finished");
  Ask("A");
  Run(2);
  EXPECT_EQ(answers, (std::vector<std::string>{"A:true"}));
  Ask("B");  // waits: the script has no more loads
  // Passes the 5 s mark at which the start's load fails. B is still waiting then, and a failure
  // credited to it would add B:false.
  Run(10);
  EXPECT_EQ(answers, (std::vector<std::string>{"A:true"}));
}

TEST_F(Scheduler, AnInterstitialCountsOnlyOnceItClosed) {
  auto& s = Start("interstitial loaded\ninterstitial finished 3");
  // Stored after Start, so the request has to read the level when it is made. The value 20 is L
  // 21, where one level is too few and two are enough.
  store.SetInt("CurrentLevel", 20);
  MasterControl::countGame = 1;
  // Refused (one level, just started): nothing opens, reminders may still be set.
  EXPECT_FALSE(MasterControl::ShowInterstitialAd(false));
  Run(0.2);
  EXPECT_FALSE(MasterControl::AdOnScreen());
  MasterControl::countGame = 2;
  EXPECT_TRUE(MasterControl::ShowInterstitialAd(false));
  Run(0.2);
  EXPECT_TRUE(MasterControl::AdOnScreen());
  EXPECT_EQ(PrefInfo::GetInterShowCount(), 0);
  Run(3);
  EXPECT_FALSE(MasterControl::AdOnScreen());
  EXPECT_EQ(PrefInfo::GetInterShowCount(), 1);
  EXPECT_EQ(MasterControl::countGame, 0);
  const auto& ev = AnalyticsManager::events();
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "ADS_INTERSTITIAL"), 1);
  EXPECT_FALSE(s.isReward);
}

TEST_F(Scheduler, AnAllowedInterstitialNotLoadedStartsALoadForTheNextRequest) {
  Start("interstitial loaded 100\ninterstitial loaded 5\ninterstitial finished");
  store.SetInt("CurrentLevel", 20);
  MasterControl::countGame = 5;
  // True means that the rule allowed the ad, not that one was shown: the start's load is due only
  // after 100 s. The request replaces it with the 5 s load, ready by the end of the 1 + 5 s run.
  EXPECT_TRUE(MasterControl::ShowInterstitialAd(false));
  Run(1);
  EXPECT_FALSE(MasterControl::AdOnScreen());
  Run(5);
  MasterControl::countGame = 5;
  EXPECT_TRUE(MasterControl::ShowInterstitialAd(false));
  Run(0.2);
  EXPECT_EQ(PrefInfo::GetInterShowCount(), 1);
}

// The lists are paired by index and the longer one is cut: five counts for four levels lose the
// last, three levels for one count leave 100. An unreadable or empty list leaves no pairs.
TEST(WatchAdGate, ListsKeepOnlyPairedEntries) {
  struct Case {
    const char* levels;
    const char* counts;
    std::vector<int> levelChecks;
  };
  for (const Case& k : std::vector<Case>{{"100,120,140,160", "6,10,15,20,25", {100, 120, 140, 160}},
                                         {"100,120,140", "6", {100}},
                                         {"", "6,10", {}},
                                         {"100,x", "6,10", {}},
                                         {"100", "", {}}}) {
    SCOPED_TRACE(std::string(k.levels) + " / " + k.counts);
    GateLists g = ReadGateLists(k.levels, k.counts);
    EXPECT_EQ(g.levelChecks, k.levelChecks);
    EXPECT_EQ(g.countChecks.size(), g.levelChecks.size());
  }
}

TEST(WatchAdGate, ClosesAtMilestonesAgainAtTheNextAndWhileAWaitRuns) {
  const GateLists defaults = ReadGateLists("100,120,140,160", "6,10,15,20,25");
  const GateLists shortCounts = ReadGateLists("100,120", "6");
  const GateLists none;
  struct Case {
    const char* what;
    // In order: the level finished, interstitials shown, the scheduled next closing or -1, whether
    // a wait runs, the current level, and whether the ask comes from home. From home the level
    // about to be played is tested, so 99 counts as 100.
    GateAsk ask;
    // A milestone closes while the interstitials do not exceed its paired count: 7 against 6 at
    // level 100 opens, 10 against 10 at 120 closes. A scheduled closing ignores that limit, as 40
    // at 150 shows, and a running wait closes level 149, which is open without it.
    const GateLists& lists;
    GateAnswer answer;
  };
  const std::vector<Case> cases{
      {"100 finished, never closed", {100, 0, -1, false, 99, false}, defaults, GateAnswer::FirstClosing},
      {"101 finished, no wait: open", {101, 0, -1, false, 100, false}, defaults, GateAnswer::Open},
      {"from home, current 99 plays 100", {99, 0, -1, false, 99, true}, defaults, GateAnswer::FirstClosing},
      {"from home, current 100 plays 101", {100, 0, -1, false, 100, true}, defaults, GateAnswer::Open},
      {"too many interstitials for the milestone", {100, 7, -1, false, 99, false}, defaults, GateAnswer::Open},
      {"exactly the limit still closes", {120, 10, -1, false, 119, false}, defaults, GateAnswer::FirstClosing},
      {"scheduled closing at 150", {150, 40, 150, false, 149, false}, defaults, GateAnswer::ClosedAgain},
      {"before it: open", {149, 0, 150, false, 148, false}, defaults, GateAnswer::Open},
      {"a wait keeps it closed", {149, 0, 150, true, 148, false}, defaults, GateAnswer::Waiting},
      {"short second list: 120 has no limit", {120, 0, -1, false, 119, false}, shortCounts, GateAnswer::Open},
      {"empty lists never close", {100, 0, -1, false, 99, false}, none, GateAnswer::Open},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(DecideGate(k.ask, k.lists), k.answer);
  }
}

}  // namespace
}  // namespace game
