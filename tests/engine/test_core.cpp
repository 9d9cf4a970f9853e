/*
 * Drives Runtime by hand, one Frame call at a time, and checks what scenes, objects and components
 * did in between. Components defined here write "id:callback" lines through a shared log pointer
 * into the fixture's vector; a test takes the lines collected so far and compares them with an
 * expected sequence, so an unwanted extra call fails as surely as a missing one. Other tests look
 * at state instead: handles, lookups, phase list sizes, transforms and the current runtime. Type
 * descriptions must exist for the components used, and a deferred change shows only after the
 * Frame that carries it out.
 */
#include <gtest/gtest.h>

#include <bit>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

using namespace eng;

namespace {

// Points at the running fixture's log and is null outside it. Probe and Actor test it before
// writing, so a callback that comes while no log is set is simply not recorded.
std::vector<std::string>* g_log = nullptr;

// Overrides the whole set of callbacks, which makes it both a recorder of call order and a
// component with work in every phase. The two handles and the value are there to be carried over
// by Instantiate.
class Probe : public Component {
  SF_COMPONENT(Probe)
 public:
  std::string id = "p";
  Handle<GameObject> other;
  Handle<Component> otherComp;
  int value = 0;
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void Log(const char* what) {
    if (g_log) g_log->push_back(id + ":" + what);
  }
};

const ComponentType& Probe::Type() {
  // The static reference makes the description run once, on the first call; later calls return the
  // same entry.
  static ComponentType& t = Describe<Probe>("Probe")
                                .Field("id", &Probe::id)
                                .Field("other", &Probe::other)
                                .Field("otherComp", &Probe::otherComp)
                                .Field("value", &Probe::value)
                                .type();
  return t;
}

struct CoreTest : ::testing::Test {
  Runtime rt;
  std::vector<std::string> log;
  void SetUp() override { g_log = &log; }
  // Runs before the fixture's members are destroyed. log is declared after rt and so dies first,
  // while rt's teardown still calls OnDestroy on components; with the pointer cleared those calls
  // write nothing instead of touching a dead vector.
  void TearDown() override { g_log = nullptr; }
  Scene& scene() { return rt.scene; }
  // Copies and then empties the log, so the next check sees only what was logged after this one.
  std::vector<std::string> Take() { auto v = log; log.clear(); return v; }
};

using V = std::vector<std::string>;

TEST_F(CoreTest, LifecycleOrderAcrossFrames) {
  auto* go = scene().CreateObject("A");
  go->AddComponent<Probe>();
  EXPECT_EQ(Take(), (V{"p:Awake", "p:OnEnable"}));
  // Start waits for the first frame and comes ahead of the physics step, although Awake and
  // OnEnable already ran inside AddComponent.
  rt.Frame(0.02f);  // exactly one physics step
  EXPECT_EQ(Take(), (V{"p:Start", "p:FixedUpdate", "p:Update", "p:LateUpdate"}));
  rt.Frame(0.01f);  // no whole step
  EXPECT_EQ(Take(), (V{"p:Update", "p:LateUpdate"}));
  go->SetActive(false);
  EXPECT_EQ(Take(), (V{"p:OnDisable"}));
  rt.Frame(0.02f);
  EXPECT_TRUE(Take().empty());
  // Switching back on repeats OnEnable alone: neither Awake here nor Start in the next frame comes
  // a second time.
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"p:OnEnable"}));
  // Destroy only marks the object. The handle below is made after the call, and the next frame
  // still runs Update and LateUpdate before OnDisable and OnDestroy; the handle is empty only
  // after that. The frame is too short for a physics step, hence no FixedUpdate.
  scene().Destroy(go);
  Handle<GameObject> h(go);
  rt.Frame(0.001f);
  EXPECT_EQ(Take(), (V{"p:Update", "p:LateUpdate", "p:OnDisable", "p:OnDestroy"}));
  EXPECT_FALSE(h);
}

