/*
 * Keeps a small live physics scene on the home screen by copying an inactive template and swapping
 * the copy for a fresh one after a cut. BuildHomeScenery makes the template; enabling MenuObjects
 * turns on the slice controller, and the first Update makes the copy through DoReset. A cut
 * reaches OnSlice, which schedules DoReset after resetDelay. Disabling cancels that rebuild and
 * destroys the copy, so the next showing starts anew.
 */
#include "game/ui/menus/menu_objects.hpp"

#include "engine/content/prefab.hpp"
#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "game/art/skins.hpp"
#include "game/feedback/effect_manager.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/level_map.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/pin.hpp"
#include "game/physics/slice_controller.hpp"

namespace game {

namespace {

// A ball on a rope over a ramp that rolls it into three pins standing on a shelf.
// Child 1 of the root is the ball.
constexpr const char* kScenery = R"({
  "format": 1,
  "root": {
    "name": "Scenery",
    "children": [
      {"name": "Anchor", "position": [-0.05, 5.45],
       "components": [{"type": "SpriteRenderer", "sprite": "rope_anchor", "size": [0.55, 0.55], "sortingOrder": 6}]},
      {"name": "Ball", "id": "ball", "position": [-0.05, 3.45], "builder": {"type": "Ball", "mass": 8}},
      {"name": "Rope", "position": [-0.05, 5.45],
       "components": [{"type": "Rope", "HangLastSegment": true, "belowHook": "#ball"}],
       "builder": {"type": "Rope", "path": [[0, 0], [0, -1.5]], "segments": 8}},
      {"name": "Shelf", "builder": {"type": "Ground", "points": [
        [-2.1, 2.7], [-1.7, 2.7], [0.7, 1.35], [4.3, 1.35], [4.3, 1.7], [4.75, 1.7], [4.75, 0.7], [-2.1, 0.7]]}},
      {"name": "Pin1", "position": [1.05, 1.96], "builder": {"type": "Pin"}},
      {"name": "Pin2", "position": [1.6, 1.96], "builder": {"type": "Pin"}},
      {"name": "Pin3", "position": [2.15, 1.96], "builder": {"type": "Pin"}}
    ]
  }
})";

GameController* Play() { return GameController::Instance; }

}  // namespace

eng::GameObject* BuildHomeScenery(eng::GameObject* parent) {
  auto r = eng::LoadPrefab(kScenery, "home scenery", parent, eng::CurrentScene());
  if (!r) {
    eng::log::Error("{}", r.error);
    return nullptr;
  }
  // Only the copies that MakeCopy activates are meant to be seen and simulated, so the template
  // itself stays switched off.
  r.root->SetActive(false);
  return r.root;
}

const eng::ComponentType& MenuObjects::Type() {
  static eng::ComponentType& t = eng::Describe<MenuObjects>("MenuObjects")
                                     .Field("scenery", &MenuObjects::scenery)
                                     .Field("current", &MenuObjects::current)
                                     .Field("ball", &MenuObjects::ball)
                                     .Field("isReseting", &MenuObjects::isReseting)
                                     .Field("resetDelay", &MenuObjects::resetDelay, 0, 30)
                                     .type();
  return t;
}

void MenuObjects::Awake() {}

void MenuObjects::OnEnable() {
  auto* gc = Play();
  // The player may cut the scenery's rope.
  if (auto* slice = gc ? gc->sliceController.get() : nullptr) {
    // The callback is not taken out on disable, so it is added once for the life of the component.
    // Adding it on each showing would run OnSlice several times for one cut.
    if (!hooked_) {
      hooked_ = true;
      eng::Handle<MenuObjects> self(this);
      slice->callback.push_back([self] {
        if (auto* m = self.get(); m && m->isActiveAndEnabled()) m->OnSlice();
      });
    }
    slice->Active();
  }
}

void MenuObjects::Update() {
  // Built on the first frame shown, not on showing: a level started at once never meets it.
  if (!current) {
    // Drops a rebuild that is still waiting, so it cannot replace the copy made on the next line.
    CancelInvoke();
    DoReset();
  }
}

void MenuObjects::OnDisable() {
  // No body of the scenery stays in the world while it is not shown.
  CancelInvoke();
  // The cancelled DoReset can no longer clear this flag, so it is cleared here.
  isReseting = false;
  if (auto* old = current.get()) {
    old->SetActive(false);
    eng::CurrentScene().Destroy(old);
  }
  current.reset();
  ball.reset();
  pins.clear();
  auto* gc = Play();
  if (auto* slice = gc ? gc->sliceController.get() : nullptr) slice->Deactive();
}

void MenuObjects::OnDestroy() {}

void MenuObjects::MakeCopy() {
  pins.clear();
  ball.reset();
  auto* tpl = scenery.get();
  if (!tpl) return;
  eng::GameObject* copy = eng::CurrentScene().Instantiate(*tpl, gameObject());
  copy->SetActive(true);
  current = copy;
  // Depends on the order of the children in kScenery; moving the ball there means changing this
  // index.
  if (auto* b = copy->GetChild(1)) ball = b->GetComponent<eng::Rigidbody2D>();
  // A random run of pin skins, different from the ones in play.
  const int skins = art::PinSkinCount();
  // With 7 skins or fewer the run starts at 0. With 10 the start is drawn from RangeInt(1, 5).
  const int a = skins > 7 ? eng::Runtime::Get().cosmeticRandom.RangeInt(1, skins - 6 + 1) : 0;
  int i = 0;
  for (Pin* p : copy->GetComponentsInChildren<Pin>(true)) {
    // The index stops at the last skin, so a short list repeats it: with 2 skins the three pins
    // get 0, 1 and 1.
    p->ChangeSkin(std::min(a + i, std::max(0, skins - 1)));
    if (auto* rb = p->GetComponent<eng::Rigidbody2D>()) pins.emplace_back(rb);
    ++i;
  }
  // Counts copies really made; the early return for a missing template skips it.
  ++rebuilds_;
}

void MenuObjects::ChangeSkin() {
  if (auto* b = ball.get())
    if (auto* bb = b->GetComponent<BowlingBall>()) bb->ChangeSkin();
  for (auto& p : pins)
    if (auto* rb = p.get())
      if (auto* pin = rb->GetComponent<Pin>()) pin->ChangeSkin(-1);
}

void MenuObjects::OnSlice() {
  // Further cuts during the wait are ignored, so the delay runs from the first one.
  if (isReseting) return;
  isReseting = true;
  Invoke([this] { DoReset(); }, resetDelay);
}

void MenuObjects::DoReset() {
  // Must be read before current is cleared below; it tells the first copy of a showing from a
  // replacement.
  const bool firstOfShowing = !current;
  if (auto* old = current.get()) {
    old->SetActive(false);
    eng::CurrentScene().Destroy(old);
  }
  current.reset();
  MakeCopy();
  isReseting = false;
  // Sound and effect go with a replacement only, so opening the screen stays quiet.
  if (rebuilds_ > 1 && !firstOfShowing) {
    if (auto* s = SoundManager::Instance) s->Respawn();
    if (auto* b = ball.get()) PlayEffect(EffectType::Impact, b->transform()->position());
  }
}

}  // namespace game
