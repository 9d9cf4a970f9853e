/*
 * Maps names to component classes: how to create one, and how to load, dump and copy its fields.
 * Describe enters a class in the Registry and adds one FieldInfo per member, whose three closures
 * forward to the field::Traits of the member's type. On loading, JSON passes through the closure
 * to Traits::Load, which sets the value or returns an error text. References to other objects need
 * outside help at each step: a RefResolver when loading, a RefNamer when dumping, a RefMap when
 * copying.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace eng {

using Json = nlohmann::json;

// Resolves references while loading (ids of the file) and copying (source to copy).
struct RefResolver {
  virtual ~RefResolver() = default;
  // Object or component with that id; componentType empty means the game object itself.
  // Returns nullptr and fills error when unknown.
  virtual Object* ById(const std::string& id, const std::string& componentType, std::string& error) = 0;
};
struct RefNamer {
  virtual ~RefNamer() = default;
  // A JSON value naming the target for a dump ("#id" or a path), or null when outside.
  virtual Json Name(const Object* target) = 0;
};
// During Instantiate: maps an object of the source tree to its copy; others stay.
using RefMap = std::function<Object*(Object*)>;

// One field of a component type. The closures made by Describe cast the component to the described
// class without a check, so they must be given a component of that class or one derived from it.
struct FieldInfo {
  std::string name;
  std::string kind;  // for messages: "int", "float", "bool", "text", "vec2", ...
  std::function<std::string(Component&, const Json&, RefResolver&)> load;  // "" on success
  std::function<Json(const Component&, RefNamer&)> dump;
  std::function<void(const Component& src, Component& dst, const RefMap&)> copy;
};

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  // Must describe a real C++ base class of this type's class: the inherited fields' closures cast
  // the component to that class.
  const ComponentType* base = nullptr;  // fields of the base come first
  // The result points into a `fields` vector, so adding a field to that type may leave it
  // dangling. The same holds for AllFields.
  const FieldInfo* FindField(const std::string& n) const;
  std::vector<const FieldInfo*> AllFields() const;
};

class Registry {
 public:
  // The instance is built on the first call, so types can be registered during static
  // initialisation, whatever the order of the source files.
  static Registry& Get();
  ComponentType& Add(std::string name, std::function<std::unique_ptr<Component>()> create);
  const ComponentType* Find(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  // Entries are held by pointer, so the reference returned by Add stays good when more types are
  // added. The sorted map also makes Names() alphabetical by byte value.
  std::map<std::string, std::unique_ptr<ComponentType>> types_;
};

// ---- field traits: how a C++ member type maps to JSON ----
namespace field {

std::string ExpectNumber(const Json& j, double lo, double hi, double& out);

// Left undefined, so a member type without a specialisation below fails to compile. The second
// parameter gives the enum version a place for its condition. Each specialisation offers kind,
// Load, Dump and Copy; Load returns "" on success and leaves `v` unchanged on failure.
template <typename T, typename = void>
struct Traits;

template <>
struct Traits<int> {
  static constexpr const char* kind = "int";
  static std::string Load(int& v, const Json& j, RefResolver&, double lo, double hi) {
    double d;
    if (auto e = ExpectNumber(j, lo, hi, d); !e.empty()) return e;
    // The round trip through long long drops any fraction: 2.5 becomes 2 and is refused, while 3.0
    // passes. The range check has to come first, and lo and hi must lie within int for the cast
    // below to be valid.
    if (d != static_cast<double>(static_cast<long long>(d))) return "expected an integer";
    v = static_cast<int>(d);
    return {};
  }
  static Json Dump(const int& v, RefNamer&) { return v; }
  static void Copy(const int& s, int& d, const RefMap&) { d = s; }
};
template <>
struct Traits<float> {
  static constexpr const char* kind = "float";
  static std::string Load(float& v, const Json& j, RefResolver&, double lo, double hi) {
    double d;
    if (auto e = ExpectNumber(j, lo, hi, d); !e.empty()) return e;
    // The range was checked in double, before this narrowing.
    v = static_cast<float>(d);
    return {};
  }
  // JSON stores the value as a double, so 0.1f is written as 0.10000000149011612; loading that
  // gives the same float again.
  static Json Dump(const float& v, RefNamer&) { return v; }
  static void Copy(const float& s, float& d, const RefMap&) { d = s; }
};
template <>
struct Traits<double> {
  static constexpr const char* kind = "number";
  static std::string Load(double& v, const Json& j, RefResolver&, double lo, double hi) {
    // Can write straight into `v`, since ExpectNumber sets its output only when every check has
    // passed.
    return ExpectNumber(j, lo, hi, v);
  }
  static Json Dump(const double& v, RefNamer&) { return v; }
  static void Copy(const double& s, double& d, const RefMap&) { d = s; }
};
template <>
struct Traits<bool> {
  static constexpr const char* kind = "bool";
  static std::string Load(bool& v, const Json& j, RefResolver&, double, double) {
    // Numbers are not taken as truth values: 0 and 1 are refused.
    if (!j.is_boolean()) return "expected true or false";
    v = j.get<bool>();
    return {};
  }
  static Json Dump(const bool& v, RefNamer&) { return v; }
  static void Copy(const bool& s, bool& d, const RefMap&) { d = s; }
};
template <>
struct Traits<std::string> {
  static constexpr const char* kind = "text";
  static std::string Load(std::string& v, const Json& j, RefResolver&, double, double hi) {
    if (!j.is_string()) return "expected a text";
    auto s = j.get<std::string>();
    // Counts bytes, not characters; exactly 4096 still passes.
    if (s.size() > 4096) return "text too long";
    v = std::move(s);
    return {};
  }
  static Json Dump(const std::string& v, RefNamer&) { return v; }
  static void Copy(const std::string& s, std::string& d, const RefMap&) { d = s; }
};
std::string LoadFloats(const Json& j, float* out, int n, double lo, double hi);
template <>
struct Traits<Vec2> {
  static constexpr const char* kind = "vec2";
  static std::string Load(Vec2& v, const Json& j, RefResolver&, double lo, double hi) {
    // The limits apply to x and y separately, and both must pass before `v` changes.
    float f[2];
    if (auto e = LoadFloats(j, f, 2, lo, hi); !e.empty()) return e;
    v = {f[0], f[1]};
    return {};
  }
  static Json Dump(const Vec2& v, RefNamer&) { return Json::array({v.x, v.y}); }
  static void Copy(const Vec2& s, Vec2& d, const RefMap&) { d = s; }
};
template <>
struct Traits<Vec3> {
  static constexpr const char* kind = "vec3";
  static std::string Load(Vec3& v, const Json& j, RefResolver&, double lo, double hi);
  static Json Dump(const Vec3& v, RefNamer&) { return Json::array({v.x, v.y, v.z}); }
  static void Copy(const Vec3& s, Vec3& d, const RefMap&) { d = s; }
};
template <>
struct Traits<Color> {
  static constexpr const char* kind = "colour";
  static std::string Load(Color& v, const Json& j, RefResolver&, double, double);
  static Json Dump(const Color& v, RefNamer&);
  static void Copy(const Color& s, Color& d, const RefMap&) { d = s; }
};
template <typename E>
struct Traits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* kind = "enum";
  // Enums travel as their integer value, not by name. Only lo and hi bound the number, so the
  // field's limits should be the enum's lowest and highest values.
  static std::string Load(E& v, const Json& j, RefResolver& r, double lo, double hi) {
    int i = 0;
    if (auto e = Traits<int>::Load(i, j, r, lo, hi); !e.empty()) return e;
    v = static_cast<E>(i);
    return {};
  }
  static Json Dump(const E& v, RefNamer&) { return static_cast<int>(v); }
  static void Copy(const E& s, E& d, const RefMap&) { d = s; }
};
std::string LoadRef(Object*& out, const Json& j, RefResolver& r, const std::string& componentType);
template <typename T>
struct Traits<Handle<T>> {
  static constexpr const char* kind = "reference";
  static std::string Load(Handle<T>& v, const Json& j, RefResolver& r, double, double) {
    Object* o = nullptr;
    // An empty type asks the resolver for the game object itself. Other handles pass "*", and the
    // casts below decide whether the answer fits T.
    std::string type = std::is_same_v<T, GameObject> ? std::string{} : std::string{"*"};
    if (auto e = LoadRef(o, j, r, type); !e.empty()) return e;
    // A JSON null is a valid value that empties the handle, not an error.
    if (!o) { v.reset(); return {}; }
    T* t = dynamic_cast<T*>(o);
    if (!t) {
      // A reference to an object where a component is wanted takes the object's component.
      if constexpr (!std::is_same_v<T, GameObject>) {
        // Takes the first match in the object's component order, so with two components of class T
        // the reference means the earlier one.
        if (auto* go = dynamic_cast<GameObject*>(o)) t = go->GetComponent<T>();
      }
      if (!t) return "reference points at the wrong kind of thing";
    }
    v = Handle<T>(t);
    return {};
  }
  // An empty handle is written as null without asking the namer.
  static Json Dump(const Handle<T>& v, RefNamer& n) { return v ? n.Name(v.get()) : Json(nullptr); }
  static void Copy(const Handle<T>& s, Handle<T>& d, const RefMap& m) {
    T* src = s.get();
    // The cast is unchecked: the map must answer with an object of class T, either the copy or the
    // source itself.
    d = src ? Handle<T>(static_cast<T*>(m(src))) : Handle<T>();
  }
};
template <typename T>
struct Traits<std::vector<T>> {
  static constexpr const char* kind = "list";
  // lo and hi apply to each item, not to the length of the list.
  static std::string Load(std::vector<T>& v, const Json& j, RefResolver& r, double lo, double hi) {
    if (!j.is_array()) return "expected a list";
    if (j.size() > 4096) return "list too long";
    // Items are loaded into a separate list, so one bad item leaves the old list whole. The error
    // names its place, counted from 0, such as "item 2: expected a number".
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i)
      if (auto e = Traits<T>::Load(out[i], j[i], r, lo, hi); !e.empty())
        return "item " + std::to_string(i) + ": " + e;
    v = std::move(out);
    return {};
  }
  static Json Dump(const std::vector<T>& v, RefNamer& n) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(Traits<T>::Dump(x, n));
    return a;
  }
  static void Copy(const std::vector<T>& s, std::vector<T>& d, const RefMap& m) {
    // Makes the target the same length, dropping surplus items, before the items are copied one by
    // one so that handles inside are mapped too.
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) Traits<T>::Copy(s[i], d[i], m);
  }
};

}  // namespace field

// Builder for a component type's field table:
//   Describe<Ball>("BowlingBall").Field("mass", &Ball::mass, 0, 1000).Field(...);
template <typename C>
class Describe {
 public:
  // C needs a default constructor, which the create function calls. The entry belongs to the
  // Registry, so a Describe can be a temporary and the type outlives it.
  explicit Describe(std::string name, const ComponentType* base = nullptr)
      : t_(Registry::Get().Add(std::move(name), [] { return std::unique_ptr<Component>(new C()); })) {
    t_.base = base;
  }
  // The member may belong to a base class of C (fields a subclass exposes from its base).
  template <typename M, typename B>
  Describe& Field(std::string name, M B::*member, double lo = -1e9, double hi = 1e9) {
    // Members of unrelated classes are refused at compile time; C itself counts as its own base
    // here.
    static_assert(std::is_base_of_v<B, C>);
    using Tr = field::Traits<M>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Tr::kind;
    // The member pointer and limits are captured by value, because the closure lives on in the
    // registry after this call ends.
    f.load = [member, lo, hi](Component& c, const Json& j, RefResolver& r) {
      return Tr::Load(static_cast<C&>(c).*member, j, r, lo, hi);
    };
    f.dump = [member](const Component& c, RefNamer& n) { return Tr::Dump(static_cast<const C&>(c).*member, n); };
    f.copy = [member](const Component& s, Component& d, const RefMap& m) {
      Tr::Copy(static_cast<const C&>(s).*member, static_cast<C&>(d).*member, m);
    };
    t_.fields.push_back(std::move(f));
    return *this;
  }
  // A field stored through accessors (for values that must be applied when set).
  template <typename V>
  Describe& Property(std::string name, V (C::*getter)() const, void (C::*setter)(V), double lo = -1e9, double hi = 1e9) {
    using Tr = field::Traits<V>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Tr::kind;
    f.load = [getter, setter, lo, hi](Component& c, const Json& j, RefResolver& r) {
      // Loads into a local that starts as the current value. The setter runs only after a
      // successful load, so bad input never triggers its effects.
      V v = (static_cast<C&>(c).*getter)();
      auto e = Tr::Load(v, j, r, lo, hi);
      if (e.empty()) (static_cast<C&>(c).*setter)(v);
      return e;
    };
    f.dump = [getter](const Component& c, RefNamer& n) { return Tr::Dump((static_cast<const C&>(c).*getter)(), n); };
    // Copies through the target's setter, so whatever the setter applies happens on the copy as
    // well. References in the value are mapped before it is called.
    f.copy = [getter, setter](const Component& s, Component& d, const RefMap& m) {
      V v = (static_cast<const C&>(s).*getter)();
      V out = v;
      Tr::Copy(v, out, m);
      (static_cast<C&>(d).*setter)(out);
    };
    t_.fields.push_back(std::move(f));
    return *this;
  }
  // Ends a chain of Field and Property calls by giving the registry's own entry, which stays valid
  // after this builder is gone.
  ComponentType& type() { return t_; }

 private:
  ComponentType& t_;
};

// Declares the type table hook of a component class; the .cpp defines Type() with Describe.
#define SF_COMPONENT(C)                      \
 public:                                     \
  static const ::eng::ComponentType& Type(); \
  const ::eng::ComponentType& type() const override { return Type(); }

}  // namespace eng