// Logs its Update and runs an action in it: changes made by one component in the middle of
// a pass.
class Actor : public Component {
  SF_COMPONENT(Actor)
 public:
  std::string id = "a";
  std::function<void()> act;
  // Logs before acting, so the line is in place even when the action changes the scene, and the
  // log shows the order of calls rather than of their effects.
  void Update() override {
    if (g_log) g_log->push_back(id + ":Update");
    if (act) act();
  }
};
const ComponentType& Actor::Type() {
  static ComponentType& t = Describe<Actor>("Actor").Field("id", &Actor::id).type();
  return t;
}
// No per-frame work at all.
class Quiet : public Component {
  SF_COMPONENT(Quiet)
};
const ComponentType& Quiet::Type() {
  static ComponentType& t = Describe<Quiet>("Quiet").type();
  return t;
}

TEST_F(CoreTest, ChangesDuringAPassActAsInAWalkOfAllInCreationOrder) {
  // a, b, c, d in creation order; `actor` changes something in its Update.
  using Objects = std::vector<GameObject*>;
  // One change made in the middle of a pass. off and actor are indices into the four objects, 0
  // for a up to 3 for d. Two frames are checked because a change may act at once, a frame later,
  // or not at all.
  struct Case {
    const char* what;
    int off;  // switched off before the frame, -1 for none
    int actor;
    std::function<void(Objects&, Scene&)> act;
    V calls;  // that frame
    V next;   // the frame after
  };
  const V all{"a:Update", "b:Update", "c:Update", "d:Update"};
  // The outcome depends on whether the changed object's turn has passed. With a off and b
  // switching it on, a's place is already behind, so the frame gives b, c, d and the next one all
  // four. With d off and a switching it on, d is still ahead and is called in the same frame.
  const std::vector<Case> cases = {
      {"a later one switched off is skipped", -1, 0, [](Objects& g, Scene&) { g[2]->SetActive(false); },
       {"a:Update", "b:Update", "d:Update"}, {"a:Update", "b:Update", "d:Update"}},
      {"an earlier one switched on waits a frame", 0, 1, [](Objects& g, Scene&) { g[0]->SetActive(true); },
       {"b:Update", "c:Update", "d:Update"}, all},
      {"a later one switched on is called", 3, 0, [](Objects& g, Scene&) { g[3]->SetActive(true); }, all, all},
      {"a later one destroyed at once is skipped", -1, 0, [](Objects& g, Scene& s) { s.DestroyImmediate(g[1]); },
       {"a:Update", "c:Update", "d:Update"}, {"a:Update", "c:Update", "d:Update"}},
      {"a later component disabled is skipped", -1, 0,
       [](Objects& g, Scene&) { g[2]->GetComponent<Actor>()->SetEnabled(false); },
       {"a:Update", "b:Update", "d:Update"}, {"a:Update", "b:Update", "d:Update"}},
      {"one made in the pass is first called next frame", -1, 0,
       [](Objects&, Scene& s) { s.CreateObject("e")->AddComponent<Actor>()->id = "e"; }, all,
       {"a:Update", "b:Update", "c:Update", "d:Update", "e:Update"}},
      {"an earlier one moved under a later object keeps its place", -1, 1,
       [](Objects& g, Scene&) { g[0]->SetParent(g[3]); }, all, all},
  };
  for (const Case& k : cases) {
    // A new runtime for each case keeps destroyed, moved or added objects out of the next one.
    Runtime local;
    Objects g;
    for (const char* id : {"a", "b", "c", "d"}) {
      g.push_back(local.scene.CreateObject(id));
      g.back()->AddComponent<Actor>()->id = id;
    }
    // A frame with all four active comes first, so that the checked frame starts from components
    // already running. Its lines are dropped by the clear below.
    local.Frame(0.01f);
    if (k.off >= 0) g[static_cast<size_t>(k.off)]->SetActive(false);
    bool once = true;
    // The action is set on one object and runs in the first Update only; otherwise the second
    // frame would repeat the change and hide its lasting effect. The references it captures live
    // as long as this turn of the loop.
    g[static_cast<size_t>(k.actor)]->GetComponent<Actor>()->act = [&] {
      if (once) k.act(g, local.scene);
      once = false;
    };
    log.clear();
    local.Frame(0.01f);
    EXPECT_EQ(Take(), k.calls) << k.what;
    local.Frame(0.01f);
    EXPECT_EQ(Take(), k.next) << k.what;
  }
}

