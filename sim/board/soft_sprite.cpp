#include "sim/board/soft_sprite.h"

#include "engine/render/graphics.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "sim/board/soft_object.h"

namespace Quorbex {


void SoftSprite::Awake() {
  mesh_ = GetComponent<engine::MeshRenderer>();
  if (!mesh_) mesh_ = gameObject()->AddComponent<engine::MeshRenderer>();
  BuildMesh();
}

void SoftSprite::BuildMesh() {
  if (!mesh_) return;
  if (sprite) mesh_->sprite = sprite;
  if (!mesh_->sprite) return;
  mesh_->BuildGrid(std::clamp(gridSize, 1, 64), std::clamp(gridSize, 1, 64));
  for (auto& v : mesh_->vertices) v = v * meshScale;
  baseVertices_ = mesh_->vertices;
  weightsReady_ = false;
  meshValid_ = false;
}

void SoftSprite::ComputeWeights() {
  auto* soft = GetComponent<SoftObject>();
  if (!soft || soft->joints().empty() || baseVertices_.empty()) return;
  auto& joints = soft->joints();
  // Joint spacing sets how far one joint's pull reaches along the rim.
  float ring = 0;
  for (auto& j : joints) ring = std::max(ring, engine::Vector2(j.StartLocalPosition).magnitude());
  if (ring <= 0) return;
  float spacing = 2 * engine::Mathf::PI * ring / float(joints.size());
  float sigma2 = 2 * (0.8f * spacing) * (0.8f * spacing);
  for (auto& j : joints) j.Weights.assign(baseVertices_.size(), 0.f);
  for (size_t v = 0; v < baseVertices_.size(); ++v) {
    engine::Vector2 p(baseVertices_[v].x, baseVertices_[v].y);
    float total = 0;
    for (auto& j : joints) {
      float d2 = (p - engine::Vector2(j.StartLocalPosition)).sqrMagnitude();
      float w = std::exp(-d2 / sigma2);
      j.Weights[v] = w;
      total += w;
    }
    // The middle rides with the piece; the rim follows the joints fully.
    float radial = std::clamp(p.magnitude() / ring, 0.f, 1.f);
    float scale = total > 1e-12f ? bend * radial * radial / total : 0.f;
    for (auto& j : joints) j.Weights[v] *= scale;
  }
  weightsReady_ = true;
}

void SoftSprite::UpdateMesh() {
  if (!mesh_ || baseVertices_.empty()) return;
  if (!weightsReady_) ComputeWeights();
  if (!weightsReady_) return;
  auto& joints = GetComponent<SoftObject>()->joints();
  std::vector<engine::Vector3>& out = mesh_->vertices;
  offsets_.resize(joints.size());
  bool changed = !meshValid_ || out.size() != baseVertices_.size();
  for (size_t i = 0; i < joints.size(); ++i) {
    auto& j = joints[i];
    engine::Vector3 off;
    if (j.Transform && j.Weights.size() == baseVertices_.size()) {
      off = j.Transform->localPosition() - j.StartLocalPosition;
      off.z = 0;
      // A joint knocked far off (a hard hit) must not tear the picture apart.
      float m = off.magnitude();
      float limit = 0.35f * engine::Vector2(j.StartLocalPosition).magnitude();
      if (m > limit && m > 0) off = off * (limit / m);
    }
    if (!(off == offsets_[i])) changed = true;
    offsets_[i] = off;
  }
  // A resting piece keeps its joints where they were: the mesh stands.
  if (!changed) return;
  out = baseVertices_;
  for (size_t i = 0; i < joints.size(); ++i) {
    const engine::Vector3 off = offsets_[i];
    if (off.x == 0 && off.y == 0) continue;
    const std::vector<float>& w = joints[i].Weights;
    for (size_t v = 0; v < out.size(); ++v) out[v] += off * w[v];
  }
  meshValid_ = true;
}

void SoftSprite::LateUpdate() {
  // The mesh only matters to a renderer that draws: headless runs (the bot,
  // benchmarks) skip the deformation and the first drawn frame catches up.
  if (!engine::Graphics::isDrawing()) return;
  UpdateMesh();
}

}  // namespace Quorbex
