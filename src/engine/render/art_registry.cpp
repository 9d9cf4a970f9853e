/*
 * Keeps one process-wide table of drawing functions by name, with side sets for names marked
 * opaque and names already warned about. Registering a name clears both marks and stores the
 * function, so an opaque mark has to be set after registration. Lookups hand out pointers into the
 * table.
 */
#include "engine/render/art_registry.hpp"

#include <map>
#include <set>

#include "engine/core/log.hpp"

namespace eng {

namespace {
struct Store {
  std::map<std::string, ArtFn, std::less<>> fns;
  std::set<std::string, std::less<>> warned;
  std::set<std::string, std::less<>> opaque;
  uint64_t generation = 1;
};
Store& S() {
  static Store s;
  return s;
}
}  // namespace

void ArtRegistry::Register(std::string name, ArtFn fn) {
  auto& s = S();
  s.warned.erase(name);
  s.opaque.erase(name);
  s.fns.insert_or_assign(std::move(name), std::move(fn));
  ++s.generation;
}

bool ArtRegistry::Has(std::string_view name) { return Find(name) != nullptr; }

const ArtFn* ArtRegistry::Find(std::string_view name) {
  auto& s = S();
  auto it = s.fns.find(name);
  // An entry holding an empty function counts as absent, so Has is false for it too.
  return it == s.fns.end() || !it->second ? nullptr : &it->second;
}

void ArtRegistry::Remove(std::string_view name) {
  auto& s = S();
  auto it = s.fns.find(name);
  if (it == s.fns.end()) return;
  // This goes first because it->first dies with the entry.
  s.opaque.erase(it->first);
  s.fns.erase(it);
  ++s.generation;
}

void ArtRegistry::MarkOpaque(std::string_view name) {
  auto& s = S();
  if (s.fns.contains(name)) s.opaque.emplace(name);
}

bool ArtRegistry::Opaque(std::string_view name) { return S().opaque.contains(name); }

uint64_t ArtRegistry::generation() { return S().generation; }

bool ArtRegistry::WarnUnknownOnce(std::string_view name, std::string_view who) {
  auto& s = S();
  if (s.warned.contains(name)) return false;
  s.warned.emplace(name);
  log::Warn("{}: no art named '{}' (drawing a placeholder)", who, name);
  return true;
}

}  // namespace eng
