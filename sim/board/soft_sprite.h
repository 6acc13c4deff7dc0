// SoftSprite: draws a piece's sprite as a mesh that bends with the piece's
// soft-body joints. The mesh is a grid over the sprite, scaled by
// `meshScale`; each frame every vertex moves by a blend of how far the
// nearby joints have strayed from where they started.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"

namespace engine {
class MeshRenderer;
}

namespace Quorbex {

class SoftSprite final : public engine::Component {
  DROVIK_COMPONENT(SoftSprite)

  SoftSprite() = default;

  std::shared_ptr<engine::Sprite> sprite;  // the piece's picture
  float meshScale = 1.f;                   // piece-local units per sprite unit
  int gridSize = 12;                       // quads along each side of the mesh
  float bend = 1.f;                        // how strongly the rim follows the joints

  const std::shared_ptr<engine::Sprite>& GetSprite() const { return sprite; }

  template <class V>
  void Fields(V& v) {
    v("sprite", sprite);
    v("meshScale", meshScale);
    v("gridSize", gridSize);
    v("bend", bend);
  }

  // Rebuilds the mesh from the joints' present places (done every frame).
  void UpdateMesh();

protected:
  void Awake() override;
  void LateUpdate() override;

private:
  void BuildMesh();
  void ComputeWeights();
  engine::MeshRenderer* mesh_ = nullptr;
  std::vector<engine::Vector3> baseVertices_;
  bool weightsReady_ = false;
  bool meshValid_ = false;                 // vertices match offsets_
  std::vector<engine::Vector3> offsets_;   // each joint's clamped offset at the last rebuild
};

}  // namespace Quorbex
