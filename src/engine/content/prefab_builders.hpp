#pragma once
// Authoring helpers of prefab files: "builder": {"type": "Rope", ...params} on an object
// expands at load time into components and child objects.
//
// When a builder runs: after every object and component of the file exists (so it can
// resolve any id of the file, forwards too) and before any component field is set (so the
// fields of the file may refer to ids the builder registers). Builders run in file order;
// objects a builder adds come after the object's own children. A builder sets the fields
// of what it makes in code or with LoadFields. Everything it makes must live under its
// target and in ctx.scene(), which need not be the current scene: use CreateChild, so a
// failed load removes it. Keep what it sets in registered fields: Scene::Instantiate and
// dumps see nothing else.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"

namespace eng {

namespace detail {
struct LoadState;
}

class BuildContext {
 public:
  BuildContext(detail::LoadState& st, GameObject& target) : st_(st), target_(target) {}

  Scene& scene() const;
  const std::string& fileName() const;
  std::string objectPath() const;  // "Level/Dynamic/Rope", for messages

  // A new child of `parent`; null with `error` set where the file's limits (objects, depth,
  // children of one object, names) would be broken.
  GameObject* CreateChild(GameObject& parent, std::string name, std::string& error);
  // Lets fields of the file refer to what the builder made; "" or an error.
  std::string RegisterId(const std::string& id, Object& target);
  // A reference value (null, "#id", {"ref": "id"}) against the ids known so far; null with
  // `error` empty for a null reference.
  Object* Resolve(const Json& ref, std::string& error);
  template <typename T>
  T* Resolve(const Json& ref, std::string& error) {
    Object* o = Resolve(ref, error);
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_same_v<T, GameObject>) {
      if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    } else {
      if (auto* g = dynamic_cast<GameObject*>(o))
        if (auto* t = g->GetComponent<T>()) return t;
    }
    error = "reference points at the wrong kind of thing";
    return nullptr;
  }
  // Field values for `c`, checked like a component of the file; "" or "Type.field: why".
  std::string LoadFields(Component& c, const Json& fields);
  // "" or an error naming the first key of `params` that is neither "type" nor allowed.
  static std::string CheckKeys(const Json& params, std::initializer_list<std::string_view> allowed);
  // A finite number in [lo, hi] under `key`, left as it is when the key is absent; "" or
  // "key: why". Converting an unchecked value to int or float is undefined for huge ones.
  static std::string ReadNumber(const Json& params, const char* key, double lo, double hi, double& out);

 private:
  detail::LoadState& st_;
  GameObject& target_;
};

// Returns "" on success or what is wrong with `params`.
using PrefabBuilderFn = std::function<std::string(const Json& params, GameObject& target, BuildContext& ctx)>;

namespace PrefabBuilders {
void Register(std::string name, PrefabBuilderFn fn);
const PrefabBuilderFn* Find(const std::string& name);
std::vector<std::string> Names();
}  // namespace PrefabBuilders

}  // namespace eng
