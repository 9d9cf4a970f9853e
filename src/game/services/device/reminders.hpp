#pragma once
// Local reminders: leaving the app schedules a fresh series of "come back" notifications,
// kept in reminders.json in the data folder; `slate-fable --show-due-reminders` (run from the
// user's session or a timer) shows those that are due through the desktop's notification
// service and forgets them.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/random.hpp"

namespace game {

struct Reminder {
  int id = 0;
  std::string title;
  std::string message;
  std::time_t fireAt = 0;  // seconds since the epoch
};

// Delays of reminder i, in minutes: 2 hours, 1, 3, 5, 7, 14, 21 and 28 days.
inline constexpr int kReminderDelays[] = {120, 1440, 4320, 7200, 10080, 20160, 30240, 40320};

// `now` plus `delayMinutes`, moved out of the quiet hours: a moment that falls between 00:00
// and 09:59 local wall time fires at 10 o'clock of the same day with its minutes kept. Whole
// minutes (seconds dropped). Local time is the process's time zone (TZ).
std::time_t ReminderTime(std::time_t now, int delayMinutes);

// Whether `systemVersion` ("5.1", "Linux 6.1.0-18") names one of the old systems that cannot
// draw the decorations (4.0 to 4.4, 5.0 to 5.2); compared as version numbers, so 5.10 is not 5.1.
bool IsOldSystem(const std::string& systemVersion);

// One reminder per text (at most one per delay), each with a text and a title drawn at
// random, decorated unless the system is old.
std::vector<Reminder> ScheduleReminders(const std::vector<std::string>& texts, std::time_t now,
                                        const std::string& systemVersion, eng::Random& random);

// The reminders file: written whole through a temporary file and a rename. Reading gives
// nothing for a missing file and an error for a damaged one.
bool WriteReminders(const std::filesystem::path& file, const std::vector<Reminder>& list);
std::string ReadReminders(const std::filesystem::path& file, std::vector<Reminder>& out);

// The run's reminder service: the texts players see, and what leaving the app does.
class LocalNotificationManager {
 public:
  static const std::vector<std::string>& notiTexts();
  // Leaving the app (pause, loss of focus, quit): replaces the stored schedule, unless a
  // full-screen advertisement is on screen (the player is still in the game). False when
  // nothing was written.
  static bool OnLeave(const std::filesystem::path& dataDir, std::time_t now);
  static std::string SystemVersion();
};

// Shows the due reminders of `dataDir` and keeps the rest; returns the process exit code.
int ShowDueReminders(const std::filesystem::path& dataDir, std::time_t now);

}  // namespace game
