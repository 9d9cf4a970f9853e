/*
 * Turns level files into playable maps and decides when play on one has ended. BuildMapHolders
 * lays out inactive placeholders; LevelGenerator::SetUp resolves the chosen one, which reads its
 * file on first use, and LevelMap::SetUp then makes a live copy of the hidden template. Check
 * counts towards a win that travels through Finish and the generator to the listener, while
 * CheckBallFalling and Update lead to GameController::GameOver. Play happens on the copy, so the
 * template can serve the next start. Each start stops the time scale for a moment, and EndFreeze
 * has to release it.
 */
#include "game/level/level_map.hpp"

#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/content/prefab.hpp"
#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/time/time.hpp"
#include "game/assets.hpp"
#include "game/feedback/sound_manager.hpp"
#include "game/flow/controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/level/settle.hpp"
#include "game/physics/bowling_ball.hpp"
#include "game/physics/gadgets/hazards.hpp"
#include "game/physics/pin.hpp"
#include "game/progress/prefs.hpp"

namespace game {

using eng::GameObject;
using eng::Handle;

// EnsureContent copies the fields described here from the loaded map to the one in play, so a
// member that a level file should set has to be listed.
const eng::ComponentType& LevelMap::Type() {
  static eng::ComponentType& t = eng::Describe<LevelMap>("LevelMap")
                                     .Field("tempMap", &LevelMap::tempMap)
                                     .Field("dynamicObj", &LevelMap::dynamicObj)
                                     .Field("requirePin", &LevelMap::requirePin, 0, 10000)
                                     .Field("totalBall", &LevelMap::totalBall, 0, 10000)
                                     .Field("levelSub", &LevelMap::levelSub)
                                     .Field("isTut", &LevelMap::isTut)
                                     .Field("file", &LevelMap::file)
                                     .type();
  return t;
}

// The mode's numeric value indexes dirs, so the array must keep the order of GameMode: value 1
// with level 7 gives levels/challenge/007.json.
std::string LevelFilePath(GameMode mode, int level) {
  static const char* dirs[] = {"normal", "challenge", "special", "coin"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "levels/%s/%03d.json", dirs[static_cast<int>(mode)], level);
  return buf;
}

namespace {
// A function-local static is built on first use, so the hook can be set or read at any point of
// start-up. While it is empty, LevelIsShipped looks for the file.
std::function<bool(GameMode, int)>& ShippedCheck() {
  static std::function<bool(GameMode, int)> f;
  return f;
}
}  // namespace

// The range test comes first, so neither the hook nor the disk is asked about a level outside its
// mode. Answers from the hook are not cached and may change between calls.
bool LevelIsShipped(GameMode mode, int level) {
  if (level < 1 || level > Controller::GetTotalLevel(mode)) return false;
  if (auto& f = ShippedCheck()) return f(mode, level);
  // By path: tools may point the assets folder elsewhere.
  static std::map<std::string, bool, std::less<>> known;
  const std::string path = AssetPath(LevelFilePath(mode, level));
  if (auto it = known.find(path); it != known.end()) return it->second;
  std::error_code ec;
  // With an error_code a failed look-up gives false instead of throwing. That answer is cached
  // like any other, so a file that appears later under the same path is not noticed.
  const bool there = std::filesystem::exists(path, ec);
  known.emplace(path, there);
  return there;
}

void SetLevelShippedCheck(std::function<bool(GameMode, int)> check) { ShippedCheck() = std::move(check); }

LevelMap* LevelMap::EnsureContent() {
  GameObject* self = gameObject();
  // Any child marks the map as loaded, so later calls cost nothing. A map without a file is taken
  // as it stands.
  if (self->childCount() > 0 || file.empty()) return this;
  std::string path = AssetPath(file);
  auto& scene = eng::CurrentScene();
  // Loaded under an inactive holder so nothing in the template wakes up.
  GameObject* holder = scene.CreateObject("loading");
  holder->SetActive(false);
  auto res = eng::LoadPrefabFile(path, holder, scene);
  if (!res.root) {
    // Removing the holder before the throw leaves no half-loaded objects behind, and as this map
    // still has no children, the next call tries the file again.
    scene.DestroyImmediate(holder);
    throw LevelLoadError(res.error.empty() ? "cannot load " + path : res.error);
  }
  GameObject* root = res.root;
  // The file's root stands for this map object: its map and every field of it come over,
  // its children move in.
  LevelMap* target = this;
  if (auto* src = root->GetComponent<LevelMap>()) {
    if (&src->type() != &type()) target = static_cast<LevelMap*>(self->AddComponentOfType(src->type()));
    // References inside the file to its root or its map would point at objects that go with the
    // holder, so they are turned to this object and the map that plays. Other references stay as
    // they are, since the children themselves move over.
    eng::RefMap remap = [root, src, self, target](eng::Object* o) -> eng::Object* {
      if (o == root) return self;
      if (o == src) return target;
      return o;
    };
    // The copy below overwrites every described field, file among them, so the path is put back;
    // error messages name the level by it.
    std::string keepFile = file;
    for (const eng::FieldInfo* f : src->type().AllFields()) f->copy(*src, *target, remap);
    target->file = keepFile;
  }
  // Once out of the inactive holder the template could wake under an active map object, so it is
  // switched off before the move. The loop takes child 0 each time because every move shortens the
  // root's list.
  if (GameObject* tmpl = root->GetChild(0)) tmpl->SetActive(false);
  while (root->childCount() > 0) root->GetChild(0)->SetParent(self, false);
  scene.DestroyImmediate(holder);
  return target;
}

LevelMap* ResolveMap(GameObject* mapObj) {
  LevelMap* placeholder = mapObj ? mapObj->GetComponent<LevelMap>() : nullptr;
  if (!placeholder) return nullptr;
  LevelMap* map = placeholder->EnsureContent();
  // Removed at once, so that a later GetComponent on the object finds the new map and not the
  // placeholder. Handles to the placeholder go empty, which LevelGenerator::SetUp allows for.
  if (map != placeholder) eng::CurrentScene().DestroyImmediate(placeholder);
  return map;
}

// Compares exact type names, so a derived type is not counted under the name of its base.
int CountNamedComponents(const GameObject* go, const std::string& type) {
  int n = 0;
  for (auto& c : go->components())
    if (c->type().name == type) ++n;
  for (int i = 0; i < go->childCount(); ++i) n += CountNamedComponents(go->GetChild(i), type);
  return n;
}

LevelLoadError LevelMap::FileError(const std::string& field, const std::string& why) const {
  return LevelLoadError((file.empty() ? gameObject()->name() : file) + ": " + type().name + "." + field + ": " + why);
}

void LevelMap::FindTemplate(bool countBalls) {
  GameObject* tmpl = gameObject()->GetChild(0);
  if (!tmpl) throw LevelLoadError("level map '" + gameObject()->name() + "' has no template");
  tempMap = tmpl;
  tmpl->SetActive(false);
  if (GameObject* dyn = tmpl->Find("Dynamic")) {
    dynamicObj = dyn;
    dyn->SetActive(false);
    // The group has just been switched off, so the search must include inactive objects.
    if (countBalls) totalBall = static_cast<int>(dyn->GetComponentsInChildren<BowlingBall>(true).size());
  }
}

void LevelMap::InitTemplate(bool countBalls) {
  // A map cannot be swapped for another class in the middle of its own set-up. LevelGenerator
  // calls ResolveMap beforehand, so through it this call finds the content loaded and returns this
  // map.
  if (EnsureContent() != this)
    throw LevelLoadError(file + ": names another map class than '" + type().name + "'; set it up through the level generator");
  // A tempMap that came over from the file skips the search, and with it the ball count: totalBall
  // then keeps its present value.
  if (!tempMap) FindTemplate(countBalls);
  GameObject* tmpl = tempMap.get();
  if (!tmpl->Find("Static")) throw LevelLoadError("level '" + gameObject()->name() + "' has no Static group");
  tutHolder = gameObject()->Find("Tut");
  if (!tmpl->Find("Dynamic")) {
    GameObject* dyn = eng::CurrentScene().CreateObject("Dynamic", tmpl);
    // Attach takes child 0 of the copy as the dynamic content, so the group made here must come
    // first.
    dyn->SetSiblingIndex(0);
    dynamicObj = dyn;
  }
}

std::vector<Pin*> LevelMap::TemplatePins() const {
  GameObject* stat = tempMap ? tempMap->Find("Static") : nullptr;
  return stat ? stat->GetComponentsInChildren<Pin>(true) : std::vector<Pin*>{};
}

std::vector<BowlingBall*> LevelMap::TemplateBalls() const {
  return tempMap ? tempMap->GetComponentsInChildren<BowlingBall>(true) : std::vector<BowlingBall*>{};
}

void LevelMap::NumberPins(std::vector<Pin*> v, float fromX, float fromY) const {
  if (Prefs().GetInt("PinNumber", 1) != 1) return;
  // Nearest first; equal distances keep their authored order.
  const eng::Vec2 from{fromX, fromY};
  auto dist = [&](Pin* p) { return (p->transform()->localPosition().xy() - from).Length(); };
  // Written as i + 1 < size because size - 1 would wrap round on an empty list. Measured from (-5,
  // 10), a pin at (-5, 4) is 6 away and one at (-2, 6) is 5 away, so the second gets number 1.
  for (size_t i = 0; i + 1 < v.size(); ++i)
    for (size_t j = 0; j + 1 < v.size() - i; ++j)
      if (dist(v[j]) > dist(v[j + 1])) std::swap(v[j], v[j + 1]);
  for (size_t i = 0; i < v.size(); ++i) v[i]->SetText(static_cast<int>(i) + 1);
}

void LevelMap::RequirePins(size_t count) const {
  // Won when every pin is down: with none the level could never end.
  if (count == 0) throw LevelLoadError("level '" + gameObject()->name() + "' has no pins");
}

// Runs its steps once per map. isInit is set last, so a set-up that throws is tried in full the
// next time. The pin count replaces whatever requirePin the file gave.
void LevelMap::Init() {
  if (isInit) return;
  InitTemplate(true);
  auto templatePins = TemplatePins();
  RequirePins(templatePins.size());
  requirePin = static_cast<int>(templatePins.size());
  NumberPins(std::move(templatePins), -5, 10);
  isInit = true;
}

void LevelMap::SetUp(LevelDataPtr data, IOnLevelFinished* l) {
  levelData = std::move(data);
  listenner = l;
  // The former live copy goes before a new one is attached, otherwise its handle would be
  // overwritten and the old bodies would stay in the scene.
  Clean();
  Init();
  Attach(tempMap.get());
  // Gathered anew from the live copy, since the pins of the former copy are gone and those of the
  // template are never played.
  pins.clear();
  if (GameObject* stat = content ? content->Find("Static") : nullptr)
    for (Pin* p : stat->GetComponentsInChildren<Pin>(true)) pins.emplace_back(p);
  currentPin = 0;
  currentDeadBall = 0;
  sinceSettleCheck_ = 0;
  settledSince_ = -1;
  tapLeftSince_ = -1;
  sway_.Reset();
  startedAt_ = eng::Time::time();
  Active();
}

// The argument is ignored: the copy is always made from tempMap. t counts the copies, so the first
// is named map0.
void LevelMap::Attach(GameObject*) {
  if (!tempMap) FindTemplate(false);
  auto& scene = eng::CurrentScene();
  GameObject* copy = scene.Instantiate(*tempMap, gameObject());
  copy->SetName("map" + std::to_string(t));
  ++t;
  content = copy;
  dynamicContent = copy->GetChild(0);
  // The group was hidden in the template and the copy inherits that. It is switched on while the
  // copy is still inactive, so both come into play together.
  if (dynamicContent) dynamicContent->SetActive(true);
  copy->SetActive(true);
  isAttached = true;
  cleaning = false;
}

// Counts calls, not pins, so each pin should report once. With requirePin 3 the third call sets
// three stars and then finishes, in that order because Finish passes the stars on.
void LevelMap::Check() {
  currentPin += 1;
  PlayPinKnockSFX();
  if (currentPin >= requirePin) {
    totalEarnedStar = 3;
    Finish();
  }
}

void LevelMap::Update() {
  // A quarter second between checks: each costs about a frame of simulation.
  constexpr float kSettleCheckEvery = 0.25f;
  auto* gc = GameController::Instance;
  // Only the map the controller holds may decide anything, and nothing is lost once the level is
  // won.
  if (!content || !gc || gc->isWon || gc->levelMap.get() != this) return;
  if (eng::Time::time() - startedAt_ < kLevelLookTime) return;
  const double now = eng::Time::time();
  if (tapLeftSince_ >= 0) BeckonTaps(*content, static_cast<float>(now - tapLeftSince_));
  sinceSettleCheck_ += eng::Time::deltaTime();
  if (sinceSettleCheck_ < kSettleCheckEvery) return;
  sinceSettleCheck_ = 0;
  const bool out = PinsOutOfReach(content.get(), MoreCuts::Possible, &sway_);
  const bool tapLeft = out && CratesHoldSomething(*content);
  // The tap is no longer the only move left: the offer ends and its wait starts from zero should
  // it come back.
  if (!tapLeft && tapLeftSince_ >= 0) {
    BeckonTaps(*content, -1);
    tapLeftSince_ = -1;
  }
  // Before the player has acted, a level that only needs a tap is not counted as stuck. Leaving
  // here clears the beat, so the unwinnable state has to last without a break.
  if (!out || (tapLeft && !PlayerHasActed(*content))) {
    settledSince_ = -1;
    return;
  }
  // The two waits add up. If a tap is first seen as the only move at game time 10.0, the wait ends
  // at 12.0, settledSince_ starts there, and the game is over at 12.5. With no tap left it would
  // be over at 10.5.
  if (tapLeft) {
    if (tapLeftSince_ < 0) tapLeftSince_ = now;
    if (now - tapLeftSince_ < kTapBeat) return;
    BeckonTaps(*content, -1);
  }
  if (settledSince_ < 0) settledSince_ = now;
  if (now - settledSince_ >= kSoftLockBeat) gc->GameOver();
}

void LevelMap::CheckBallFalling(BowlingBall*) {
  currentDeadBall += 1;
  if (currentDeadBall >= totalBall && GameController::Instance) GameController::Instance->GameOver();
}

void LevelMap::Finish() {
  if (listenner) listenner->OnFinished(this, totalEarnedStar, false);
}

// Pins falling together make one sound: further knocks stay silent until the reset a second later.
void LevelMap::PlayPinKnockSFX() {
  if (!canPlayPinKnocSFX) return;
  canPlayPinKnocSFX = false;
  if (auto* s = SoundManager::Instance) s->PlayRandomSFX(s->pinKnockSFXs, 1.0f);
  Invoke([this] { ResetPinKnockSFX(); }, 1.0f);
}

void LevelMap::ResetPinKnockSFX() { canPlayPinKnocSFX = true; }

// Waits in real seconds because game time stands still at time scale 0 and would never end the
// wait. At speed 2 the freeze lasts 0.1 real seconds.
eng::Routine LevelMap::ActivationPause() {
  eng::Time::SetTimeScale(0);
  freezing_ = true;
  // As many frames of game time at any speed, so a script's cuts fall on the same steps.
  co_await eng::Wait::RealSeconds(LEVEL_WAIT_TIME / eng::Time::speed());
  EndFreeze();
}

void LevelMap::EndFreeze() {
  // Both the routine and OnDisable come here. The flag lets only the first act, so hiding a level
  // long after its freeze does not touch a time scale set by others.
  if (!freezing_) return;
  freezing_ = false;
  // A pause opened during the freeze keeps the game stopped; closing it starts time again.
  if (!(Controller::Instance && Controller::Instance->isPausing)) eng::Time::SetTimeScale(1);
}

void LevelMap::OnDisable() {
  // Hiding the level stops its freeze routine; the freeze must not outlive it.
  EndFreeze();
}

void LevelMap::Active() {
  gameObject()->SetActive(true);
  StartCoroutine(ActivationPause());
}

void LevelMap::Deactive() { gameObject()->SetActive(false); }

namespace {
// The handle is not cleared, and the object exists until the frame ends, so a caller that tests
// the handle again in the same frame must reset it itself.
void DestroyLive(Handle<GameObject>& h) {
  if (GameObject* g = h.get()) {
    // Out of play at once; gone at the end of the frame.
    g->SetActive(false);
    eng::CurrentScene().Destroy(g);
  }
}
}  // namespace

void LevelMap::HideLevel() {
  eng::Time::SetSpeed(1);  // slow motion is for play only
  DestroyLive(content);
  // Switching the object off also runs OnDisable, which ends a freeze still in progress.
  gameObject()->SetActive(false);
}

void LevelMap::Clean() {
  DestroyLive(content);
  // Normally a child of content, but after ReverseStep it is an object of its own beside it and
  // has to be removed separately.
  DestroyLive(dynamicContent);
  if (cloneMap) {
    DestroyLive(cloneMap);
    cloneMap.reset();
  }
  cleaning = true;
  isAttached = false;
}

void LevelMap::OnClean() { cleaning = true; }

// Keeps a single step: the earlier clones go first. The new ones stay inactive, and so out of
// play, until ReverseStep takes them.
void LevelMap::MakeClone() {
  DestroyLive(cloneMap);
  DestroyLive(cloneDynamicObj);
  auto& scene = eng::CurrentScene();
  if (content) {
    GameObject* c = scene.Instantiate(*content, gameObject());
    c->SetActive(false);
    cloneMap = c;
  }
  if (dynamicContent) {
    GameObject* d = scene.Instantiate(*dynamicContent, gameObject());
    d->SetActive(false);
    cloneDynamicObj = d;
  }
}

// Swaps the clones in for the live content and empties their handles, so one MakeClone serves one
// step back. The live content goes before the clone is looked for: on false the map has none and
// needs a new set-up.
bool LevelMap::ReverseStep() {
  DestroyLive(content);
  DestroyLive(dynamicContent);
  if (!cloneMap) return false;
  content = cloneMap;
  content->SetName("REVERSE MAP ");
  content->SetActive(true);
  dynamicContent = cloneDynamicObj;
  if (dynamicContent) {
    dynamicContent->SetName("REVERSE DYNAMIC ");
    dynamicContent->SetActive(true);
  }
  cloneMap.reset();
  cloneDynamicObj.reset();
  // The restored state is judged like a fresh start, with its own look time and freeze; old timers
  // could otherwise end it at once.
  sinceSettleCheck_ = 0;
  settledSince_ = -1;
  tapLeftSince_ = -1;
  sway_.Reset();
  startedAt_ = eng::Time::time();
  StartCoroutine(ActivationPause());
  return true;
}

// ---------------- LevelGenerator ----------------

const eng::ComponentType& LevelGenerator::Type() {
  static eng::ComponentType& t = eng::Describe<LevelGenerator>("LevelGenerator").type();
  return t;
}

void LevelGenerator::Awake() { Instance = this; }
void LevelGenerator::OnDestroy() {
  // Clears the pointer only if it is still this one, so a generator that woke later stays
  // reachable.
  if (Instance == this) Instance = nullptr;
}

void LevelGenerator::Init() {
  if (isInit) return;
  levelMaps.assign(kTotalMode, {});
  for (int m = 0; m < kTotalMode; ++m) {
    GameObject* holder = mapholder[static_cast<size_t>(m)].get();
    int total = Controller::GetTotalLevel(static_cast<GameMode>(m));
    for (int i = 0; i < total; ++i) {
      GameObject* child = holder ? holder->GetChild(i) : nullptr;
      LevelMap* map = child ? child->GetComponent<LevelMap>() : nullptr;
      // Stopping at the first gap keeps a list index equal to level minus one; skipping it would
      // shift all later levels.
      if (!map) break;
      levelMaps[static_cast<size_t>(m)].emplace_back(map);
    }
  }
  isInit = true;
}

void LevelGenerator::SetUp(IOnLevelFinished* l, LevelDataPtr data) {
  Init();
  // Acts on the map selected before, so it has to run before selectedLevelMap changes below.
  Clean();
  selectedLevelData = data;
  listenner = l;
  auto& list = levelMaps[static_cast<size_t>(data->mode)];
  // Level 0 turns into a huge index here, which the bounds tests below reject before the list is
  // read.
  size_t idx = static_cast<size_t>(data->level - 1);
  GameObject* obj = Holder(data->mode) && data->level >= 1 ? Holder(data->mode)->GetChild(data->level - 1) : nullptr;
  // A map replaced by its file's class since the list was built is read again from its object.
  if (idx < list.size() && !list[idx] && obj) list[idx] = obj->GetComponent<LevelMap>();
  if (data->level < 1 || idx >= list.size() || !list[idx])
    throw LevelLoadError(std::string("no level map for ") + ModeName(data->mode) + " level " +
                         std::to_string(data->level));
  // Stored back because resolving may have replaced the placeholder with a map of another class.
  list[idx] = ResolveMap(list[idx]->gameObject());
  selectedLevelMap = list[idx];
  // The generator passes itself as listener, so a win reaches it first and OnFinished hands it on.
  selectedLevelMap->SetUp(data, this);
  listLevel = mapholder[static_cast<size_t>(data->mode)];
}

LevelMap* LevelGenerator::ActivateMap(GameMode mode, int level) {
  listLevel = mapholder[static_cast<size_t>(mode)];
  GameObject* holder = listLevel.get();
  GameObject* obj = holder && level >= 1 ? holder->GetChild(level - 1) : nullptr;
  LevelMap* map = obj ? obj->GetComponent<LevelMap>() : nullptr;
  if (!map) return nullptr;
  try {
    map = ResolveMap(obj);
  } catch (const LevelLoadError& e) {
    // The set-up that follows meets the same fault and leaves play; the placeholder stands in.
    eng::log::Error("level {} {}: {}", ModeName(mode), level, e.what());
  }
  obj->SetActive(true);
  return map;
}

void LevelGenerator::Clean() {
  if (!selectedLevelMap) return;
  // The live copy goes with its bodies, so levels played before cost nothing; the untouched
  // template stays for the next play.
  selectedLevelMap->Clean();
  selectedLevelMap->Deactive();
}

void LevelGenerator::OnFinished(LevelMap* m, int totalStar, bool) {
  if (listenner) listenner->OnFinished(m, totalStar, false);
}

// Children are made in level order, so level n is child n - 1, as SetUp and ActivateMap expect.
// The names follow the order of GameMode.
void BuildMapHolders(LevelGenerator& gen, GameObject* parent) {
  static const char* names[] = {"MapNormal", "MapChallenge", "MapSpecial", "MapCoin"};
  auto& scene = eng::CurrentScene();
  for (int m = 0; m < kTotalMode; ++m) {
    GameObject* holder = scene.CreateObject(names[m], parent);
    gen.mapholder[static_cast<size_t>(m)] = holder;
    int total = Controller::GetTotalLevel(static_cast<GameMode>(m));
    for (int i = 1; i <= total; ++i) {
      char nm[32];
      std::snprintf(nm, sizeof nm, "Level%03d", i);
      GameObject* map = scene.CreateObject(nm, holder);
      // Switched off before the map is added, so the placeholder does not wake until its level is
      // chosen.
      map->SetActive(false);
      map->AddComponent<LevelMap>()->file = LevelFilePath(static_cast<GameMode>(m), i);
    }
  }
}

}  // namespace game