TEST_F(CoreTest, OnlyLiveComponentsWithWorkStayInThePhaseLists) {
  auto* screen = scene().CreateObject("Screen");
  // Fifty components that override nothing: if they stayed listed, the sizes below would be 51
  // instead of 1.
  for (int i = 0; i < 50; ++i) scene().CreateObject("Widget", screen)->AddComponent<Quiet>();
  auto* probe = scene().CreateObject("Probe", screen)->AddComponent<Probe>();
  probe->id = "probe";
  rt.Frame(0.02f);
  // After one pass each phase holds only the component that overrides it.
  for (int p = 0; p < phase::kCount; ++p) EXPECT_EQ(scene().phaseListSize(p), 1u) << p;
  // Switching off an ancestor empties the lists at once, with no frame in between.
  screen->SetActive(false);
  for (int p = 0; p < phase::kCount; ++p) EXPECT_EQ(scene().phaseListSize(p), 0u) << p;
  EXPECT_FALSE(probe->gameObject()->activeInHierarchy());
  screen->SetActive(true);
  EXPECT_TRUE(probe->gameObject()->activeInHierarchy());
  // Found idle once, never listed again.
  for (int p = 0; p < phase::kCount; ++p) EXPECT_EQ(scene().phaseListSize(p), 1u) << p;
  auto* other = scene().CreateObject("Other");
  probe->gameObject()->SetParent(other);
  // After the move the probe follows its new parent: switching off other takes it out, though
  // screen is still active.
  other->SetActive(false);
  EXPECT_FALSE(probe->isActiveAndEnabled());
  EXPECT_EQ(scene().phaseListSize(phase::kFrame), 0u);
  // Being listed needs both an active hierarchy and an enabled component. Switching other back on
  // with the probe disabled leaves the count at 0; enabling it then brings the count to 1.
  probe->SetEnabled(false);
  other->SetActive(true);
  EXPECT_EQ(scene().phaseListSize(phase::kFrame), 0u);
  probe->SetEnabled(true);
  EXPECT_EQ(scene().phaseListSize(phase::kFrame), 1u);
  // Destroys the probe along with its parent, and its list entry goes in the same call, not at the
  // end of a frame.
  scene().DestroyImmediate(other);
  EXPECT_EQ(scene().phaseListSize(phase::kFrame), 0u);
}

TEST_F(CoreTest, InactiveParentDefersAwakeUntilActive) {
  auto* parent = scene().CreateObject("P");
  parent->SetActive(false);
  auto* child = scene().CreateObject("C", parent);
  child->AddComponent<Probe>();
  // Nothing is called while an ancestor is off, even though the child's own switch is on. Awake
  // and OnEnable then both run inside the parent's SetActive(true), without a frame.
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  EXPECT_EQ(Take(), (V{"p:Awake", "p:OnEnable"}));
}

TEST_F(CoreTest, LookupsByNamePathTagIndexAndType) {
  auto* root = scene().CreateObject("Level");
  auto* stat = scene().CreateObject("Static", root);
  auto* dyn = scene().CreateObject("Dynamic", root);
  auto* ball = scene().CreateObject("Ball", dyn);
  ball->SetTag("Ball");
  auto* hidden = scene().CreateObject("Hidden", stat);
  hidden->AddComponent<Probe>()->id = "hidden";
  hidden->SetActive(false);
  // A path given to an object starts below it, while one given to the scene starts with the root's
  // name. Both kinds of lookup return null or an object, and the scene's finds switched-off
  // objects too.
  EXPECT_EQ(root->Find("Dynamic/Ball"), ball);
  EXPECT_EQ(scene().Find("Level/Static/Hidden"), hidden);
  EXPECT_EQ(root->Find("Nope"), nullptr);
  EXPECT_EQ(root->GetChild(1), dyn);
  // The root has two children, so index 2 is one past the end and gives null.
  EXPECT_EQ(root->GetChild(2), nullptr);
  EXPECT_EQ(scene().FindGameObjectsWithTag("Ball"), std::vector<GameObject*>{ball});
  // Switched-off objects are left out unless true is passed, so the same search finds nothing here
  // and one component below.
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
  ASSERT_NE(root->GetComponentInChildren<Probe>(true), nullptr);
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 1u);
}

