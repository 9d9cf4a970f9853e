#pragma once
#include <string>

#include "engine/app/app.hpp"

namespace game {

struct GameOptions {
  eng::AppOptions app;
  std::string level;       // "normal:3"
  std::string prefsFile;
  std::string assetDir;
  std::string windowSize;  // "540x960"
  std::string captureDir;
  std::string traceFile;    // one JSON line per event of the run
  bool developer = false;   // the test switch and the developer keys
  bool strictScript = false;  // a script event that cannot be played fails the run
  bool quiet = false;
  std::string serverUrl;   // "http://127.0.0.1:3001"; empty: no save server
  std::string linkCode;    // joins this device to the account of a link code from another
  bool offline = false;
  bool netSync = false;
  std::string now;         // "2024-05-01 12:00:00"
  bool showDueReminders = false;  // show the reminders that are due, then exit
  std::string ads;         // "house", "none", "script:FILE"; empty: house in a window, none headless
};

// Parses "mode:number"; false on anything else.
bool ParseLevelArg(const std::string& s, int& mode, int& number);
// Seeds the store from a JSON object (integers, floats and texts); returns an error or "".
std::string SeedPrefs(const std::string& jsonText);

int RunGame(const GameOptions& o);

}  // namespace game
