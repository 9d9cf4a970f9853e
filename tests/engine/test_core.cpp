#include <gtest/gtest.h>

#include "engine/core/registry.hpp"
#include "engine/core/runtime.hpp"

using namespace eng;

namespace {

std::vector<std::string>* g_log = nullptr;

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
  void TearDown() override { g_log = nullptr; }
  Scene& scene() { return rt.scene; }
  std::vector<std::string> Take() { auto v = log; log.clear(); return v; }
};

using V = std::vector<std::string>;

TEST_F(CoreTest, LifecycleOrderAcrossFrames) {
  auto* go = scene().CreateObject("A");
  go->AddComponent<Probe>();
  EXPECT_EQ(Take(), (V{"p:Awake", "p:OnEnable"}));
  rt.Frame(0.02f);  // exactly one physics step
  EXPECT_EQ(Take(), (V{"p:Start", "p:FixedUpdate", "p:Update", "p:LateUpdate"}));
  rt.Frame(0.01f);  // no whole step
  EXPECT_EQ(Take(), (V{"p:Update", "p:LateUpdate"}));
  go->SetActive(false);
  EXPECT_EQ(Take(), (V{"p:OnDisable"}));
  rt.Frame(0.02f);
  EXPECT_TRUE(Take().empty());
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"p:OnEnable"}));
  scene().Destroy(go);
  Handle<GameObject> h(go);
  rt.Frame(0.001f);
  EXPECT_EQ(Take(), (V{"p:Update", "p:LateUpdate", "p:OnDisable", "p:OnDestroy"}));
  EXPECT_FALSE(h);
}

TEST_F(CoreTest, InactiveParentDefersAwakeUntilActive) {
  auto* parent = scene().CreateObject("P");
  parent->SetActive(false);
  auto* child = scene().CreateObject("C", parent);
  child->AddComponent<Probe>();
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
  EXPECT_EQ(root->Find("Dynamic/Ball"), ball);
  EXPECT_EQ(scene().Find("Level/Static/Hidden"), hidden);
  EXPECT_EQ(root->Find("Nope"), nullptr);
  EXPECT_EQ(root->GetChild(1), dyn);
  EXPECT_EQ(root->GetChild(2), nullptr);
  EXPECT_EQ(scene().FindGameObjectsWithTag("Ball"), std::vector<GameObject*>{ball});
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
  ASSERT_NE(root->GetComponentInChildren<Probe>(true), nullptr);
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 1u);
}

TEST_F(CoreTest, InstantiateRepointsInsideReferencesAndKeepsOutsideOnes) {
  auto* outside = scene().CreateObject("Outside");
  auto* src = scene().CreateObject("Src");
  auto* a = scene().CreateObject("A", src);
  auto* b = scene().CreateObject("B", src);
  auto* pa = a->AddComponent<Probe>();
  auto* pb = b->AddComponent<Probe>();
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
  Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 10, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  c->transform().SetPosition({7, 7, 0});
  EXPECT_NEAR(c->transform().position().x, 7, 1e-4);
  EXPECT_NEAR(c->transform().position().y, 7, 1e-4);
  c->transform().SetUp({1, 0});
  EXPECT_NEAR(c->transform().up().x, 1, 1e-5);
  c->SetParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().x, 7, 1e-4);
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
  for (int i = 0; i < 10; ++i) rt.Frame(1.0f / 60);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(scene().FindRoot("Old"), nullptr);
  op->allowSceneActivation = true;
  rt.Frame(1.0f / 60);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(scene().FindRoot("Old"), nullptr);
  EXPECT_NE(scene().FindRoot("NextRoot"), nullptr);
  EXPECT_EQ(scene().FindRoot("Keep"), keep);
  EXPECT_EQ(SceneManager::Get().activeScene(), "Next");
  EXPECT_TRUE(SceneManager::Get().LoadSceneAsync("Missing")->isDone);
}

// Runtimes may end in any order (a test fixture replacing its runtime makes the new one
// first): each tears down against itself, and the newest live one stays current.
class Seer : public Component {
  SF_COMPONENT(Seer)
 public:
  Runtime** saw = nullptr;
  void OnDestroy() override { *saw = &Runtime::Get(); }
};
const ComponentType& Seer::Type() {
  static ComponentType& t = Describe<Seer>("Seer").type();
  return t;
}

TEST(Runtimes, EndInAnyOrder) {
  Runtime* sawA = nullptr;
  Runtime* sawB = nullptr;
  auto a = std::make_unique<Runtime>();
  a->scene.CreateObject("A")->AddComponent<Seer>()->saw = &sawA;
  auto b = std::make_unique<Runtime>();
  b->scene.CreateObject("B")->AddComponent<Seer>()->saw = &sawB;
  Runtime* bp = b.get();
  a.reset();
  EXPECT_NE(sawA, nullptr);
  EXPECT_NE(sawA, bp);
  EXPECT_EQ(&Runtime::Get(), bp);
  b.reset();
  EXPECT_EQ(sawB, bp);
}

}  // namespace
