#include "game/state_dump.hpp"

#include "engine/content/prefab.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/mode_maps.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

namespace game {

eng::Json DumpState(eng::Runtime& rt) {
  eng::Json j;
  j["frame"] = rt.clock.frame;
  j["gameTime"] = rt.clock.gameTime;
  j["timeScale"] = rt.clock.timeScale;
  j["speed"] = rt.clock.speed;
  j["playFrame"] = rt.clock.playFrame();
  if (auto* gc = GameController::Instance) {
    eng::Json l;
    l["mode"] = ModeName(gc->selectedLevelData->mode);
    l["level"] = gc->currentLevel;
    l["outcome"] = gc->outcome.empty() ? "none" : gc->outcome;
    l["panelTime"] = gc->panelTime;
    if (auto* map = gc->levelMap.get()) {
      l["pinsKnocked"] = map->currentPin;
      l["pinsToKnock"] = map->requirePin;
      l["ballsLost"] = map->deadBalls();
      l["balls"] = map->totalBall;
      const MapProgress p = ProgressOf(*map);
      l["stars"] = p.stars;
      l["round"] = p.round;
      l["rounds"] = p.rounds;
      l["coins"] = p.coins;
      l["bonus"] = p.bonus;
    }
    j["level"] = l;
  }
  eng::Json store = eng::Json::object();
  auto& kv = Prefs();
  for (auto& k : kv.Keys()) {
    switch (kv.KindOf(k)) {
      case eng::KeyValueStore::Kind::Int: store[k] = kv.GetInt(k); break;
      case eng::KeyValueStore::Kind::Float: store[k] = kv.GetFloat(k); break;
      case eng::KeyValueStore::Kind::Text: {
        // Moments of the wall clock differ from run to run; the dump of a replay must not.
        std::string text = kv.GetString(k);
        store[k] = ParseDate(text) ? std::string("(a date)") : text;
        break;
      }
      default: break;
    }
  }
  j["store"] = store;
  // A body's place in the world beside the object's local transform: levels nest bodies
  // under moved groups, and a check should not have to add the parents up.
  j["scene"] = eng::DumpScene(rt.scene, [](const eng::GameObject& g, eng::Json& entry) {
    const auto* body = g.GetComponent<eng::Rigidbody2D>();
    if (!body || !g.activeInHierarchy()) return;
    const eng::Vec2 p = body->position(), v = body->velocity();
    entry["body"] = {{"worldPosition", {p.x, p.y}},
                     {"worldRotation", body->rotation()},
                     {"velocity", {v.x, v.y}},
                     {"angularVelocity", body->angularVelocity()}};
  });
  return j;
}

}  // namespace game
