// LayoutRebuilder: runs the layout of a UI subtree. For each axis
// (horizontal first, then vertical, so wrapped text heights see their final
// widths): sizes are computed from the leaves up, then fitters and groups
// apply them from the root down. Canvases rebuild their trees every frame
// when something changed; ForceRebuildLayoutImmediate does it at once.
#pragma once
#include <cstdint>

namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
  // Rebuilds a canvas tree if anything changed since its last rebuild.
  static void RebuildTree(RectTransform* root);
  // Something that affects layout changed without moving a transform (a text).
  static void MarkDirty();
  static uint64_t dirtyCount();
  // A hash of what layout depends on in a tree besides sizes and texts: its
  // active rects in order and their components with their enabled flags.
  static uint64_t TreeSignature(RectTransform* root);
};

}  // namespace engine
