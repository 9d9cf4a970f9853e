/*
 * Turns prefab text into game objects in a scene. ReadPrefabText applies the size limits, parses
 * the text and names the place of a syntax error; LoadPrefabJson then runs BuildTree between
 * BeginBuild and EndBuild. BuildTree creates the objects and components, runs the queued builders
 * and sets the component fields last, with one LoadState shared by all stages. Problems found
 * while building are thrown as Failure, and LoadPrefabJson turns them into the result's message
 * and destroys the root made so far.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/core/read_file.hpp"
#include "engine/content/json_reader.hpp"
#include "engine/content/prefab_load.hpp"
#include "engine/content/prefab_builders.hpp"

namespace eng {

namespace detail {
// State of one load, shared by BuildObject, the field pass and each builder's BuildContext. The
// queues point into the parsed document, so the document must outlive this.
struct LoadState {
  Scene& scene;
  const std::string& file;
  // Null until BuildObject makes the first object. From then on it marks where the file's tree
  // ends and the caller's own parent chain begins.
  GameObject* root = nullptr;
  // Objects from the file and those made through CreateChild count against the same limit.
  size_t objects = 0;
  struct Id {
    Object* target;
    const GameObject* owner;  // for the duplicate message
  };
  std::unordered_map<std::string, Id> ids;
  // Handles: a builder may remove what the file made before its turn comes.
  struct PendingComponent {
    Handle<Component> c;
    const Json* j;
  };
  struct PendingBuilder {
    Handle<GameObject> go;
    const Json* j;
    const PrefabBuilderFn* fn;
    const std::string* type;
  };
  std::vector<PendingComponent> comps;
  std::vector<PendingBuilder> builders;
};
}  // namespace detail

namespace {

using detail::LoadState;
namespace lim = prefab_limits;

// Thrown inside the loader only; LoadPrefab turns it into the result's message.
struct Failure {
  std::string message;
};

// Quoted input stays short in messages and is cut on a UTF-8 boundary.
std::string Clip(std::string_view s, size_t n = 64) {
  if (s.size() <= n) return std::string(s);
  // Continuation bytes have the top bits 10, so the cut steps back to a lead byte. With a two-byte
  // character at bytes 63 and 64 it moves from 64 to 63 and drops the whole character.
  size_t cut = n;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return std::string(s.substr(0, cut)) + "...";
}
std::string Quote(std::string_view s) {
  std::string q = "\"";
  q += Clip(s);
  q += '"';
  return q;
}

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out.empty() ? "none" : out;
}

// "Level/Dynamic/Ball": made only when a message needs it, so a good load builds no paths.
std::string PathOf(const LoadState& st, const GameObject* g) {
  std::string path;
  for (; g; g = g->parent()) {
    path = path.empty() ? g->name() : g->name() + "/" + path;
    // Ancestors that the caller supplied lie above the file's root and stay out of messages.
    if (g == st.root) break;
  }
  return path;
}
// Where an object that was not made yet would be.
std::string SlotPath(const LoadState& st, const GameObject* parent, const std::string& slot) {
  // Until the root exists there is no file path to prefix, so the slot stands alone even when the
  // caller passed a parent.
  return parent && st.root ? PathOf(st, parent) + "/" + slot : slot;
}

[[noreturn]] void FailAt(const LoadState& st, const std::string& path, const std::string& field, const std::string& what) {
  std::string m = st.file + ": " + path;
  if (!field.empty()) m += ": " + field;
  throw Failure{m + ": " + what};
}
[[noreturn]] void Fail(const LoadState& st, const GameObject* go, const std::string& field, const std::string& what) {
  FailAt(st, PathOf(st, go), field, what);
}

bool Reserved(std::string_view k) { return k == "type" || k == "id" || k == "enabled"; }

// The order must match kObjectKeyNames: ObjectKeyIndex returns a position in that table, and
// BuildObject uses it as one of these values.
enum ObjectKey { kName, kId, kTag, kLayer, kActive, kPosition, kRotation, kScale, kComponents, kChildren, kBuilder, kKeyCount };
constexpr std::string_view kObjectKeyNames[kKeyCount] = {"name",     "id",    "tag",        "layer",    "active", "position",
                                                         "rotation", "scale", "components", "children", "builder"};
int ObjectKeyIndex(std::string_view k) {
  for (int i = 0; i < kKeyCount; ++i)
    if (k == kObjectKeyNames[i]) return i;
  return -1;
}

std::string FieldNames(const ComponentType& t) {
  std::vector<std::string> names;
  for (const FieldInfo* f : t.AllFields()) names.push_back(f->name);
  return Join(names);
}

// Gives "" or the reason for refusing the id. `owner` is only for messages: it is the object a
// later duplicate error points to.
std::string AddId(LoadState& st, const std::string& id, Object* target, const GameObject* owner) {
  if (id.empty() || id.size() > lim::kName) return "an id is 1 to 256 bytes";
  if (id[0] == '#') return "an id is written without '#' (references add it)";
  // try_emplace leaves an existing entry untouched, so on a duplicate `it` still holds the first
  // owner.
  auto [it, fresh] = st.ids.try_emplace(id, LoadState::Id{target, owner});
  if (!fresh) return "duplicate id " + Quote(id) + " (first given at " + PathOf(st, it->second.owner) + ")";
  return {};
}

class FileResolver : public RefResolver {
 public:
  explicit FileResolver(LoadState& st) : st_(st) {}
  Object* ById(const std::string& id, const std::string& componentType, std::string& error) override {
    auto it = st_.ids.find(id);
    if (it == st_.ids.end()) {
      error = "no object or component with id " + Quote(id) + " in this file";
      return nullptr;
    }
    Object* o = it->second.target;
    // An object is wanted: a component's id stands for its object.
    if (componentType.empty())
      if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    // The target is returned without being compared with a named componentType, so the caller has
    // to match the type.
    return o;
  }

 private:
  LoadState& st_;
};

// "" or "Type.field: why".
std::string LoadFieldValues(Component& c, const Json& j, RefResolver& r, bool fileComponent) {
  const ComponentType& t = c.type();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    // In a component entry of the file these keys belong to ReadComponents. Values that a builder
    // passes have no such keys set aside, so there "type" is looked up like any other field name.
    if (fileComponent && Reserved(k)) continue;
    const FieldInfo* f = t.FindField(k);
    if (!f) return t.name + "." + Clip(k) + ": unknown field (fields: " + FieldNames(t) + ")";
    std::string e = f->load(c, *it, r);
    if (!e.empty()) return t.name + "." + k + ": " + e;
  }
  return {};
}

std::string ReadCoord(const Json& j, float& out) {
  double d = 0;
  if (auto e = field::ExpectNumber(j, -lim::kTransform, lim::kTransform, d); !e.empty()) {
    // Replaces the range text with the short form of the limit. It matches the start of the
    // message from ExpectNumber, so the two wordings must stay in step.
    if (e.rfind("out of range", 0) == 0) return "out of range [-1e6, 1e6]";
    return e;
  }
  out = static_cast<float>(d);
  return {};
}

// [x, y] or [x, y, z]; a missing z keeps the value `v` had.
std::string ReadVec(const Json& j, Vec3& v) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3) return "expected [x, y] or [x, y, z]";
  // Starting from the values in `v` supplies the default z: [2, 3] read over a scale of (1, 1, 1)
  // gives (2, 3, 1).
  float f[3] = {v.x, v.y, v.z};
  for (size_t i = 0; i < j.size(); ++i)
    if (auto e = ReadCoord(j[i], f[i]); !e.empty()) return e;
  // Assigned only once each number has passed, so a failed read leaves `v` unchanged.
  v = {f[0], f[1], f[2]};
  return {};
}

// Returns a reference into the document, not a copy. ReadBuilder depends on this when it stores
// the address of the type name.
const std::string& Text(const LoadState& st, const Json& j, const GameObject* go, const char* key) {
  if (!j.is_string()) Fail(st, go, key, "expected a text");
  return j.get_ref<const std::string&>();
}

void ReadPosition(LoadState& st, const Json& j, GameObject& go) {
  Vec3 p{0, 0, 0};
  if (auto e = ReadVec(j, p); !e.empty()) Fail(st, &go, "position", e);
  go.transform().SetLocalPosition(p);
}

void ReadRotation(LoadState& st, const Json& j, GameObject& go) {
  Vec3 r{0, 0, 0};
  if (j.is_number()) {
    if (auto e = ReadCoord(j, r.z); !e.empty()) Fail(st, &go, "rotation", e);
  } else if (j.is_array() && j.size() == 3) {
    if (auto e = ReadVec(j, r); !e.empty()) Fail(st, &go, "rotation", e);
  } else {
    // A list of two numbers ends up here as well: unlike position and scale, rotation has no
    // two-number form.
    Fail(st, &go, "rotation", "expected degrees or [ex, ey, ez]");
  }
  go.transform().SetLocalEuler(r);
}

void ReadScale(LoadState& st, const Json& j, GameObject& go) {
  Vec3 s{1, 1, 1};
  if (auto e = ReadVec(j, s); !e.empty()) Fail(st, &go, "scale", e);
  go.transform().SetLocalScale(s);
}

void ReadLayer(LoadState& st, const Json& j, GameObject& go) {
  if (j.is_string()) {
    int l = Layers::NameToLayer(j.get_ref<const std::string&>());
    if (l < 0) Fail(st, &go, "layer", "unknown layer name " + Quote(j.get_ref<const std::string&>()));
    go.SetLayer(l);
    return;
  }
  double d = 0;
  if (auto e = field::ExpectNumber(j, 0, 31, d); !e.empty())
    Fail(st, &go, "layer", j.is_number() ? "expected 0 to 31 or a layer name" : e);
  // The trip through int drops a fraction, so 3.0 passes and 3.5 fails. The range check has to
  // come first, because converting a huge double to int is undefined.
  if (d != static_cast<double>(static_cast<int>(d))) Fail(st, &go, "layer", "expected an integer");
  go.SetLayer(static_cast<int>(d));
}

// Adds the components in list order and queues their entries for the field pass. References cannot
// be resolved yet, since an id may be given further on in the file.
void ReadComponents(LoadState& st, const Json& list, GameObject& go) {
  if (!list.is_array()) Fail(st, &go, "components", "expected a list");
  if (list.size() > lim::kComponentsPerObject)
    Fail(st, &go, "components", "more than " + std::to_string(lim::kComponentsPerObject) + " components");
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& cj = list[i];
    // Names an entry by position, such as components[2], for errors found before its type is
    // known. Later errors use the type's name.
    auto slot = [i] { return "components[" + std::to_string(i) + "]"; };
    if (!cj.is_object()) Fail(st, &go, slot(), "expected an object");
    auto ti = cj.find("type");
    if (ti == cj.end()) Fail(st, &go, slot() + ".type", "missing");
    if (!ti->is_string()) Fail(st, &go, slot() + ".type", "expected a text");
    const std::string& typeName = ti->get_ref<const std::string&>();
    const ComponentType* type = Registry::Get().Find(typeName);
    if (!type) Fail(st, &go, slot() + ".type", "unknown component type " + Quote(typeName));
    Component* c = go.AddComponentOfType(*type);
    if (auto it = cj.find("enabled"); it != cj.end()) {
      if (!it->is_boolean()) Fail(st, &go, type->name + ".enabled", "expected true or false");
      // Applied while the scene is still building, so the flag is in place before OnEnable can
      // run.
      c->SetEnabled(it->get<bool>());
    }
    if (auto it = cj.find("id"); it != cj.end()) {
      if (!it->is_string()) Fail(st, &go, type->name + ".id", "expected a text");
      if (auto e = AddId(st, it->get_ref<const std::string&>(), c, &go); !e.empty()) Fail(st, &go, type->name + ".id", e);
    }
    st.comps.push_back({Handle<Component>(c), &cj});  // fields (and unknown keys) are checked once all ids are known
  }
}

// Looks the builder up and queues it; BuildTree runs it later. An unknown name therefore fails
// before any builder of the file has run.
void ReadBuilder(LoadState& st, const Json& b, GameObject& go) {
  if (!b.is_object()) Fail(st, &go, "builder", "expected an object");
  auto ti = b.find("type");
  if (ti == b.end()) Fail(st, &go, "builder.type", "missing");
  const std::string& name = Text(st, *ti, &go, "builder.type");
  const PrefabBuilderFn* fn = PrefabBuilders::Find(name);
  if (!fn) Fail(st, &go, "builder.type", "unknown builder " + Quote(name) + " (builders: " + Join(PrefabBuilders::Names()) + ")");
  st.builders.push_back({Handle<GameObject>(&go), &b, fn, &name});
}

// Creates the object, its components (fields not yet set) and its children; records ids.
void BuildObject(LoadState& st, const Json& j, GameObject* parent, size_t index, int depth) {
  const bool isRoot = st.root == nullptr;  // `parent` may be an object outside the file
  auto slot = [&] { return isRoot ? std::string("root") : "children[" + std::to_string(index) + "]"; };
  if (!j.is_object()) {
    if (isRoot) FailAt(st, "root", "", "expected an object");
    Fail(st, parent, slot(), "expected an object");
  }
  // One pointer for each known key, null when the key is absent. Collecting them first lets the
  // code below work in a fixed order, whatever order the keys come in.
  const Json* v[kKeyCount] = {};
  for (auto it = j.begin(); it != j.end(); ++it) {
    int k = ObjectKeyIndex(it.key());
    if (k < 0) {
      std::vector<std::string> keys(std::begin(kObjectKeyNames), std::end(kObjectKeyNames));
      auto ni = j.find("name");
      // The object does not exist yet, so it is named by its "name" if that is a text and
      // otherwise by its slot, as in Level/children[2].
      std::string here = ni != j.end() && ni->is_string() ? ni->get<std::string>() : slot();
      FailAt(st, SlotPath(st, parent, Clip(here)), Clip(it.key()), "unknown key (keys: " + Join(keys) + ")");
    }
    v[k] = &*it;
  }
  // Until CreateObject below there is no object to take a path from, so these checks go through
  // FailAt and SlotPath instead of Fail.
  if (!v[kName]) FailAt(st, SlotPath(st, parent, slot()), "name", "missing");
  if (!v[kName]->is_string()) FailAt(st, SlotPath(st, parent, slot()), "name", "expected a text");
  const std::string& name = v[kName]->get_ref<const std::string&>();
  if (name.empty() || name.size() > lim::kName) FailAt(st, SlotPath(st, parent, slot()), "name", "a name is 1 to 256 bytes");
  if (name.find('/') != std::string::npos)
    FailAt(st, SlotPath(st, parent, slot()), "name", "a name cannot hold '/' (it separates path parts)");
  // The root is level 1, so an object at level kDepth still passes. The check also bounds the
  // recursion over children.
  if (depth > lim::kDepth)
    FailAt(st, SlotPath(st, parent, name), "", "too deep: more than " + std::to_string(lim::kDepth) + " levels of objects");
  // Counted before the comparison: object number kObjects passes and the next one fails.
  if (++st.objects > lim::kObjects)
    FailAt(st, SlotPath(st, parent, name), "", "more than " + std::to_string(lim::kObjects) + " objects");

  GameObject* go = st.scene.CreateObject(name, parent);
  // Set as soon as the root exists, because from here on a failure needs it: PathOf stops at it
  // and LoadPrefabJson destroys it.
  if (!st.root) st.root = go;

  if (v[kId])
    if (auto e = AddId(st, Text(st, *v[kId], go, "id"), go, go); !e.empty()) Fail(st, go, "id", e);
  if (v[kTag]) {
    const std::string& tag = Text(st, *v[kTag], go, "tag");
    if (tag.size() > lim::kName) Fail(st, go, "tag", "longer than 256 bytes");
    go->SetTag(tag);
  }
  if (v[kLayer]) ReadLayer(st, *v[kLayer], *go);
  if (v[kActive]) {
    if (!v[kActive]->is_boolean()) Fail(st, go, "active", "expected true or false");
    go->SetActive(v[kActive]->get<bool>());  // no lifecycle yet: the scene is building
  }
  if (v[kPosition]) ReadPosition(st, *v[kPosition], *go);
  if (v[kRotation]) ReadRotation(st, *v[kRotation], *go);
  if (v[kScale]) ReadScale(st, *v[kScale], *go);
  if (v[kComponents]) ReadComponents(st, *v[kComponents], *go);
  // Queued before the children are visited, so an object's builder runs ahead of those of its
  // descendants.
  if (v[kBuilder]) ReadBuilder(st, *v[kBuilder], *go);
  if (const Json* ch = v[kChildren]) {
    if (!ch->is_array()) Fail(st, go, "children", "expected a list");
    for (size_t i = 0; i < ch->size(); ++i) BuildObject(st, (*ch)[i], go, i, depth + 1);
  }
}

// Collects the topmost descendants of `g` that are in another scene. It does not look below a
// stray object, so no listed object lies under another and the caller can destroy them one by one.
void FindForeign(const Scene& scene, const GameObject& g, std::vector<GameObject*>& out) {
  for (auto& ch : g.children()) {
    if (ch->scene() != &scene) out.push_back(ch.get());
    else FindForeign(scene, *ch, out);
  }
}

// Checks the outer shape of the document, then creates, expands and fills in that order. Errors
// leave as exceptions; removing what was made is up to LoadPrefabJson.
void BuildTree(LoadState& st, const Json& doc, GameObject* parent) {
  if (!doc.is_object()) throw Failure{st.file + ": expected an object with \"format\" and \"root\""};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "format" && it.key() != "root")
      throw Failure{st.file + ": " + Clip(it.key()) + ": unknown key (keys: format, root)"};
  // The key may be left out. When present it must be the integer 1, so 1.0 is refused too.
  if (auto it = doc.find("format"); it != doc.end() && !(it->is_number_integer() && it->get<long long>() == 1))
    throw Failure{st.file + ": format: unsupported format " + Clip(it->dump()) + " (this build reads 1)"};
  auto ri = doc.find("root");
  if (ri == doc.end()) throw Failure{st.file + ": root: missing"};
  // Tested before BuildObject, so nothing has been created when the parent turns out to be wrong.
  if (parent && parent->scene() != &st.scene) throw Failure{st.file + ": the parent object is in another scene"};

  BuildObject(st, *ri, parent, 0, 1);

  for (auto& b : st.builders) {
    GameObject* go = b.go.get();
    // The object is gone, for instance because an earlier builder destroyed it, so its own builder
    // is skipped.
    if (!go) continue;
    BuildContext ctx(st, *go);
    std::string e;
    try {
      e = (*b.fn)(*b.j, *go, ctx);
    } catch (const std::exception& ex) {
      // Turned into text here because only this place knows which object and builder to name.
      // Exceptions of other kinds travel on to LoadPrefabJson.
      e = std::string("failed: ") + ex.what();
    }
    std::vector<GameObject*> stray;
    // Done even when the builder reported an error, because the clean-up after a failed load works
    // through this scene only.
    FindForeign(st.scene, *go, stray);
    if (!stray.empty()) {
      // Those objects' components sit in the other scene's lists: remove them there.
      for (GameObject* g : stray) g->scene()->DestroyImmediate(g);
      // Takes the place of an error the builder itself returned.
      e = "made objects in another scene than the one being loaded (use BuildContext::CreateChild)";
    }
    if (!e.empty()) Fail(st, go, "builder " + *b.type, e);
  }

  // By now the ids hold both those of the file and those the builders registered, so fields may
  // refer to either. Setting fields before the builders ran would break references to what they
  // make.
  FileResolver resolver(st);
  // A component that a builder removed has an empty handle, and its entry is passed over.
  for (auto& pc : st.comps)
    if (Component* c = pc.c.get())
      if (auto e = LoadFieldValues(*c, *pc.j, resolver, true); !e.empty()) Fail(st, c->gameObject(), "", e);
}

// Names the place of a reading error from the steps and the part of the tree already read.
std::string Locate(const Json& doc, const std::vector<JsonStep>& w) {
  // Joins the steps from `from` onwards into a key path: "components", 2, "mass" gives
  // components[2].mass.
  auto steps = [&w](size_t from) {
    std::string s;
    for (size_t i = from; i < w.size(); ++i) {
      if (w[i].isIndex()) {
        s += '[';
        s += std::to_string(w[i].index);
        s += ']';
      } else {
        if (!s.empty()) s += '.';
        s += Clip(w[i].key);
      }
    }
    return s;
  };
  // The fallback is used when the name had not been read before the error, is not a text or is
  // empty.
  auto nameOf = [](const Json& o, std::string fallback) {
    auto it = o.find("name");
    return it != o.end() && it->is_string() && !it->get_ref<const std::string&>().empty()
               ? Clip(it->get_ref<const std::string&>())
               : fallback;
  };
  // Errors outside the object tree, such as one in "format", keep the plain key path.
  if (w.empty() || w[0].key != "root" || !doc.is_object()) return steps(0);
  auto ri = doc.find("root");
  if (ri == doc.end() || !ri->is_object()) return steps(0);
  // The deepest object followed so far. `path` names it, and `i` is the first step not yet covered
  // by `path`.
  const Json* node = &*ri;
  std::string path = nameOf(*node, "root");
  size_t i = 1;
  // Each round takes a key and an index. The steps root, children, 1, components, 0, mass become
  // "Level/Ball: Rigidbody2D.mass", provided those names and the type were read before the error.
  while (i + 1 < w.size() && w[i + 1].isIndex()) {
    auto list = node->find(w[i].key);
    // The tree may stop short of the steps. An index equal to the list's size means that the item
    // was still being read and never stored, so there is nothing to look into.
    if (list == node->end() || !list->is_array() || w[i + 1].index >= list->size()) break;
    const Json& item = (*list)[w[i + 1].index];
    if (!item.is_object()) break;
    std::string slot = w[i].key + "[" + std::to_string(w[i + 1].index) + "]";
    if (w[i].key == "children") {
      path += "/" + nameOf(item, slot);
      node = &item;
      i += 2;
      continue;
    }
    if (w[i].key == "components") {
      auto ti = item.find("type");
      // The type may come after the faulty key in the text; the slot, such as components[0], is
      // then used instead.
      std::string label = ti != item.end() && ti->is_string() ? Clip(ti->get_ref<const std::string&>()) : slot;
      std::string rest = steps(i + 2);
      return path + ": " + label + (rest.empty() ? "" : "." + rest);
    }
    break;
  }
  // What the loop could not follow is printed as plain steps, so an error in the second number of
  // the root's position reads "Level: position[1]".
  std::string rest = steps(i);
  return rest.empty() ? path : path + ": " + rest;
}

}  // namespace

// ---- builders ----

Scene& BuildContext::scene() const { return st_.scene; }
const std::string& BuildContext::fileName() const { return st_.file; }

GameObject* BuildContext::CreateChild(GameObject& parent, std::string name, std::string& error) {
  // The file's own limits, so that what a builder makes can be dumped and loaded again.
  if (st_.objects >= lim::kObjects) {
    error = "more than " + std::to_string(lim::kObjects) + " objects";
    return nullptr;
  }
  // Ends as the level of `parent`, with the file's root as 1. The child would be one deeper, which
  // is why the test below already refuses at equality while BuildObject refuses only above the
  // limit.
  int depth = 1;
  for (const GameObject* g = &parent; g && g != st_.root; g = g->parent()) ++depth;
  if (depth >= lim::kDepth) {
    error = "too deep: more than " + std::to_string(lim::kDepth) + " levels of objects";
    return nullptr;
  }
  // The JSON reader applies the same limit to lists, so a longer list of children could not be
  // read back from a dump.
  if (static_cast<size_t>(parent.childCount()) >= lim::kListItems) {
    error = "more than " + std::to_string(lim::kListItems) + " children";
    return nullptr;
  }
  if (name.empty() || name.size() > lim::kName || name.find('/') != std::string::npos) {
    error = "bad object name " + Quote(name);
    return nullptr;
  }
  // Raised only after the checks, so a refused child does not use up part of the limit.
  ++st_.objects;
  return st_.scene.CreateObject(std::move(name), &parent);
}

std::string BuildContext::objectPath() const { return PathOf(st_, &target_); }

// The builder's target is recorded as owner, so a duplicate is reported at the object that carries
// the builder, not at the thing registered.
std::string BuildContext::RegisterId(const std::string& id, Object& target) { return AddId(st_, id, &target, &target_); }

Object* BuildContext::Resolve(const Json& ref, std::string& error) {
  FileResolver r(st_);
  Object* o = nullptr;
  // The target comes back as a plain Object. The typed overload narrows it, for example from an
  // object to one of its components.
  error = field::LoadRef(o, ref, r, "*");
  return error.empty() ? o : nullptr;
}

std::string BuildContext::LoadFields(Component& c, const Json& fields) {
  if (!fields.is_object()) return c.type().name + ": expected an object of field values";
  // Resolves against the ids known at this moment: those of the file, of builders that ran
  // earlier, and those this builder has registered so far.
  FileResolver r(st_);
  return LoadFieldValues(c, fields, r, false);
}

std::string BuildContext::CheckKeys(const Json& params, std::initializer_list<std::string_view> allowed) {
  if (!params.is_object()) return "expected an object";
  for (auto it = params.begin(); it != params.end(); ++it) {
    // `params` is the same object that named the builder, so its "type" is accepted without being
    // listed.
    if (it.key() == "type") continue;
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
      return "unknown parameter " + Quote(it.key());
  }
  return {};
}

std::string BuildContext::ReadNumber(const Json& params, const char* key, double lo, double hi, double& out) {
  if (!params.is_object()) return "expected an object";
  auto it = params.find(key);
  if (it == params.end()) return {};
  if (auto e = field::ExpectNumber(*it, lo, hi, out); !e.empty()) return std::string(key) + ": " + e;
  return {};
}

namespace PrefabBuilders {
namespace {
// A local static is made on first use, so builders can be registered from static initialisers of
// other source files whatever order those run in.
std::map<std::string, PrefabBuilderFn>& Table() {
  static std::map<std::string, PrefabBuilderFn> t;
  return t;
}
}  // namespace
// Registering a name again replaces the earlier function.
void Register(std::string name, PrefabBuilderFn fn) { Table()[std::move(name)] = std::move(fn); }
// The pointer refers to the table's own entry. Map nodes stay in place when others are added, so
// the pointers queued in LoadState hold during a load.
const PrefabBuilderFn* Find(const std::string& name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (auto& [k, v] : Table()) out.push_back(k);
  return out;
}
}  // namespace PrefabBuilders

// ---- loading ----

std::string ReadPrefabText(std::string_view text, const std::string& file, Json& out) {
  if (text.size() > lim::kFileBytes)
    return file + ": too large (" + std::to_string(text.size()) + " bytes, at most " + std::to_string(lim::kFileBytes) + ")";
  // Filled by position: depth, text, items. All three are size_t, so a swapped pair would still
  // compile.
  JsonLimits limits{lim::kJsonNesting, lim::kText, lim::kListItems};
  JsonReadError err;
  try {
    if (ReadJson(text, limits, out, err)) return {};
    // Locate looks up names and types in the partly read tree, so `out` may be cleared only after
    // this.
    std::string where = Locate(out, err.where);
    out = Json();
    return file + ": " + (where.empty() ? "" : where + ": ") + err.message;
  } catch (const std::exception& e) {
    out = Json();
    return file + ": " + e.what();
  }
}

// `file` is only a label for messages here. The document is not changed, so PrefabCache can build
// from the same one repeatedly.
LoadResult LoadPrefabJson(const Json& doc, const std::string& file, GameObject* parent, Scene& scene) {
  LoadResult res;
  LoadState st{scene, file};
  // Must be paired with an EndBuild: the failure branch below passes null, the success path passes
  // the new root.
  scene.BeginBuild();
  try {
    BuildTree(st, doc, parent);
  } catch (const Failure& f) {
    res.error = f.message;
  } catch (const std::exception& e) {
    res.error = file + ": " + e.what();
  } catch (...) {
    res.error = file + ": unexpected failure";
  }
  if (!res.error.empty()) {
    // Destroyed before EndBuild, because that is where Awake and OnEnable run and a half-built
    // tree must not reach them. `root` is null when the failure came before the first object.
    if (st.root) scene.DestroyImmediate(st.root);
    scene.EndBuild(nullptr);
    return res;
  }
  // Component code run by EndBuild may destroy the root. The handle shows whether it still exists,
  // and the name is copied now for messages that may be needed after it is gone.
  Handle<GameObject> root(st.root);
  std::string rootName = st.root->name();
  try {
    scene.EndBuild(st.root);  // Awake and OnEnable run here
  } catch (const std::exception& e) {
    // The root may already be gone when the exception arrives, so the handle is tested first.
    if (root) scene.DestroyImmediate(root.get());
    res.error = file + ": " + rootName + ": a component failed to start: " + e.what();
    return res;
  }
  res.root = root.get();
  if (!res.root) res.error = file + ": " + rootName + ": destroyed while starting";
  return res;
}

LoadResult LoadPrefab(std::string_view text, const std::string& file, GameObject* parent, Scene& scene) {
  try {
    // May be dropped when this returns: the pointers into it live in the LoadState inside
    // LoadPrefabJson.
    Json doc;
    if (auto e = ReadPrefabText(text, file, doc); !e.empty()) return {nullptr, e};
    return LoadPrefabJson(doc, file, parent, scene);
  } catch (const std::exception& e) {
    return {nullptr, file + ": " + e.what()};
  }
}

// PrefabCache reads through this as well, so cached and direct loads share the same limits and
// reading errors.
std::string ReadPrefabFile(const std::string& path, Json& out) {
  try {
    std::string text;
    if (auto e = ReadBoundedFile(path, lim::kFileBytes, text); !e.empty()) return e;
    return ReadPrefabText(text, path, out);
  } catch (const std::exception& e) {
    return path + ": " + e.what();
  }
}

LoadResult LoadPrefabFile(const std::string& path, GameObject* parent, Scene& scene) {
  Json doc;
  if (auto e = ReadPrefabFile(path, doc); !e.empty()) return {nullptr, e};
  return LoadPrefabJson(doc, path, parent, scene);
}

}  // namespace eng
