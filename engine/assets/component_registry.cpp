/*
 * Keeps one process-wide map from type name to factory, built on first use; Add replaces an
 * earlier factory of the same name, Create gives null for an unknown one, and Names come out
 * sorted.
 */
#include "engine/assets/component_registry.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, ComponentRegistry::Factory>& Table() {
  static std::map<std::string, ComponentRegistry::Factory> t;
  return t;
}
}  // namespace

void ComponentRegistry::Add(const std::string& n, Factory f) { Table()[n] = std::move(f); }
bool ComponentRegistry::Has(const std::string& n) { return Table().count(n) != 0; }
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& n) {
  auto it = Table().find(n);
  if (it == Table().end()) return nullptr;
  return it->second();
}
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [n, f] : Table()) out.push_back(n);
  return out;
}

}  // namespace engine
