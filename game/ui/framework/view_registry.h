// ViewRegistry: every live screen by its component type. Each view joins when
// its object wakes and leaves when it is destroyed (BaseView does both), so
// finding a screen is a look-up by type, not a walk over the scene. It sits
// below the view manager: a view registers itself without knowing who owns it.
#pragma once
#include <cstddef>
#include <vector>

class BaseView;

class ViewRegistry {
public:
  static void Add(BaseView* view);
  static void Remove(BaseView* view);
  // The registered views of one component type, in waking order (empty when none).
  static const std::vector<BaseView*>& Views(const void* typeTag);
  // How many views are registered, all types together.
  static size_t Count();
};
