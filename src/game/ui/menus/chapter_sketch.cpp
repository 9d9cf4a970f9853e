/*
 * Turns the first level of each chapter into a light sketch of outlines and positions for the
 * chapter previews. LoadChapterSketches asks KeptSketch for each chapter's file; that returns a
 * remembered result while the file's time and size are unchanged, and otherwise has Sketch build
 * the level in the current scene, copy out the shapes and destroy it. The returned function then
 * serves those sketches by chapter number.
 */
#include "game/ui/menus/chapter_sketch.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/content/prefab.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game/assets.hpp"
#include "game/content/ground_renderer.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/rope.hpp"
#include "game/ui/menus/chapter_menu.hpp"

namespace game {

namespace {

eng::Vec2 At(eng::Component* c) { return c->transform()->position().xy(); }

// The level as authored: built under an inactive holder, so nothing in it wakes, then dropped.
std::optional<art::LevelSketch> Sketch(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  auto& scene = eng::CurrentScene();
  eng::GameObject* holder = scene.CreateObject("sketch");
  holder->SetActive(false);
  auto res = eng::LoadPrefabFile(path, holder, scene);
  std::optional<art::LevelSketch> out;
  // A failed load leaves out empty, but control still reaches the clean-up of the holder below.
  if (res.root) {
    art::LevelSketch s;
    for (auto* g : res.root->GetComponentsInChildren<GroundRenderer>(true)) {
      art::LevelSketch::Ground ground{{}, static_cast<art::Surface>(g->style)};
      // Outline points are local to their ground object; they are converted now because the object
      // is gone once the sketch is returned.
      for (eng::Vec2 q : g->points) ground.outline.push_back(g->transform()->TransformPoint(q));
      s.grounds.push_back(std::move(ground));
    }
    for (auto* r : res.root->GetComponentsInChildren<Rope>(true)) {
      // Tests the object's own switch, since under the inactive holder every rope is inactive in
      // the hierarchy.
      if (!r->gameObject()->activeSelf()) continue;  // a hanger's template
      std::vector<eng::Vec2> links;
      for (auto* rb : r->gameObject()->GetComponentsInChildren<eng::Rigidbody2D>(true)) links.push_back(At(rb));
      s.ropes.push_back(std::move(links));
    }
    for (auto* p : res.root->GetComponentsInChildren<Pin>(true)) s.pins.push_back(At(p));
    for (auto* b : res.root->GetComponentsInChildren<BowlingBall>(true)) {
      auto* circle = b->GetComponent<eng::CircleCollider2D>();
      s.balls.push_back({At(b), circle ? circle->radius : 0.5f});
    }
    out = std::move(s);
  }
  scene.DestroyImmediate(holder);
  return out;
}

// Sketches already drawn in this process: tools build a main scene for every fresh run, and
// building the chapters' first levels was a quarter of that. A file written since is read again.
std::optional<art::LevelSketch> KeptSketch(const std::string& path) {
  // Time and size identify the file version a result belongs to. An empty sketch is kept too, so a
  // file that fails to load is not retried until it changes.
  struct Kept {
    std::filesystem::file_time_type written;
    uintmax_t size;
    std::optional<art::LevelSketch> sketch;
  };
  static std::mutex lock;
  static std::map<std::string, Kept> kept;
  std::error_code e1, e2;
  // The stamp is taken before the file is read. If the file is rewritten during the build, the
  // stored stamp no longer matches and the next call reads it again.
  const auto written = std::filesystem::last_write_time(path, e1);
  const uintmax_t size = std::filesystem::file_size(path, e2);
  if (e1 || e2) return Sketch(path);
  {
    // The lock covers the lookup alone and is released before the slow build. Two threads may then
    // build the same sketch, and the later one replaces the entry.
    std::lock_guard hold(lock);
    if (auto it = kept.find(path); it != kept.end() && it->second.written == written && it->second.size == size)
      return it->second.sketch;
  }
  auto sketch = Sketch(path);
  std::lock_guard hold(lock);
  kept[path] = Kept{written, size, sketch};
  return sketch;
}

}  // namespace

art::ChapterSketchFn LoadChapterSketches(int chapters) {
  auto sketches = std::make_shared<std::vector<std::optional<art::LevelSketch>>>();
  // Every chapter adds an entry, even an empty one, so index c - 1 stays in step with the chapter
  // number.
  for (int c = 1; c <= chapters; ++c)
    sketches->push_back(KeptSketch(AssetPath(LevelFilePath(GameMode::Normal, kLevelsPerChapter * (c - 1) + 1))));
  // The lambda shares ownership of the vector, so the pointers it hands out stay valid as long as
  // some copy of the function lives.
  return [sketches](int chapter) -> const art::LevelSketch* {
    if (chapter < 1 || chapter > static_cast<int>(sketches->size())) return nullptr;
    auto& s = (*sketches)[static_cast<size_t>(chapter - 1)];
    return s ? &*s : nullptr;
  };
}

}  // namespace game
