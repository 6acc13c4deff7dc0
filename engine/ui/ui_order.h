// Hierarchy order of UI objects: a key that sorts objects the way they are
// drawn (depth first, earlier siblings first, parents before children).
#pragma once
#include <vector>

namespace engine {

class Transform;

// Sibling indices from the root down; compare keys lexicographically.
std::vector<int> HierarchyKey(const Transform* t);

}  // namespace engine