// A subclass that keeps its base's type entry, and one that adds an interface at an offset.
class QuietProbe : public Probe {};
struct Listener {
  virtual ~Listener() = default;
  int heard = 7;
};
// Listener is no Component and comes second among the bases, so its part of the object lies at
// another address than the Probe part. A lookup has to return the adjusted pointer; a plain
// reinterpretation would read the wrong memory for heard.
class ListeningProbe : public Probe, public Listener {};

TEST_F(CoreTest, LookupsByTypeAnswerAsADynamicCastWouldWhateverWasAskedBefore) {
  auto* go = scene().CreateObject("Mixed");
  auto* quiet = go->AddComponent<QuietProbe>();
  auto* listening = go->AddComponent<ListeningProbe>();
  auto* plain = scene().CreateObject("Plain")->AddComponent<Probe>();
  // Asked twice: the second answers come from what the first learned.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(go->GetComponents<Probe>(), (std::vector<Probe*>{quiet, listening}));
    EXPECT_EQ(go->GetComponent<QuietProbe>(), quiet);
    EXPECT_EQ(plain->GetComponent<QuietProbe>(), nullptr);  // same type entry, other class
    EXPECT_EQ(plain->GetComponent<ListeningProbe>(), nullptr);
    Listener* heard = go->GetComponent<Listener>();
    EXPECT_EQ(heard, static_cast<Listener*>(listening));  // the interface's own address
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->heard, 7);
    EXPECT_EQ(plain->GetComponent<Listener>(), nullptr);
    EXPECT_EQ(ComponentAs<const Probe>(listening), listening);
  }
  QuietProbe loose;  // never attached: no class number yet
  EXPECT_EQ(loose.classId(), 0);
  // Lookup must still answer correctly for a component whose class number is 0, with nothing
  // learned about its class to go by.
  EXPECT_EQ(ComponentAs<Probe>(&loose), &loose);
  EXPECT_EQ(ComponentAs<Listener>(&loose), nullptr);
  // The two classes share one type entry, so the class number is what tells them apart.
  EXPECT_NE(quiet->classId(), plain->classId());
}

TEST_F(CoreTest, InstantiateRepointsInsideReferencesAndKeepsOutsideOnes) {
  auto* outside = scene().CreateObject("Outside");
  auto* src = scene().CreateObject("Src");
  auto* a = scene().CreateObject("A", src);
  auto* b = scene().CreateObject("B", src);
  auto* pa = a->AddComponent<Probe>();
  auto* pb = b->AddComponent<Probe>();
  // Sets up the three cases: an object inside the copied tree, a component inside it, and an
  // object outside it. The first two must point into the copy and the last must stay as it is.
  pa->other = Handle<GameObject>(b);
  pa->otherComp = Handle<Component>(pb);
  pb->other = Handle<GameObject>(outside);
  pa->value = 7;
  a->transform().SetLocalPosition({1, 2, 0});
  auto* copy = scene().Instantiate(*src);
  auto* ca = copy->Find("A");
  auto* cb = copy->Find("B");
  ASSERT_TRUE(ca && cb);
  auto* cpa = ca->GetComponent<Probe>();
  auto* cpb = cb->GetComponent<Probe>();
  // Comparing with cb and not b matters: a plain copy of the handle would still be valid but lead
  // back to the source tree.
  EXPECT_EQ(cpa->other.get(), cb);
  EXPECT_EQ(cpa->otherComp.get(), cpb);
  EXPECT_EQ(cpb->other.get(), outside);
  EXPECT_EQ(cpa->value, 7);
  EXPECT_EQ(ca->transform().localPosition(), (Vec3{1, 2, 0}));
}

