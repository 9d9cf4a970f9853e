#pragma once
// How many players passed and opened a level, as the save server counts them.
#include <functional>
#include <memory>
#include <string>

#include "game/level/catalogue.hpp"

namespace game {

class LevelCounts {
 public:
  // Receives "pass/open", "0/0" when the server reported a failure, or "" when it sent no counts.
  using Callback = std::function<void(const std::string&)>;

  // Where the counts come from. A source may answer on any thread, at most once per request,
  // through the reply it is given; the answer reaches the caller on the main thread.
  class Source {
   public:
    virtual ~Source() = default;
    virtual void Request(int levelId, GameMode mode, std::function<void(std::string)> reply) = 0;
  };

  // Returns "" at once; `act` gets the counts later, from Pump(), which the running runtime
  // calls at the start of each frame.
  static std::string GetUserPass(int level, GameMode mode, Callback act);
  // Where the last counts of a level are kept in the player's store: "UserPass" + the level's
  // own number + "_" + the mode's number. The level list and the level-complete panel share it.
  static std::string CacheKey(int level, GameMode mode);
  // The level's id on the server: its number in the challenge mode, number + 90000 otherwise.
  static int LevelId(int level, GameMode mode);
  // Hands the answers that have arrived to their callers (main thread). Returns how many.
  static int Pump();
  // Requests whose answers have not been handed over yet.
  static int pending();

  // Replaces the source (null: no server, every request answers "").
  static void SetSource(std::unique_ptr<Source> source);
  // Drops every waiting request and answer (a new run).
  static void Reset();
};

}  // namespace game
