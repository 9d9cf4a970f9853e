/*
 * Plans a series of reminders and later shows the due ones, with reminders.json as the link
 * between the two steps. OnLeave builds a schedule and overwrites the file; ShowDueReminders reads
 * it, shows what is due and writes back the rest. ReadReminders holds the file to the same count
 * limit as the scheduler, and one bad entry fails the whole read.
 */
#include "game/services/device/reminders.hpp"

#include <sys/utsname.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/read_file.hpp"
#include "engine/platform/device.hpp"
#include "engine/platform/notifications.hpp"
#include "game/services/ads/master_control.hpp"


namespace game {

namespace {
constexpr size_t kMaxFileBytes = 64 * 1024;
// Tied to the delay table, now eight entries, so that indexing the delays by reminder number stays
// in range.
constexpr size_t kMaxReminders = std::size(kReminderDelays);
constexpr size_t kMaxText = 400;
const char* const kTitles[] = {"Let's play!", "Let's go!!"};
const char* const kDecorations[] = {"\xF0\x9F\x8E\x81", "\xF0\x9F\xA4\xA9", "\xE2\x8F\xB0"};  // gift, star eyes, alarm clock

// "Y-m-d H:M:S" in local time, for people reading the file.
std::string LocalText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}
}  // namespace

std::time_t ReminderTime(std::time_t now, int delayMinutes) {
  // For example, now at 22:30:45 with a delay of 120 gives 00:30:45 the next day, which the steps
  // below turn into 10:30:00 of that day.
  const std::time_t at = now + static_cast<std::time_t>(delayMinutes) * 60;
  std::tm tm{};
  localtime_r(&at, &tm);
  tm.tm_sec = 0;
  // Shifting in wall time, not by adding minutes: on the night the clocks go back, an added
  // hour count would land an hour early, inside the quiet hours' neighbour.
  if (tm.tm_hour <= 9) tm.tm_hour = 10;
  // Lets mktime work out daylight saving for the changed hour; the flag of the unshifted moment
  // could put the result an hour off on a day the clocks change.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool IsOldSystem(const std::string& systemVersion) {
  static constexpr int kOld[][2] = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 0}, {5, 1}, {5, 2}};
  // The first "major.minor" of the description.
  const char* p = systemVersion.data();
  const char* end = p + systemVersion.size();
  // Looks for the first number followed by a dot: "Linux 5.10.0" gives 5 and 10, which matches no
  // entry, while the 7 in "Build 7 4.2" is passed over and 4.2 is found.
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') continue;
    int major = 0, minor = 0;
    auto a = std::from_chars(p, end, major);
    if (a.ec != std::errc() || a.ptr == end || *a.ptr != '.') {
      // Resumes behind the digits just read, so the tail of a longer number is not taken for a new
      // one.
      p = a.ptr;
      continue;
    }
    auto b = std::from_chars(a.ptr + 1, end, minor);
    // A dot with no digits behind it, as in "5.x", settles the answer as not old; the search does
    // not go on.
    if (b.ec != std::errc()) return false;
    for (auto& v : kOld)
      if (v[0] == major && v[1] == minor) return true;
    return false;
  }
  return false;
}

std::vector<Reminder> ScheduleReminders(const std::vector<std::string>& texts, std::time_t now,
                                        const std::string& systemVersion, eng::Random& random) {
  // Only the first eight texts take part; the minimum keeps the range valid when there are fewer.
  std::vector<std::string> messages(texts.begin(), texts.begin() + std::min(texts.size(), kMaxReminders));
  if (!IsOldSystem(systemVersion))
    for (auto& m : messages) {
      // Relies on RangeInt leaving out its upper bound, as the table ends at index 2. The two
      // draws are independent, so both sides may get the same decoration.
      const char* a = kDecorations[random.RangeInt(0, 3)];
      const char* b = kDecorations[random.RangeInt(0, 3)];
      m = a + m + b;
    }
  std::vector<Reminder> out;
  for (size_t i = 0; i < messages.size(); ++i) {
    Reminder r;
    r.id = static_cast<int>(i);
    // Drawn afresh from all messages for each slot, so one text may come up twice and another not
    // at all.
    r.message = messages[static_cast<size_t>(random.RangeInt(0, static_cast<int>(messages.size())))];
    r.title = kTitles[random.RangeInt(0, 2)];
    r.fireAt = ReminderTime(now, kReminderDelays[i]);
    eng::log::Info("SET NOTIFIACTION :{} {} \n{}\n{}", kReminderDelays[i], r.title, r.message, LocalText(r.fireAt));
    out.push_back(std::move(r));
  }
  return out;
}

