/*
 * Finds component types by name and turns JSON values into checked numbers, vectors, colours and
 * object references. The loaders answer with an error text that is empty on success, and hand the
 * first failure up. ExpectNumber is the base of the number checks, LoadFloats applies it item by
 * item, and the vector and colour loaders collect into local arrays first, so a failed load leaves
 * the target value as it was.
 */
#include "engine/core/registry.hpp"

#include <cmath>

namespace eng {

// Searches the type itself before its base, so a field named again in a subclass hides the base's
// one.
const FieldInfo* ComponentType::FindField(const std::string& n) const {
  for (const ComponentType* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

std::vector<const FieldInfo*> ComponentType::AllFields() const {
  std::vector<const FieldInfo*> out;
  // Recursion yields fields from the root type down to this one. Unlike FindField, it lists a name
  // used at two levels twice.
  if (base) out = base->AllFields();
  for (auto& f : fields) out.push_back(&f);
  return out;
}

Registry& Registry::Get() {
  static Registry r;
  return r;
}

ComponentType& Registry::Add(std::string name, std::function<std::unique_ptr<Component>()> create) {
  // Copies the name as key, so it can still be moved into the entry below. A name already present
  // keeps its first create function.
  auto& slot = types_[name];
  if (!slot) {
    slot = std::make_unique<ComponentType>();
    slot->name = std::move(name);
    slot->create = std::move(create);
  }
  return *slot;
}

const ComponentType* Registry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Registry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : types_) out.push_back(k);
  return out;
}

namespace field {

std::string ExpectNumber(const Json& j, double lo, double hi, double& out) {
  if (!j.is_number()) return "expected a number";
  double d = j.get<double>();
  // NaN compares false with both bounds, so the range test below would let it through.
  if (!std::isfinite(d)) return "number is not finite";
  if (d < lo || d > hi) return "out of range [" + Json(lo).dump() + ", " + Json(hi).dump() + "]";
  out = d;
  return {};
}

// Accepts one item more than n and leaves it unread: for n = 2, lists of 2 or 3 pass. After a
// failure `out` may be partly filled.
std::string LoadFloats(const Json& j, float* out, int n, double lo, double hi) {
  if (!j.is_array() || static_cast<int>(j.size()) < n || j.size() > static_cast<size_t>(n) + 1)
    return "expected a list of " + std::to_string(n) + " numbers";
  for (int i = 0; i < n; ++i) {
    double d;
    if (auto e = ExpectNumber(j[static_cast<size_t>(i)], lo, hi, d); !e.empty()) return e;
    out[i] = static_cast<float>(d);
  }
  return {};
}

std::string Traits<Vec3>::Load(Vec3& v, const Json& j, RefResolver&, double lo, double hi) {
  // Two numbers set z to 0; the old z is not kept.
  if (j.is_array() && j.size() == 2) {
    float f[2];
    if (auto e = LoadFloats(j, f, 2, lo, hi); !e.empty()) return e;
    v = {f[0], f[1], 0};
    return {};
  }
  float f[3];
  if (auto e = LoadFloats(j, f, 3, lo, hi); !e.empty()) return e;
  v = {f[0], f[1], f[2]};
  return {};
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
std::string Traits<Color>::Load(Color& v, const Json& j, RefResolver&, double, double) {
  if (j.is_string()) {
    auto s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return "expected #RRGGBB or #RRGGBBAA";
    float c[4] = {1, 1, 1, 1};
    // "#FF8000" gives i = 0, 2, 4: bytes 255, 128, 0, so 1, about 0.502, and 0. Alpha keeps its
    // preset 1.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      int hi = HexDigit(s[i + 1]), lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) return "bad hex colour";
      c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    v = {c[0], c[1], c[2], c[3]};
    return {};
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    if (auto e = LoadFloats(j, c, static_cast<int>(j.size()) == 4 ? 4 : 3, 0, 1); !e.empty()) return e;
    if (j.size() == 4) {
      double d;
      if (auto e = ExpectNumber(j[3], 0, 1, d); !e.empty()) return e;
      c[3] = static_cast<float>(d);
    }
    v = {c[0], c[1], c[2], c[3]};
    return {};
  }
  return "expected a colour";
}

Json Traits<Color>::Dump(const Color& v, RefNamer&) {
  // Clamping holds each channel to two hex digits: 0.5 becomes 127.5, rounds to 128 and prints as
  // 80.
  auto b = [](float f) { return static_cast<int>(std::lround(Clamp01(f) * 255)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(v.r), b(v.g), b(v.b), b(v.a));
  return buf;
}

// A reference is null, "#id", or {"ref": "id"}.
std::string LoadRef(Object*& out, const Json& j, RefResolver& r, const std::string& componentType) {
  // Cleared first, so a null reference and a failure both leave null; only the returned text tells
  // them apart.
  out = nullptr;
  if (j.is_null()) return {};
  std::string id;
  if (j.is_string()) {
    auto s = j.get<std::string>();
    if (s.empty() || s[0] != '#') return "expected a reference \"#id\"";
    id = s.substr(1);
  } else if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
    id = j["ref"].get<std::string>();
  } else {
    return "expected a reference \"#id\"";
  }
  std::string err;
  out = r.ById(id, componentType, err);
  // The resolver's own message wins over the general one.
  if (!out) return err.empty() ? "unknown reference #" + id : err;
  return {};
}

}  // namespace field
}  // namespace eng