TEST_F(CoreTest, HandlesGoEmptyAfterDestroyAtFrameEnd) {
  auto* go = scene().CreateObject("X");
  auto* child = scene().CreateObject("Y", go);
  auto* p = child->AddComponent<Probe>();
  Handle<GameObject> hg(go);
  Handle<Probe> hp(p);
  // Only the parent is destroyed. The handle to the child's component must empty as well, which
  // shows that the whole subtree goes.
  scene().Destroy(go);
  EXPECT_TRUE(hg);  // still there until the end of the frame
  rt.Frame(1.0f / 60);
  EXPECT_FALSE(hg);
  EXPECT_FALSE(hp);
  EXPECT_EQ(scene().roots().size(), 0u);
}

TEST_F(CoreTest, PersistentObjectsSurviveUnload) {
  auto* keep = scene().CreateObject("Keep");
  scene().CreateObject("Gone");
  scene().DontDestroyOnLoad(keep);
  scene().UnloadNonPersistent();
  ASSERT_EQ(scene().roots().size(), 1u);
  EXPECT_EQ(scene().roots()[0], keep);
}

TEST_F(CoreTest, WorldTransformsComposeAndInvert) {
  auto* p = scene().CreateObject("P");
  p->transform().SetLocalPosition({10, 0, 0});
  p->transform().SetLocalRotation(90);
  p->transform().SetLocalScale({2, 2, 1});
  auto* c = scene().CreateObject("C", p);
  c->transform().SetLocalPosition({1, 0, 0});
  // The parent's scale turns (1, 0) into (2, 0), its 90 degree turn makes that (0, 2), and its
  // position adds (10, 0), giving (10, 2).
  Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 10, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  // Setting a world position has to undo the parent's transform. Here (7, 7) less (10, 0) is (-3,
  // 7), turned back by 90 degrees (7, 3), and halved (3.5, 1.5), which becomes the local position.
  c->transform().SetPosition({7, 7, 0});
  EXPECT_NEAR(c->transform().position().x, 7, 1e-4);
  EXPECT_NEAR(c->transform().position().y, 7, 1e-4);
  c->transform().SetUp({1, 0});
  EXPECT_NEAR(c->transform().up().x, 1, 1e-5);
  // With true the object keeps its world position, so its local position must change when the
  // parent is gone.
  c->SetParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().x, 7, 1e-4);
}

// Kept turns and the z sum must give, bit for bit, what building each matrix anew gives, after
// every kind of change: replays depend on it.
TEST_F(CoreTest, WorldPosesStayBitExactThroughTurnsPhysicsMovesAndReparenting) {
  // Rebuilds the matrix from local values alone, nearest parent first and each one multiplied on
  // the left. The grouping is part of the check, since float products can differ in their last
  // bits when grouped otherwise.
  auto fresh = [](const Transform& t) {
    Affine2 m = Affine2::TRS(t.localPosition().xy(), t.localRotation(), t.localScale().xy());
    for (Transform* p = t.parent(); p; p = p->parent())
      m = Affine2::TRS(p->localPosition().xy(), p->localRotation(), p->localScale().xy()) * m;
    return m;
  };
  auto same = [&](const Transform& t, float z) {
    Affine2 a = t.worldMatrix(), b = fresh(t);
    // Compares bits because == calls 0.0f and -0.0f equal, and such a difference can spread
    // through later results.
    for (auto [x, y] : {std::pair{a.a, b.a}, {a.b, b.b}, {a.c, b.c}, {a.d, b.d}, {a.tx, b.tx}, {a.ty, b.ty}})
      if (std::bit_cast<uint32_t>(x) != std::bit_cast<uint32_t>(y)) return false;
    return std::bit_cast<uint32_t>(t.position().z) == std::bit_cast<uint32_t>(z);
  };
  auto* a = scene().CreateObject("A");
  auto* b = scene().CreateObject("B", a);
  auto* c = scene().CreateObject("C", b);
  a->transform().SetLocalPosition({1, 2, 0.1f});
  b->transform().SetLocalPosition({0.5f, -3, 0.2f});
  c->transform().SetLocalPosition({4, 1, 0.3f});
  // Summed from the root down; another grouping of the same floats may round differently.
  const float z = (0.1f + 0.2f) + 0.3f;
  EXPECT_TRUE(same(c->transform(), z));
  // The order is deliberate: -0.0f and 0.0f compare equal, so a kept turn tested by == could go
  // stale between them, and returning to 33.3f must give the earlier bits again.
  for (float turn : {33.3f, -0.0f, 0.0f, 33.3f, 1e-7f, -271.5f}) {
    b->transform().SetLocalRotation(turn);
    EXPECT_TRUE(same(c->transform(), z)) << turn;
  }
  c->transform().SetWorldPoseFromPhysics({-2, 5}, 17.25f);
  EXPECT_TRUE(same(c->transform(), z));
  c->transform().Rotate(0.5f);
  EXPECT_TRUE(same(c->transform(), z));
  c->SetParent(a, true);
  // Only A is left above C now, so the sum has two terms. The local z is read back because keeping
  // the world pose may have rewritten it.
  EXPECT_TRUE(same(c->transform(), 0.1f + c->transform().localPosition().z));
}

}  // namespace

