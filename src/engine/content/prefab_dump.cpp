/*
 * Turns live object trees into JSON in three passes over the same tree order. TreeIndex numbers
 * the objects and components, DumpFields writes the component fields and notes through TreeNamer
 * which targets are referred to, and Object then assembles the entries, giving an id only to noted
 * targets. With several roots, each pass must cover them all before the next begins, since a field
 * in the first root may refer to something in the last.
 */
#include "engine/content/prefab_dump.hpp"

#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace eng {

namespace {

// Ids by tree order, independent of addresses, so dumps of equal trees are equal.
struct TreeIndex {
  std::unordered_map<const Object*, std::string> ids;
  size_t objects = 0, components = 0;
  static std::string Id(char kind, size_t n) {
    std::string id(1, kind);
    id += std::to_string(n);
    return id;
  }
  // An object takes its number before its components and children, so a root with one child gives
  // o0 and o1. Objects and components count separately.
  void Add(const GameObject& g) {
    ids.emplace(&g, Id('o', objects++));
    for (auto& c : g.components()) ids.emplace(c.get(), Id('c', components++));
    for (auto& ch : g.children()) Add(*ch);
  }
};

class TreeNamer : public RefNamer {
 public:
  explicit TreeNamer(const TreeIndex& ix) : ix_(ix) {}
  Json Name(const Object* target) override {
    if (!target) return nullptr;
    if (auto it = ix_.ids.find(target); it != ix_.ids.end()) {
      // Object writes an "id" only for targets noted here, so a reference that skipped this step
      // would point at an id the dump lacks.
      used.insert(target);
      return "#" + it->second;
    }
    if (auto* g = dynamic_cast<const GameObject*>(target)) return Json{{"path", ScenePath(*g)}};
    if (auto* c = dynamic_cast<const Component*>(target))
      return c->gameObject() ? Json{{"path", ScenePath(*c->gameObject())}, {"component", c->type().name}} : Json(nullptr);
    return nullptr;
  }
  std::unordered_set<const Object*> used;

 private:
  const TreeIndex& ix_;
};

// The shortest decimal that reads back to the same float: readable and exact.
double ShortFloat(double d) {
  float f = static_cast<float>(d);
  // A double that no float equals exactly, such as 0.1, is returned as it is, since shortening
  // would change it.
  if (!std::isfinite(d) || static_cast<double>(f) != d) return d;
  char buf[32];
  // The float nearest 0.1 widens to about 0.100000001490116 as a double. It prints here as "0.1",
  // and reading that back as a double gives a value the JSON writer also prints as 0.1.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  if (r.ec != std::errc{}) return d;
  double out = d;
  std::from_chars(buf, r.ptr, out);
  return out;
}

void ShortenFloats(Json& j) {
  if (j.is_number_float()) {
    j = ShortFloat(j.get<double>());
  } else if (j.is_structured()) {
    for (auto& v : j) ShortenFloats(v);
  }
}

Json Floats(std::initializer_list<float> v) {
  Json a = Json::array();
  for (float f : v) a.push_back(ShortFloat(f));
  return a;
}

bool Reserved(const std::string& k) { return k == "type" || k == "id" || k == "enabled"; }

struct Dumper {
  const TreeIndex& ix;
  DumpExtra extra = {};
  TreeNamer namer{ix};
  std::vector<Json> fields;  // per component, in tree order
  // Next entry of `fields` to use. Each entry is moved out once, so a Dumper can assemble its
  // trees only once.
  size_t next = 0;

  void DumpFields(const GameObject& g) {
    for (auto& c : g.components()) {
      Json f = Json::object();
      for (const FieldInfo* fi : c->type().AllFields()) {
        if (Reserved(fi->name)) continue;  // cannot be written: the file uses these keys itself
        Json v = fi->dump(*c, namer);
        ShortenFloats(v);
        f[fi->name] = std::move(v);
      }
      fields.push_back(std::move(f));
    }
    for (auto& ch : g.children()) DumpFields(*ch);
  }

  // Must visit components in the order DumpFields did, an object's own before its children's,
  // because fields are matched to components by position alone.
  Json Object(const GameObject& g) {
    Json o = Json::object();
    o["name"] = g.name();
    if (namer.used.count(&g)) o["id"] = ix.ids.at(&g);
    if (g.tag() != "Untagged") o["tag"] = g.tag();
    if (g.layer() != 0) o["layer"] = g.layer();
    if (!g.activeSelf()) o["active"] = false;
    const Transform& t = g.transform();
    Vec3 p = t.localPosition(), e = t.localEuler(), s = t.localScale();
    // z is left out when it equals the loader's default: (1, 2, 0) becomes [1, 2], while (0, 0, 5)
    // needs all three numbers.
    if (p.x != 0 || p.y != 0 || p.z != 0) o["position"] = p.z == 0 ? Floats({p.x, p.y}) : Floats({p.x, p.y, p.z});
    // A turn about z alone is written as a single number, which the loader reads back as the z
    // rotation.
    if (e.x != 0 || e.y != 0) o["rotation"] = Floats({e.x, e.y, e.z});
    else if (e.z != 0) o["rotation"] = ShortFloat(e.z);
    if (s.x != 1 || s.y != 1 || s.z != 1) o["scale"] = s.z == 1 ? Floats({s.x, s.y}) : Floats({s.x, s.y, s.z});
    if (extra) extra(g, o);
    if (!g.components().empty()) {
      Json list = Json::array();
      for (auto& c : g.components()) {
        Json cj = std::move(fields[next++]);
        cj["type"] = c->type().name;
        if (namer.used.count(c.get())) cj["id"] = ix.ids.at(c.get());
        if (!c->enabled()) cj["enabled"] = false;
        list.push_back(std::move(cj));
      }
      o["components"] = std::move(list);
    }
    if (g.childCount() > 0) {
      Json list = Json::array();
      for (auto& ch : g.children()) list.push_back(Object(*ch));
      o["children"] = std::move(list);
    }
    return o;
  }
};

}  // namespace

std::string ScenePath(const GameObject& go) {
  std::string path = go.name();
  for (const GameObject* p = go.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

Json DumpTree(const GameObject& root) {
  TreeIndex ix;
  ix.Add(root);
  Dumper d{ix};
  d.DumpFields(root);  // first, so every referenced target is known before ids are written
  return Json{{"format", 1}, {"root", d.Object(root)}};
}

Json DumpScene(const Scene& scene, const DumpExtra& extra) {
  TreeIndex ix;
  auto roots = scene.roots();
  for (auto* r : roots) ix.Add(*r);
  Dumper d{ix, extra};
  for (auto* r : roots) d.DumpFields(*r);
  Json list = Json::array(), persistent = Json::array();
  for (size_t i = 0; i < roots.size(); ++i) {
    list.push_back(d.Object(*roots[i]));
    if (scene.IsPersistent(roots[i])) persistent.push_back(i);
  }
  return Json{{"format", 1}, {"name", scene.name}, {"roots", std::move(list)}, {"persistent", std::move(persistent)}};
}

// The replace handler swaps invalid UTF-8 for a substitute character, where the default handler
// would throw.
std::string DumpText(const Json& dump) { return dump.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace eng
