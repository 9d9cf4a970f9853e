#pragma once
// The tunable settings, fetched from the save server once a run and copied into the player's
// store, where each reader finds them under its own key with its own default.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {
class KeyValueStore;
}

namespace game {

struct RemoteSettings {
  struct Outcome {
    std::vector<std::string> stored;   // stored keys written, in table order
    std::vector<std::string> skipped;  // remote keys whose value was bad
  };
  // Copies `settings` (remote key -> text) into `store` by the table's rules, in table order.
  // A key the server does not send is left alone; an empty text follows its row's rule; a
  // value that is not what its row needs is skipped with a log line naming key and value,
  // and the rows after it still apply.
  static Outcome Apply(const nlohmann::json& settings, eng::KeyValueStore& store);
  // Asks the server once in this run (a second call does nothing). On an answer the values
  // go into the player's store and `applied` runs, on the main thread; on a failure nothing
  // changes. Without a server nothing is asked.
  static void Fetch(std::function<void(const Outcome&)> applied);
  // Forgets that this run fetched (tests, a new run in the same process).
  static void Reset();
};

// A version of two to four dot-separated whole numbers.
bool IsVersionText(const std::string& s);

}  // namespace game
