// Local reminders: when they fire, what they say, and the way out to the desktop's
// notification service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/storage/kv_store.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_ads_controller.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/device/reminders.hpp"

namespace game {
namespace {

namespace fs = std::filesystem;

// The process's time zone for one test.
struct TimeZone {
  // Copied into a string because the pointer from getenv may become invalid once setenv changes
  // the variable.
  std::string was;
  bool had;
  explicit TimeZone(const char* tz) : had(std::getenv("TZ") != nullptr) {
    if (had) was = std::getenv("TZ");
    setenv("TZ", tz, 1);
    // localtime_r is not required to look at TZ again, so the change is applied explicitly.
    tzset();
  }
  // An unset TZ and an empty one mean different things, so the variable is removed again if it was
  // not there before.
  ~TimeZone() {
    if (had) setenv("TZ", was.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

// Reads the text as wall time in the process's current zone, so a TimeZone must already be in
// place when the result matters.
std::time_t Local(const char* text) {
  std::tm tm{};
  std::istringstream in(text);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  // -1 lets mktime work out whether summer time applies; 0 would put summer dates an hour off.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}
std::string LocalText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // %Z adds the zone's abbreviation, so the expected texts also tell CET from CEST.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %Z", &tm);
  return buf;
}

fs::path TempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("sf-reminders-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(Reminders, QuietHoursMoveToTenOClockLocalWallTime) {
  struct Case {
    const char* tz;
    const char* leave;
    int delay;
    const char* fires;
  };
  // Delays are in minutes. A time before 10:00 gets its hour set to 10 and keeps its minutes:
  // 07:59:40 plus 120 is 09:59:40, which becomes 10:59:00. 22:00 is not quiet and stays. In March,
  // 01:30 winter time becomes 10:30 summer time, where adding nine hours would give 11:30.
  for (const Case& k : std::vector<Case>{
           {"UTC", "2026-12-24 23:00:00", 120, "2026-12-25 10:00:00 UTC"},
           {"UTC", "2026-12-24 08:30:00", 120, "2026-12-24 10:30:00 UTC"},
           {"UTC", "2026-12-24 07:59:40", 120, "2026-12-24 10:59:00 UTC"},
           {"UTC", "2026-12-24 22:00:00", 1440, "2026-12-25 22:00:00 UTC"},
           {"UTC", "2026-12-24 00:00:00", 40320, "2027-01-21 10:00:00 UTC"},
           // The night the clocks go back: 01:30 summer time is 10:30 winter time, not 09:30.
           {"Europe/Berlin", "2026-10-24 23:30:00", 120, "2026-10-25 10:30:00 CET"},
           {"Europe/Berlin", "2026-03-28 23:30:00", 120, "2026-03-29 10:30:00 CEST"},
       }) {
    // Set before Local and ReminderTime run, since both work in the process's zone, and undone at
    // the end of each case.
    TimeZone zone(k.tz);
    SCOPED_TRACE(std::string(k.tz) + " " + k.leave);
    EXPECT_EQ(LocalText(ReminderTime(Local(k.leave), k.delay)), k.fires);
  }
}

TEST(Reminders, OldSystemsAreFoundByVersionNumberNotByText) {
  struct Case {
    const char* version;
    bool old;
  };
  // Whole version parts are compared: 5.1 is old, but 5.10, 4.41 and 15.1 merely contain the text
  // of an old version. A text without a usable version counts as not old.
  for (const Case& k : std::vector<Case>{{"5.1", true},
                                         {"Android 4.4.2", true},
                                         {"5.10", false},
                                         {"Linux 5.10.0-28-amd64", false},
                                         {"Linux 6.1.0-18-amd64", false},
                                         {"4.41", false},
                                         {"15.1", false},
                                         {"version 2", false},
                                         {"", false}}) {
    SCOPED_TRACE(k.version);
    EXPECT_EQ(IsOldSystem(k.version), k.old);
  }
}

TEST(Reminders, OnePerTextAtItsDelayDecoratedUnlessTheSystemIsOld) {
  TimeZone zone("UTC");
  const std::time_t now = Local("2026-06-01 12:00:00");
  eng::Random random(3);
  const std::vector<std::string> texts{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  auto list = ScheduleReminders(texts, now, "Linux 6.1.0", random);
  // Ten texts give eight reminders, so the list is capped and the loop reads kReminderDelays no
  // further than index 7.
  ASSERT_EQ(list.size(), 8u);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].id, static_cast<int>(i));
    EXPECT_EQ(list[i].fireAt, ReminderTime(now, kReminderDelays[i]));
    EXPECT_TRUE(list[i].title == "Let's play!" || list[i].title == "Let's go!!");
    EXPECT_GT(list[i].message.size(), 2u);  // a text between two symbols
  }
  // An old system gets the text as it stands, without the symbols.
  for (const Reminder& r : ScheduleReminders({"plain"}, now, "5.1", random)) EXPECT_EQ(r.message, "plain");
  EXPECT_TRUE(ScheduleReminders({}, now, "5.1", random).empty());
}

TEST(Reminders, TheFileReadsBackAndADamagedOneIsNamed) {
  const fs::path dir = TempDir("file");
  EXPECT_TRUE(WriteReminders(dir / "r.json", {{0, "T", "M", 1000}, {1, "U", "N", 2000}}));
  std::vector<Reminder> back;
  // The return value is an error text, so empty means success.
  EXPECT_EQ(ReadReminders(dir / "r.json", back), "");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].message, "N");
  EXPECT_EQ(back[1].fireAt, 2000);
  // A missing file is no error, but it must clear the two reminders left in the vector by the read
  // before.
  EXPECT_EQ(ReadReminders(dir / "missing.json", back), "");
  EXPECT_TRUE(back.empty());
  // In turn: cut-off JSON, a list at the top level, an entry with missing fields, and a number
  // where the list belongs.
  for (const char* bad : {"{", "[]", R"({"reminders": [{"id": 0}]})", R"({"reminders": 3})"}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(dir / "bad.json") << bad;
    EXPECT_NE(ReadReminders(dir / "bad.json", back), "") << bad;
  }
  fs::remove_all(dir);
}

TEST(Reminders, LeavingDuringAnAdvertisementSchedulesNothing) {
  auto store = eng::KeyValueStore::InMemory();
  SetPrefs(&store);
  const fs::path dir = TempDir("leave");
  std::unique_ptr<ScriptAds> ads;
  ASSERT_EQ(ScriptAds::Parse("interstitial loaded\ninterstitial finished 100", ads), "");
  MasterControl::Install(std::move(ads));
  auto* s = MasterControl::Scheduler();
  s->Step(0.1, 0.1f);  // ready: the interstitial loads
  s->Step(0.2, 0.1f);
  store.SetInt("CurrentLevel", 20);
  MasterControl::countGame = 5;
  // A request is not yet an advertisement on screen.
  EXPECT_TRUE(MasterControl::ShowInterstitialAd(false));
  EXPECT_FALSE(MasterControl::AdOnScreen());
  s->Step(0.3, 0.1f);
  ASSERT_TRUE(MasterControl::AdOnScreen());
  // Leaving now is refused and writes no file; the same call with the same time succeeds below
  // once the advertisement is gone.
  EXPECT_FALSE(LocalNotificationManager::OnLeave(dir, 1'800'000'000));
  EXPECT_FALSE(fs::exists(dir / "reminders.json"));
  // Jumps past the 100 given in the script, which takes the interstitial off the screen.
  s->Step(101, 0.1f);
  EXPECT_FALSE(MasterControl::AdOnScreen());
  EXPECT_TRUE(LocalNotificationManager::OnLeave(dir, 1'800'000'000));
  std::vector<Reminder> back;
  EXPECT_EQ(ReadReminders(dir / "reminders.json", back), "");
  EXPECT_EQ(back.size(), LocalNotificationManager::notiTexts().size());
  // The ads state and the preferences pointer are global, so both are cleared before the local
  // store is destroyed.
  MasterControl::Reset();
  SetPrefs(nullptr);
  fs::remove_all(dir);
}

// A file that cannot be opened gives an empty string, which then shows up as a failed comparison.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The whole way: a headless run leaves the reminders, and --show-due-reminders hands the due
// one to a notification service on a private session bus.
TEST(Reminders, AHeadlessRunLeavesThemAndTheDueOneReachesTheNotificationService) {
  if (std::system("command -v dbus-run-session > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "dbus-run-session is not installed (scripts/deps.sh installs dbus-daemon)";
  const fs::path dir = TempDir("run");
  const std::string game = SF_GAME_BINARY;
  // Fixing the zone and the clock makes the first reminder's time predictable: two hours after
  // 23:00 is a quiet hour, so it moves to 10:00 the next day.
  const std::string run = "TZ=UTC " + game + " --headless --quiet --frames 30 --data-dir " + dir.string() +
                          " --now '2026-12-24 23:00:00'";
  ASSERT_EQ(std::system(run.c_str()), 0);
  std::vector<Reminder> list;
  ASSERT_EQ(ReadReminders(dir / "reminders.json", list), "");
  ASSERT_FALSE(list.empty());
  {
    TimeZone zone("UTC");
    EXPECT_EQ(LocalText(list[0].fireAt), "2026-12-25 10:00:00 UTC");
  }
  const fs::path out = dir / "notified.txt";
  const std::string helper = SF_TEST_HELPER;
  // The helper runs in the background and creates a .ready file; the loop waits for it up to 200
  // times 0.05 s, about 10 s. The wait after the game lets the helper finish writing before its
  // output is read, and rc passes on the game's own exit code.
  const std::string show = "timeout 60 dbus-run-session -- sh -c '" + helper + " notify-server " + out.string() +
                           " & i=0; while [ ! -e " + out.string() + ".ready ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; " +
                           game + " --show-due-reminders --quiet --data-dir " + dir.string() +
                           " --now \"2026-12-25 10:00:30\"; rc=$?; wait; exit $rc'";
  ASSERT_EQ(std::system(show.c_str()), 0);
  const std::string got = ReadAll(out);
  // Comparing the whole file also proves that only one notification was sent.
  EXPECT_EQ(got, list[0].title + "|" + list[0].message + "\n");
  // Shown once: the file keeps only those not yet due.
  std::vector<Reminder> left;
  ASSERT_EQ(ReadReminders(dir / "reminders.json", left), "");
  EXPECT_EQ(left.size(), list.size() - 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace game
