// IManager: the interface of the game manager and of every board manager,
// and ManagerRef, one untyped collaborator handed to Init by position.
#pragma once
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace Quorbex {

class IManager;

// A board manager or a scene component. A receiver takes element i of the
// list and asks for the type it expects; any other type reads as absent.
class ManagerRef {
public:
  ManagerRef() = default;
  ManagerRef(IManager* manager) : manager_(manager) {}
  ManagerRef(engine::Component* component) : component_(component) {}

  template <class T>
  T* As() const {
    if constexpr (std::is_base_of_v<engine::Component, T>) {
      return dynamic_cast<T*>(component_.get());
    } else {
      return dynamic_cast<T*>(manager_);
    }
  }

private:
  IManager* manager_ = nullptr;
  engine::Ref<engine::Component> component_;
};

using ManagerList = std::vector<ManagerRef>;

// Element `index` of `list` as a T, or null when it is missing or of another type.
template <class T>
T* TakeManager(const ManagerList& list, size_t index) {
  return index < list.size() ? list[index].template As<T>() : nullptr;
}

class IManager {
public:
  virtual ~IManager() = default;
  // worldTrans is the scene object "World", uiTrans the scene object "UI".
  virtual void Init(engine::Transform* worldTrans, engine::Transform* uiTrans, const ManagerList& manager) = 0;
  virtual void Update() = 0;
  // Drops references and owned objects at teardown.
  virtual void Destroy() = 0;
};

}  // namespace Quorbex
