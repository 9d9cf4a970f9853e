/*
 * Turns prefab JSON into live scene trees and checks the result: references are wired before
 * components wake, a dumped tree loads back the same, and a rejected file leaves the scene as it
 * was. Two small components act as probes; one logs its wake-up through a global pointer, the
 * other mainly gives references something to point at. The fixture registers both types and two
 * builders, then aims that pointer at its own vector, so tests can compare the exact event order.
 * The cache tests build on the same fixture and add files on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/prefab.hpp"
#include "engine/content/prefab_builders.hpp"
#include "engine/content/prefab_cache.hpp"
#include "engine/content/prefab_dump.hpp"
#include "engine/core/runtime.hpp"

using namespace eng;

namespace {

// Log that PfBall writes to, owned by the running fixture. Null means nobody is listening, and the
// callbacks then skip logging.
std::vector<std::string>* g_events = nullptr;

// Has no Awake or OnEnable of its own, so bodies never show up in the event log; only balls do.
class PfBody : public Component {
  SF_COMPONENT(PfBody)
 public:
  float mass = 1;
};

// The numbers are spelled out because prefab text stores the mode as a number: "mode": 2 must come
// back as Flying.
enum class PfMode { Idle = 0, Rolling = 1, Flying = 2 };

// Climbs to the topmost ancestor, so two objects belong to the same tree exactly when their
// results match. A null argument comes back as null.
GameObject* RootOf(GameObject* g) {
  while (g && g->parent()) g = g->parent();
  return g;
}

// Carries one field of each kind the tests load and dump: numbers, a flag, text, vectors, a
// colour, an enum, lists, and handles to an object, to a given component type and to any
// component.
class PfBall : public Component {
  SF_COMPONENT(PfBall)
 public:
  float mass = 1;
  int count = 0;
  bool flag = false;
  std::string label;
  Vec2 offset;
  Vec3 axis;
  Color tint;
  PfMode mode = PfMode::Idle;
  std::vector<float> weights;
  std::vector<Vec2> path;
  Handle<GameObject> target;
  Handle<PfBody> body;
  Handle<Component> any;
  std::vector<Handle<GameObject>> links;

  // What a component sees when it wakes: its fields and the targets of its references.
  void Awake() override {
    if (!g_events) return;
    // Mass is cut to a whole number to keep the expected strings short, so tests that compare
    // events should use whole masses.
    std::string s = "Awake " + name() + " mass=" + std::to_string(static_cast<int>(mass));
    if (body) {
      s += " bodyMass=" + std::to_string(static_cast<int>(body->mass));
      // Tells a properly rewired copy from one whose handle still points into the tree it was
      // copied from; the latter would log otherTree.
      s += RootOf(body->gameObject()) == RootOf(gameObject()) ? " sameTree" : " otherTree";
    }
    g_events->push_back(s);
  }
  void OnEnable() override {
    if (g_events) g_events->push_back("OnEnable " + name());
  }
};

const ComponentType& PfBody::Type() {
  // The static local makes the description run once per process, however often SetUp calls Type().
  // The bounds are enforced on load: a mass of 5000 in a file is rejected as out of range.
  static ComponentType& t = Describe<PfBody>("PrefabTestBody").Field("mass", &PfBody::mass, 0, 1000).type();
  return t;
}

// The strings are the names used in prefab text and in error messages, so renaming one breaks both
// the JSON literals and the expected fragments below. A field left out here would be an unknown
// field to the loader.
const ComponentType& PfBall::Type() {
  static ComponentType& t = Describe<PfBall>("PrefabTestBall")
                                .Field("mass", &PfBall::mass, 0, 1000)
                                .Field("count", &PfBall::count, 0, 100)
                                .Field("flag", &PfBall::flag)
                                .Field("label", &PfBall::label)
                                .Field("offset", &PfBall::offset)
                                .Field("axis", &PfBall::axis)
                                .Field("tint", &PfBall::tint)
                                .Field("mode", &PfBall::mode, 0, 2)
                                .Field("weights", &PfBall::weights)
                                .Field("path", &PfBall::path)
                                .Field("target", &PfBall::target)
                                .Field("body", &PfBall::body)
                                .Field("any", &PfBall::any)
                                .Field("links", &PfBall::links)
                                .type();
  return t;
}

// A chain of `count` links under the target, each hanging from the previous one and the
// first from `anchor`; link i is registered as prefix+i.
std::string ChainBuilder(const Json& p, GameObject& target, BuildContext& ctx) {
  // Keys are checked before anything is built, so a typo such as "cnt" is reported by name instead
  // of being read as a missing count. Throughout, an empty string means success and any other text
  // is the error.
  if (auto e = BuildContext::CheckKeys(p, {"count", "prefix", "anchor"}); !e.empty()) return e;
  // Nothing else here uses the target's ball. The check passes only if the components the file
  // gives an object are added before its builder runs.
  if (!target.GetComponent<PfBall>()) return "needs a PrefabTestBall on its object";
  double n = 0;
  if (auto e = BuildContext::ReadNumber(p, "count", 0, 100, n); !e.empty()) return e;
  int count = static_cast<int>(n);
  std::string prefix = p.value("prefix", std::string("link"));
  // Body of the link made in the previous round; still null when link 0 is made, whose handle is
  // filled in after the loop.
  PfBody* prev = nullptr;
  for (int i = 0; i < count; ++i) {
    std::string err;
    GameObject* link = ctx.CreateChild(target, "Link" + std::to_string(i), err);
    if (!link) return err;
    auto* body = link->AddComponent<PfBody>();
    // Goes through the loader's field reading instead of assigning mass directly. Masses count
    // from 1, so Link2 gets 3.
    if (auto e = ctx.LoadFields(*body, Json{{"mass", i + 1}}); !e.empty()) return e;
    link->AddComponent<PfBall>()->body = prev;
    prev = body;
    // Lets the file's own references name a built link: with prefix "link", the third one answers
    // to "#link2". A clash with an id already taken ends the build with an error.
    if (auto e = ctx.RegisterId(prefix + std::to_string(i), *link); !e.empty()) return e;
  }
  // Resolved after making the links, so a bad anchor tests that they are cleaned up.
  std::string err;
  auto* anchor = ctx.Resolve<PfBody>(p.value("anchor", Json()), err);
  if (!err.empty()) return err;
  // The links are the last `count` children, after any from the file. With one file child and
  // three links, 4 - 3 = 1 is the index of Link0. The guard matters because a count of 0 would
  // index one past the last child.
  if (count > 0) target.GetChild(target.childCount() - count)->GetComponent<PfBall>()->body = anchor;
  return {};
}

// Wraps a root object in the envelope the loader expects. The root text is pasted in unchecked,
// which lets tests pass broken JSON or a root that is not an object.
std::string Doc(const std::string& root) { return R"({"format": 1, "root": )" + root + "}"; }

struct PrefabTest : ::testing::Test {
  Runtime rt;
  // Separate from rt.scene, so that the stray builder's object can be told apart from one made
  // where it belongs.
  Scene elsewhere;  // what a careless builder might build in
  std::vector<std::string> events;
  void SetUp() override {
    // Called for the side effect: the first call describes the type under the name that prefab
    // files use. Without it the loader would have no "PrefabTestBody" to look up.
    PfBody::Type();
    PfBall::Type();
    PrefabBuilders::Register("PrefabTestChain", ChainBuilder);
    // Breaks the rule that a builder works in the target's scene, yet reports success, so the
    // loader itself has to notice. The lambda captures this fixture and must not run after the
    // fixture is gone.
    PrefabBuilders::Register("PrefabTestStray", [this](const Json&, GameObject& target, BuildContext&) {
      elsewhere.CreateObject("Stray", &target)->AddComponent<PfBody>();
      return std::string();
    });
    g_events = &events;
  }
  // Cleared before the fixture's members are destroyed, so a component that wakes later cannot
  // write to a dead vector.
  void TearDown() override { g_events = nullptr; }
  Scene& scene() { return rt.scene; }
  // With no parent the loaded tree becomes a root of the scene. "test.json" is only the name that
  // error messages start with.
  LoadResult Load(const std::string& text, GameObject* parent = nullptr) {
    return LoadPrefab(text, "test.json", parent, scene());
  }
  std::string Dump(const GameObject& g) { return DumpText(DumpTree(g)); }
};

using Strings = std::vector<std::string>;

// Mixes the ways to write a reference: "#id", {"ref": "id"} and null. The ball comes before the
// pin, so its references to the pin all point forwards, and "#ballComp" points back at the ball's
// own object.
const char* kLinkedLevel = R"({"name": "Level", "children": [
  {"name": "Dynamic", "children": [
    {"name": "Ball", "id": "ball", "components": [
      {"type": "PrefabTestBall", "id": "ballComp", "mass": 3, "body": "#pin", "target": {"ref": "pin"},
       "any": "#pinBody", "links": ["#ballComp", "#pin", null]}]}]},
  {"name": "Static", "children": [
    {"name": "Pin", "id": "pin", "components": [{"type": "PrefabTestBody", "id": "pinBody", "mass": 7}]}]}]})";

// Checks the wiring twice, once on the loaded tree and once on a copy of it. The event log proves
// the timing: the ball can only print bodyMass=7 if the reference and the pin's mass were both set
// before Awake.
TEST_F(PrefabTest, ReferencesResolveBeforeAwakeAndFollowInstantiatedCopies) {
  auto res = Load(Doc(kLinkedLevel));
  ASSERT_TRUE(res) << res.error;
  GameObject* ball = res.root->Find("Dynamic/Ball");
  GameObject* pin = res.root->Find("Static/Pin");
  ASSERT_TRUE(ball && pin);
  auto* pb = ball->GetComponent<PfBall>();
  auto* body = pin->GetComponent<PfBody>();
  // An object id given to a component field takes that object's component; a component id
  // given to an object field takes the component's object; references may point forwards.
  EXPECT_EQ(pb->body.get(), body);
  EXPECT_EQ(pb->target.get(), pin);
  EXPECT_EQ(pb->any.get(), body);
  ASSERT_EQ(pb->links.size(), 3u);
  EXPECT_EQ(pb->links[0].get(), ball);
  EXPECT_EQ(pb->links[1].get(), pin);
  EXPECT_EQ(pb->links[2].get(), nullptr);
  // The pin's own field, later in the file, was already set when the ball woke.
  EXPECT_EQ(events, (Strings{"Awake Ball mass=3 bodyMass=7 sameTree", "OnEnable Ball"}));

  // Emptied so that the comparison at the end sees only what the copy logs.
  events.clear();
  GameObject* copy = scene().Instantiate(*res.root);
  GameObject* cball = copy->Find("Dynamic/Ball");
  GameObject* cpin = copy->Find("Static/Pin");
  auto* cpb = cball->GetComponent<PfBall>();
  // Each handle must lead to the copy's own object, not to the original. The links also cover
  // handles inside a list.
  EXPECT_EQ(cpb->body.get(), cpin->GetComponent<PfBody>());
  EXPECT_EQ(cpb->target.get(), cpin);
  EXPECT_EQ(cpb->any.get(), cpin->GetComponent<PfBody>());
  EXPECT_EQ(cpb->links[0].get(), cball);
  EXPECT_EQ(cpb->links[1].get(), cpin);
  EXPECT_EQ(events, (Strings{"Awake Ball mass=3 bodyMass=7 sameTree", "OnEnable Ball"}));
}

// References run both ways here. The rope's ball names "#link2", which exists only once the
// builder has run, while the builder needs "#anchor", which stands later in the file. So file ids
// must be known before builders run, and component references resolved after them.
TEST_F(PrefabTest, BuilderAddsObjectsThatTheFileCanReferTo) {
  auto res = Load(Doc(R"({"name": "Level", "children": [
    {"name": "Rope", "components": [{"type": "PrefabTestBall", "body": "#link2"}],
     "builder": {"type": "PrefabTestChain", "count": 3, "prefix": "link", "anchor": "#anchor"},
     "children": [{"name": "Cap"}]},
    {"name": "Anchor", "id": "anchor", "components": [{"type": "PrefabTestBody", "mass": 9}]}]})"));
  ASSERT_TRUE(res) << res.error;
  GameObject* rope = res.root->Find("Rope");
  // One child from the file, Cap, plus three links.
  ASSERT_EQ(rope->childCount(), 4);
  EXPECT_EQ(rope->GetChild(0)->name(), "Cap");  // the file's children come first
  GameObject* links[3] = {rope->GetChild(1), rope->GetChild(2), rope->GetChild(3)};
  EXPECT_EQ(links[2]->name(), "Link2");
  EXPECT_EQ(rope->GetComponent<PfBall>()->body.get(), links[2]->GetComponent<PfBody>());
  EXPECT_EQ(links[0]->GetComponent<PfBall>()->body.get(), res.root->Find("Anchor")->GetComponent<PfBody>());
  // Each later link holds the body of the one before it.
  EXPECT_EQ(links[1]->GetComponent<PfBall>()->body.get(), links[0]->GetComponent<PfBody>());
  EXPECT_EQ(links[2]->GetComponent<PfBody>()->mass, 3);
}

// Chosen to strain the round trip: decimals with no exact binary form (0.1, 3.3, 0.7), non-ASCII
// text with quotes, a rotation given as one number and as three, a two-part scale, a layer by name
// and by number, and an inactive object with a disabled component.
const char* kRichLevel = R"({"name": "Level", "tag": "Board", "layer": "UI", "components": [
  {"type": "PrefabTestBall", "mass": 0.1, "count": 4, "flag": true, "label": "héllo \"q\"", "offset": [1.5, -2],
   "axis": [0, 0, 1], "tint": "#FF8000CC", "mode": 2, "weights": [0.25, 1e-3, 7], "path": [[0, 0], [3.3, 4.4]],
   "target": "#b", "body": "#bBody", "links": ["#a", "#b"]}],
  "children": [
    {"name": "A", "id": "a", "position": [1.25, 2, -3], "rotation": [10, 0, 45], "scale": [2, 0.5]},
    {"name": "B", "id": "b", "active": false, "rotation": 30.5, "layer": 31,
     "components": [{"type": "PrefabTestBody", "id": "bBody", "enabled": false, "mass": 0.7}]},
    {"name": "R", "components": [{"type": "PrefabTestBall"}],
     "builder": {"type": "PrefabTestChain", "count": 2, "anchor": "#bBody"}}]})";

// Load, dump, load and dump again must give identical text. Equal text alone could hide a value
// lost on the first load, so the second tree's fields are also checked against the source.
TEST_F(PrefabTest, DumpLoadsBackToTheSameTreeAndText) {
  auto res = Load(Doc(kRichLevel));
  ASSERT_TRUE(res) << res.error;
  std::string first = Dump(*res.root);

  auto again = Load(first);
  ASSERT_TRUE(again) << again.error << "\n" << first;
  EXPECT_EQ(Dump(*again.root), first);

  // The reloaded tree holds the values, not just the same text.
  GameObject* g = again.root;
  EXPECT_EQ(g->tag(), "Board");
  EXPECT_EQ(g->layer(), Layers::NameToLayer("UI"));
  auto* pb = g->GetComponent<PfBall>();
  ASSERT_NE(pb, nullptr);
  // Compared exactly, without a tolerance: the dump must write enough digits for the same float to
  // come back.
  EXPECT_EQ(pb->mass, 0.1f);
  EXPECT_EQ(pb->count, 4);
  EXPECT_TRUE(pb->flag);
  EXPECT_EQ(pb->label, "héllo \"q\"");
  EXPECT_EQ(pb->offset, (Vec2{1.5f, -2}));
  EXPECT_EQ(pb->mode, PfMode::Flying);
  EXPECT_EQ(pb->weights, (std::vector<float>{0.25f, 1e-3f, 7}));
  EXPECT_EQ(pb->path.size(), 2u);
  EXPECT_NEAR(pb->tint.a, 0xCC / 255.0f, 1e-6);
  GameObject* a = g->Find("A");
  GameObject* b = g->Find("B");
  EXPECT_EQ(pb->target.get(), b);
  EXPECT_EQ(pb->body.get(), b->GetComponent<PfBody>());
  EXPECT_EQ(pb->links[0].get(), a);
  EXPECT_EQ(a->transform().localPosition(), (Vec3{1.25f, 2, -3}));
  EXPECT_EQ(a->transform().localEuler(), (Vec3{10, 0, 45}));
  // The file gives only x and y; the missing z becomes 1.
  EXPECT_EQ(a->transform().localScale(), (Vec3{2, 0.5f, 1}));
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(b->layer(), 31);
  EXPECT_EQ(b->transform().localRotation(), 30.5f);
  EXPECT_FALSE(b->GetComponent<PfBody>()->enabled());
  EXPECT_EQ(b->GetComponent<PfBody>()->mass, 0.7f);
  GameObject* r = g->Find("R");
  // Two and not four: had the dump kept the builder entry as well, reloading would have built the
  // links a second time.
  ASSERT_EQ(r->childCount(), 2);  // the builder's output is dumped as plain objects
  EXPECT_EQ(r->GetChild(0)->GetComponent<PfBall>()->body.get(), b->GetComponent<PfBody>());

  // Ids come from tree order, not addresses: a copy at other addresses dumps the same.
  GameObject* copy = scene().Instantiate(*res.root);
  // The root's name is part of the dump, so it must match the original before the texts can be
  // compared.
  copy->SetName(res.root->name());
  EXPECT_EQ(Dump(*copy), first);
}

// A "#id" can only name something inside the dumped text, so a target elsewhere is written as a
// path, plus the component type for a component handle. Loading refuses that form, while dumping
// the whole scene brings the target back inside and restores the id.
TEST_F(PrefabTest, TargetsOutsideTheTreeAreDumpedByPath) {
  auto res = Load(Doc(R"({"name": "Holder", "children": [
    {"name": "Left", "components": [{"type": "PrefabTestBall", "target": "#rightChild", "body": "#rightBody"}]},
    {"name": "Right", "children": [{"name": "Child", "id": "rightChild",
      "components": [{"type": "PrefabTestBody", "id": "rightBody"}]}]}]})"));
  ASSERT_TRUE(res) << res.error;
  // Makes Holder persistent, which the scene dump later reports by its root index, 0.
  scene().DontDestroyOnLoad(res.root);
  GameObject* left = res.root->Find("Left");
  left->SetParent(nullptr);  // now a root of its own; its references point into another tree
  Json tree = DumpTree(*left);
  const Json& fields = tree["root"]["components"][0];
  EXPECT_EQ(fields["target"], (Json{{"path", "Holder/Right/Child"}}));
  EXPECT_EQ(fields["body"], (Json{{"path", "Holder/Right/Child"}, {"component", "PrefabTestBody"}}));
  auto back = Load(DumpText(tree));
  EXPECT_FALSE(back);
  EXPECT_NE(back.error.find("Left: PrefabTestBall.body: expected a reference"), std::string::npos) << back.error;

  // A scene dump spans its roots: the same references become ids.
  Json s = DumpScene(scene());
  ASSERT_EQ(s["roots"].size(), 2u);
  EXPECT_EQ(s["persistent"], Json::array({0}));
  // Left has moved out, so Holder's first child is now Right, and Right's first child is the
  // target.
  std::string childId = s["roots"][0]["children"][0]["children"][0].value("id", "");
  ASSERT_FALSE(childId.empty());
  EXPECT_EQ(s["roots"][1]["components"][0]["target"], "#" + childId);
  // Dumping the scene twice without changing it must give the same text, ids included.
  EXPECT_EQ(DumpText(s), DumpText(DumpScene(scene())));
}

// Builds a single chain L1/L2/... of the given depth. The innermost object gets an empty children
// list; the first "]" closes it, and each later "}]" closes one object and the list that holds it.
std::string Nested(int levels) {
  std::string s;
  for (int i = 1; i <= levels; ++i) s += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
  s += "]";
  for (int i = 1; i < levels; ++i) s += "}]";
  return s + "}";
}

// Spreads n leaf objects over groups of at most 4000. For 20001 that makes six groups, the last
// with one leaf; the groups and the root count as objects too.
std::string ManyObjects(size_t n) {
  std::string groups;
  for (size_t done = 0; done < n; done += 4000) {
    std::string kids;
    for (size_t i = done; i < std::min(n, done + 4000); ++i) kids += std::string(kids.empty() ? "" : ",") + R"({"name":"n"})";
    groups += std::string(groups.empty() ? "" : ",") + R"({"name":"G","children":[)" + kids + "]}";
  }
  return Doc(R"({"name": "Level", "children": [)" + groups + "]}");
}

std::string ManyComponents(int n) {
  std::string c;
  for (int i = 0; i < n; ++i) c += std::string(c.empty() ? "" : ",") + R"({"type":"PrefabTestBody"})";
  return Doc(R"({"name": "Level", "components": [)" + c + "]}");
}

// Puts the given fields into a ball component at Level/Ball. Its sibling Plain has an id but no
// components, which gives a reference that resolves to an object yet cannot fill a body field.
std::string Ball(const std::string& fields) {
  return Doc(R"({"name": "Level", "children": [{"name": "Ball", "components": [{"type": "PrefabTestBall", )" + fields +
             "}]}, {\"name\": \"Plain\", \"id\": \"plain\"}]}");
}

// One rejected input. `what` labels the failure output, and every fragment in `expected` must
// occur somewhere in the message.
struct BadFile {
  const char* what;
  std::string text;
  Strings expected;  // fragments of the message
};

// Runs each bad file through the loader and checks two things: the message names the file, the
// object and the problem, and the scene is as it was before. New kinds of rejection only need
// another row.
TEST_F(PrefabTest, BadFilesFailCleanlyWithFileObjectAndField) {
  // Ends up with 4097 items, one more than a list may hold.
  std::string zeros = "0";
  for (int i = 0; i < 4096; ++i) zeros += ",0";
  const std::vector<BadFile> cases = {
      {"syntax", Doc(R"({"name": "Level", "children": [{"name": "Ball" "mass": 1}]})"), {"Level/Ball", "syntax error"}},
      {"unknown type", Doc(R"({"name": "Level", "components": [{"type": "Nope"}]})"),
       {"Level: components[0].type: unknown component type \"Nope\""}},
      {"unknown field", Ball(R"("mas": 1)"), {"Level/Ball: PrefabTestBall.mas: unknown field", "mass"}},
      {"unknown object key", Doc(R"({"name": "Level", "positon": [0, 0]})"), {"Level: positon: unknown key"}},
      {"text for number", Ball(R"("mass": "heavy")"), {"Level/Ball: PrefabTestBall.mass: expected a number"}},
      {"out of range", Ball(R"("mass": 5000)"), {"Level/Ball: PrefabTestBall.mass: out of range"}},
      {"infinity", Ball(R"("mass": 1e999)"), {"Level/Ball: PrefabTestBall.mass: number is not finite"}},
      {"dangling reference", Ball(R"("body": "#ghost")"),
       {"Level/Ball: PrefabTestBall.body: no object or component with id \"ghost\""}},
      {"reference to object without the component", Ball(R"("body": "#plain")"),
       {"Level/Ball: PrefabTestBall.body: reference points at the wrong kind of thing"}},
      {"bad list item", Ball(R"("weights": [1, "x"])"), {"PrefabTestBall.weights: item 1: expected a number"}},
      {"duplicate id", Doc(R"({"name": "Level", "children": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})"),
       {"Level/B: id: duplicate id \"x\" (first given at Level/A)"}},
      {"too deep", Doc(Nested(33)), {"/L32/L33: too deep"}},
      {"too many objects", ManyObjects(20001), {"Level/G/n: more than 20000 objects"}},
      {"too many components", ManyComponents(65), {"Level: components: more than 64 components"}},
      {"too large", Doc(R"({"name": "Level"})") + std::string(prefab_limits::kFileBytes, ' '), {"too large"}},
      {"long text", Ball("\"label\": \"" + std::string(5000, 'x') + "\""), {"Level/Ball: PrefabTestBall.label: text longer"}},
      {"long list", Ball("\"weights\": [" + zeros + "]"), {"Level/Ball: PrefabTestBall.weights", "list longer than 4096 items"}},
      {"repeated key", Ball(R"("mass": 1, "mass": 2)"), {"Level/Ball: PrefabTestBall.mass: key \"mass\" appears twice"}},
      {"non-object root", Doc("[1, 2]"), {"root: expected an object"}},
      {"non-object document", "[]", {"expected an object with \"format\" and \"root\""}},
      {"unsupported format", R"({"format": 2, "root": {"name": "Level"}})", {"format: unsupported format 2"}},
      {"missing name", Doc(R"({"name": "Level", "children": [{"tag": "x"}]})"), {"Level/children[0]: name: missing"}},
      {"unknown layer", Doc(R"({"name": "Level", "layer": "Nowhere"})"), {"Level: layer: unknown layer name"}},
      {"unknown builder", Doc(R"({"name": "Level", "builder": {"type": "Bridge"}})"),
       {"Level: builder.type: unknown builder \"Bridge\"", "PrefabTestChain"}},
      {"builder parameter typo",
       Doc(R"({"name": "Level", "components": [{"type": "PrefabTestBall"}], "builder": {"type": "PrefabTestChain", "cnt": 2}})"),
       {"Level: builder PrefabTestChain: unknown parameter \"cnt\""}},
      {"builder fails after making objects",
       Doc(R"({"name": "Level", "components": [{"type": "PrefabTestBall"}],
               "builder": {"type": "PrefabTestChain", "count": 3, "anchor": "#ghost"}})"),
       {"Level: builder PrefabTestChain: no object or component with id \"ghost\""}},
      {"builder makes objects in another scene", Doc(R"({"name": "Level", "builder": {"type": "PrefabTestStray"}})"),
       {"Level: builder PrefabTestStray: made objects in another scene"}},
  };
  // Used as the parent of every load, so anything left behind would show up as its child. It is
  // also the one root that the checks below allow.
  GameObject* holder = scene().CreateObject("Holder");
  size_t components = scene().componentCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = LoadPrefab(c.text, "levels/bad.json", holder, scene());
    EXPECT_FALSE(res);
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(res.error.rfind("levels/bad.json: ", 0), 0u) << res.error;
    for (const auto& f : c.expected) EXPECT_NE(res.error.find(f), std::string::npos) << res.error;
    EXPECT_EQ(holder->childCount(), 0);
    EXPECT_EQ(scene().roots().size(), 1u);
    EXPECT_EQ(scene().componentCount(), components);
    // No ball may have woken, not even in cases where the ball was built and the failure came
    // later.
    EXPECT_TRUE(events.empty());
  }
  // The stray object was made outside the loaded scene, so its removal has to be checked
  // separately.
  EXPECT_EQ(elsewhere.componentCount(), 0u);
}

// Adds a scratch directory to the base fixture. Both overrides must call the base version, or the
// types, builders and event log would not be set up and released.
struct PrefabCacheTest : PrefabTest {
  std::filesystem::path dir;
  void SetUp() override {
    PrefabTest::SetUp();
    dir = std::filesystem::path(::testing::TempDir()) / "prefab_cache_test";
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    PrefabTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    auto p = (dir / name).string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. An existing file of that name is replaced.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

// Overwrites the file between two set-ups: the second can succeed only if it comes from memory.
// After Forget the cache must read the disk again and meet the broken text.
TEST_F(PrefabCacheTest, FileIsReadOnceAndEachSetUpIsAFreshTree) {
  std::string path = Write("level.json", Doc(kLinkedLevel));
  PrefabCache cache;
  auto first = cache.Instantiate(path, nullptr, scene());
  ASSERT_TRUE(first) << first.error;
  Write("level.json", "not json any more");
  auto second = cache.Instantiate(path, nullptr, scene());
  ASSERT_TRUE(second) << second.error;

  ASSERT_EQ(scene().roots().size(), 2u);
  EXPECT_EQ(second.root->name(), "Level");
  auto* ball = second.root->Find("Dynamic/Ball")->GetComponent<PfBall>();
  // The second tree's references must stay inside that tree and not lead into the first one.
  EXPECT_EQ(ball->body.get(), second.root->Find("Static/Pin")->GetComponent<PfBody>());
  EXPECT_EQ(Dump(*first.root), Dump(*second.root));
  EXPECT_EQ(events, (Strings{"Awake Ball mass=3 bodyMass=7 sameTree", "OnEnable Ball", "Awake Ball mass=3 bodyMass=7 sameTree",
                             "OnEnable Ball"}));

  cache.Forget(path);
  auto third = cache.Instantiate(path, nullptr, scene());
  EXPECT_FALSE(third);
  EXPECT_EQ(third.error.rfind(path + ": ", 0), 0u) << third.error;
  EXPECT_FALSE(cache.Contains(path));  // a bad file is read again next time
  EXPECT_FALSE(LoadPrefabFile((dir / "missing.json").string(), nullptr, scene()));
  // Still the two good trees: neither the broken file nor the missing one added a root.
  EXPECT_EQ(scene().roots().size(), 2u);
}

}  // namespace
