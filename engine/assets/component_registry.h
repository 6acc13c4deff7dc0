// Component registry: type name → factory, for prefab and scene files.
// Each module registers its components once at start (InitEngine installs the modules).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class ComponentRegistry {
public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  static void Register() {
    Add(T::kTypeName, [] { return std::make_unique<T>(); });
  }
  static void Add(const std::string& typeName, Factory f);
  static bool Has(const std::string& typeName);
  // Empty when the type is unknown.
  static std::unique_ptr<Component> Create(const std::string& typeName);
  static std::vector<std::string> Names();
};

}  // namespace engine