// Only "at" carries the time back into ReadReminders; "local" is not read again. The result is
// false when the file could not be written.
bool WriteReminders(const std::filesystem::path& file, const std::vector<Reminder>& list) {
  nlohmann::json arr = nlohmann::json::array();
  for (const Reminder& r : list)
    arr.push_back({{"id", r.id}, {"title", r.title}, {"message", r.message}, {"at", static_cast<int64_t>(r.fireAt)},
                   {"local", LocalText(r.fireAt)}});
  return eng::WritePrivateFile(file, nlohmann::json{{"reminders", arr}}.dump(1) + "\n");
}

// Returns "" on success and an error text otherwise. After an error `out` may already hold the
// entries before the bad one, so callers must check the result before using the list.
std::string ReadReminders(const std::filesystem::path& file, std::vector<Reminder>& out) {
  out.clear();
  std::error_code ec;
  // The error_code overload does not throw; a missing file counts as success with an empty list.
  if (!std::filesystem::exists(file, ec)) return {};
  std::string text;
  if (auto e = eng::ReadBoundedFile(file.string(), kMaxFileBytes, text); !e.empty()) return e;
  // With exceptions turned off, malformed text gives a discarded value, which the next check
  // catches.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("reminders") || !j["reminders"].is_array())
    return "expected {\"reminders\": [...]}";
  const auto& arr = j["reminders"];
  if (arr.size() > kMaxReminders) return "more than " + std::to_string(kMaxReminders) + " reminders";
  for (size_t i = 0; i < arr.size(); ++i) {
    const auto& e = arr[i];
    const std::string where = "reminder " + std::to_string(i) + ": ";
    if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() || !e.contains("at") ||
        !e["at"].is_number_integer() || !e.contains("title") || !e["title"].is_string() || !e.contains("message") ||
        !e["message"].is_string())
      return where + "needs an integer id and at, a text title and message";
    Reminder r;
    r.id = e["id"].get<int>();
    r.fireAt = static_cast<std::time_t>(e["at"].get<int64_t>());
    r.title = e["title"].get<std::string>();
    r.message = e["message"].get<std::string>();
    // The limit counts bytes, not characters, so an emoji decoration uses up several of the 400.
    if (r.title.size() > kMaxText || r.message.size() > kMaxText) return where + "text too long";
    out.push_back(std::move(r));
  }
  return {};
}

const std::vector<std::string>& LocalNotificationManager::notiTexts() {
  static const std::vector<std::string> kTexts{
      "Your pins are standing tall. Knock them down!",
      "A new level is waiting for you",
      "The bowling ball misses you. Come back and roll!",
      "Cut a rope, drop a ball, win a star",
      "Stars and coins are waiting in the next chapter",
      "Can you three-star the level you left?",
      "Your puzzle skills are getting rusty!",
      "New skins are waiting in the shop",
  };
  return kTexts;
}

std::string LocalNotificationManager::SystemVersion() {
  // A failed uname gives "", which IsOldSystem takes as not old, so the texts are decorated.
  utsname u{};
  if (uname(&u) != 0) return {};
  return std::string(u.sysname) + " " + u.release;
}

bool LocalNotificationManager::OnLeave(const std::filesystem::path& dataDir, std::time_t now) {
  if (dataDir.empty()) return false;
  // Tested before anything is written, so an earlier schedule stays in the file untouched.
  if (MasterControl::AdOnScreen()) {
    eng::log::Info("an advertisement is on screen: no reminders");
    return false;
  }
  eng::log::Info("SET NOTIFICATION ");
  // Looks only: the texts picked never change play.
  eng::Random random(static_cast<uint64_t>(now));
  // Eight texts meet eight delays, so each slot of the table gets a reminder.
  auto list = ScheduleReminders(notiTexts(), now, SystemVersion(), random);
  // The whole file is replaced: reminders still pending from an earlier leave are dropped, and the
  // delays count from this one.
  return WriteReminders(dataDir / "reminders.json", list);
}

int ShowDueReminders(const std::filesystem::path& dataDir, std::time_t now) {
  const auto file = dataDir / "reminders.json";
  std::vector<Reminder> list;
  // A file that cannot be read is reported and left as it is.
  if (auto e = ReadReminders(file, list); !e.empty()) {
    eng::log::Error("{}: {}", file.string(), e);
    return 1;
  }
  std::vector<Reminder> keep;
  int failed = 0;
  for (const Reminder& r : list) {
    // A reminder due exactly now is shown; only later ones are kept without trying.
    if (r.fireAt > now) keep.push_back(r);
    else if (!eng::ShowNotification(eng::Device().ProductName(), r.title, r.message)) {
      // Kept for the next try rather than lost.
      keep.push_back(r);
      ++failed;
    }
  }
  // Equal sizes mean that nothing was shown, so the file already holds the right list.
  if (keep.size() != list.size() && !WriteReminders(file, keep)) return 1;
  eng::StopNotifications();
  return failed > 0 ? 1 : 0;
}

}  // namespace game
