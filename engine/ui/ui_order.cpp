/*
 * Builds the key by walking from the object up to its root, then reversing the indices collected.
 */
#include "engine/ui/ui_order.h"

#include <algorithm>

#include "engine/core/transform.h"

namespace engine {

std::vector<int> HierarchyKey(const Transform* t) {
  std::vector<int> key;
  for (; t; t = t->parent()) key.push_back(t->GetSiblingIndex());
  std::reverse(key.begin(), key.end());
  return key;
}

}  // namespace engine