#include "engine/core/scene_manager.hpp"

namespace {

TEST_F(CoreTest, BackgroundLoadWaitsAtNinetyPercentUntilAllowed) {
  SceneManager::Register("Next", [](Scene& s) { s.CreateObject("NextRoot"); });
  auto* keep = scene().CreateObject("Keep");
  scene().DontDestroyOnLoad(keep);
  scene().CreateObject("Old");
  auto op = SceneManager::Get().LoadSceneAsync("Next");
  op->allowSceneActivation = false;
  // Ten frames do not finish the load while activation is held back: progress rests at 0.9 and the
  // old scene stays whole.
  for (int i = 0; i < 10; ++i) rt.Frame(1.0f / 60);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(scene().FindRoot("Old"), nullptr);
  op->allowSceneActivation = true;
  // One frame is enough to swap scenes once allowed. Old goes, the registered builder's object
  // appears, and the persistent one is still the same object.
  rt.Frame(1.0f / 60);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(scene().FindRoot("Old"), nullptr);
  EXPECT_NE(scene().FindRoot("NextRoot"), nullptr);
  EXPECT_EQ(scene().FindRoot("Keep"), keep);
  EXPECT_EQ(SceneManager::Get().activeScene(), "Next");
  // An unknown name still yields an operation that can be read, already done, so a caller waiting
  // on it does not wait forever.
  EXPECT_TRUE(SceneManager::Get().LoadSceneAsync("Missing")->isDone);
}

// Runtimes may end in any order (a test fixture replacing its runtime makes the new one
// first): each tears down against itself, and the newest live one stays current.
class Seer : public Component {
  SF_COMPONENT(Seer)
 public:
  // Must be set before the runtime ends, since OnDestroy writes through it without a check.
  Runtime** saw = nullptr;
  void OnDestroy() override { *saw = &Runtime::Get(); }
};
const ComponentType& Seer::Type() {
  static ComponentType& t = Describe<Seer>("Seer").type();
  return t;
}

TEST(Runtimes, EndInAnyOrder) {
  // Declared before the runtimes, because their teardown writes to these two.
  Runtime* sawA = nullptr;
  Runtime* sawB = nullptr;
  auto a = std::make_unique<Runtime>();
  a->scene.CreateObject("A")->AddComponent<Seer>()->saw = &sawA;
  auto b = std::make_unique<Runtime>();
  b->scene.CreateObject("B")->AddComponent<Seer>()->saw = &sawB;
  // Kept apart because b.get() is null after the reset, and the last check still needs the address
  // to compare.
  Runtime* bp = b.get();
  a.reset();
  EXPECT_NE(sawA, nullptr);
  // While a ends, the current runtime must be a itself and not the newer b; once it is gone, b is
  // current again.
  EXPECT_NE(sawA, bp);
  EXPECT_EQ(&Runtime::Get(), bp);
  b.reset();
  EXPECT_EQ(sawB, bp);
}

}  // namespace
