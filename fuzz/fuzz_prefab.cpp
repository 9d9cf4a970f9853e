// Arbitrary bytes as a prefab file. Besides not crashing, a file that loads must dump, load
// again and dump to the same text, and a copy made by Scene::Instantiate must dump the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/content/prefab.hpp"
#include "engine/core/runtime.hpp"

using namespace eng;

namespace {

// FzThing::Type() bounds its mode field to 0 to 2, the first and last values here, so a new
// enumerator needs that upper bound raised with it.
enum class FzMode : int32_t { Idle = 0, Rolling = 1, Flying = 2 };

class FzBody : public Component {
  SF_COMPONENT(FzBody)
 public:
  float mass = 1;
  Vec2 velocity;
  bool sleeping = false;
};

// Holds one field of many shapes: plain numbers, text, vectors, a colour, an enum, lists, and
// handles to an object, to FzBody and to the Component base, so that one input can drive each of
// them through load, dump and copy.
class FzThing : public Component {
  SF_COMPONENT(FzThing)
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 offset;
  Vec3 axis;
  Color tint;
  FzMode mode = FzMode::Idle;
  std::vector<float> weights;
  std::vector<Vec2> points;
  std::vector<std::string> names;
  std::vector<Color> palette;
  Handle<GameObject> target;
  Handle<FzBody> body;
  Handle<Component> any;
  std::vector<Handle<GameObject>> links;
  std::vector<Handle<FzBody>> bodies;

  // Game code reads its references when it wakes.
  void Awake() override {
    // The factor of zero adds nothing for a finite mass; the point is that the handle is followed,
    // so a reference that is set but does not lead to a live body shows up here.
    if (body) speed += body->mass * 0;
    for (auto& l : links)
      if (l) count += 0 * l->childCount();
  }
};

const ComponentType& FzBody::Type() {
  static ComponentType& t = Describe<FzBody>("FzBody")
                                .Field("mass", &FzBody::mass, 0, 1000)
                                .Field("velocity", &FzBody::velocity, -100, 100)
                                .Field("sleeping", &FzBody::sleeping)
                                .type();
  return t;
}

const ComponentType& FzThing::Type() {
  // The static makes Describe run on the first call alone; later calls return the same
  // description.
  static ComponentType& t = Describe<FzThing>("FzThing")
                                .Field("count", &FzThing::count, -5, 5)
                                .Field("speed", &FzThing::speed)
                                .Field("label", &FzThing::label)
                                .Field("offset", &FzThing::offset)
                                .Field("axis", &FzThing::axis, -1, 1)
                                .Field("tint", &FzThing::tint)
                                .Field("mode", &FzThing::mode, 0, 2)
                                .Field("weights", &FzThing::weights, 0, 1)
                                .Field("points", &FzThing::points)
                                .Field("names", &FzThing::names)
                                .Field("palette", &FzThing::palette)
                                .Field("target", &FzThing::target)
                                .Field("body", &FzThing::body)
                                .Field("any", &FzThing::any)
                                .Field("links", &FzThing::links)
                                .Field("bodies", &FzThing::bodies)
                                .type();
  return t;
}

// {"type": "FzChain", "count": 0-8, "anchor": ref, "id": text}: links hanging from the anchor.
std::string Chain(const Json& p, GameObject& target, BuildContext& ctx) {
  if (auto e = BuildContext::CheckKeys(p, {"count", "anchor", "id"}); !e.empty()) return e;
  double n = 1;
  if (auto e = BuildContext::ReadNumber(p, "count", 0, 8, n); !e.empty()) return e;
  // The cast drops a fraction, so 2.7 would give two links; a count of 0 builds none, and the loop
  // below then never registers the id.
  int count = static_cast<int>(n);
  std::string err;
  FzBody* prev = ctx.Resolve<FzBody>(p.value("anchor", Json()), err);
  if (!err.empty()) return "anchor: " + err;
  // Each link's FzThing points at the body before it, and the first one points at the anchor. With
  // count 3 the masses are 0, 0.5 and 1, and with the largest count, 8, they end at 3.5, well
  // inside the 0 to 1000 that FzBody allows.
  for (int i = 0; i < count; ++i) {
    GameObject* link = ctx.CreateChild(target, "Link" + std::to_string(i), err);
    if (!link) return err;
    auto* body = link->AddComponent<FzBody>();
    if (auto e = ctx.LoadFields(*body, Json{{"mass", 0.5 * i}}); !e.empty()) return e;
    link->AddComponent<FzThing>()->body = prev;
    prev = body;
    // The id names the last link, the free end of the chain.
    if (i == count - 1 && p.contains("id"))
      if (auto e = ctx.RegisterId(p["id"].get<std::string>(), *link); !e.empty()) return e;
  }
  return {};
}

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_prefab: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process and has to come before the first LoadPrefab, so that inputs can name
  // these two components and the FzChain builder.
  static const bool registered = [] {
    FzBody::Type();
    FzThing::Type();
    PrefabBuilders::Register("FzChain", Chain);
    return true;
  }();
  (void)registered;

  // A new runtime for each input: the check for leftovers after a failed load needs a scene that
  // started empty.
  Runtime rt;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  LoadResult res = LoadPrefab(text, "fuzz.json", nullptr, rt.scene);
  if (!res) {
    if (res.error.empty()) Finding("failure without a message", {});
    if (!rt.scene.roots().empty() || rt.scene.componentCount() != 0) Finding("failed load left objects", res.error);
    return 0;
  }
  std::string first = DumpText(DumpTree(*res.root));
  // Loads into the same scene, so the first tree and the reloaded one are alive together.
  LoadResult again = LoadPrefab(first, "dump.json", nullptr, rt.scene);
  if (!again) Finding("dump does not load", again.error + "\n" + first);
  if (DumpText(DumpTree(*again.root)) != first) Finding("dump of the reloaded tree differs", first);
  GameObject* copy = rt.scene.Instantiate(*res.root);
  // The name is part of what is compared, so the copy takes the root's name first; one given by
  // Instantiate would otherwise count as a difference.
  copy->SetName(res.root->name());
  if (DumpText(DumpTree(*copy)) != first) Finding("dump of an instantiated copy differs", first);
  // One frame with the original, the reloaded tree and the copy all in the scene, so their
  // per-frame work runs too.
  rt.Frame(1.0f / 60);
  return 0;
}
