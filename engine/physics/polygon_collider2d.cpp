#include "engine/physics/polygon_collider2d.h"

#include "engine/assets/field_loader.h"

#include "engine/core/debug.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
const std::vector<Vector2> EMPTY_PATH;
}

PolygonCollider2D::PolygonCollider2D() : paths_{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}} {}

void FieldCodec<PointListField>::Read(const FieldSource& src, PointListField& v, LoadContext& ctx,
                                      const std::string& path) {
  ReadField(src.json, v.points, ctx, path);
  v.present = true;
}

uint64_t PolygonCollider2D::NextPathsVersion() {
  static uint64_t next = 0;
  return ++next;
}

const std::vector<Vector2>& PolygonCollider2D::points() const { return GetPath(0); }

void PolygonCollider2D::SetPoints(std::vector<Vector2> pts) { SetPath(0, std::move(pts)); }

const std::vector<Vector2>& PolygonCollider2D::GetPath(int index) const {
  if (index < 0 || index >= int(paths_.size())) return EMPTY_PATH;
  return paths_[index];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vector2> pts) {
  if (index < 0) return;
  if (index >= int(paths_.size())) paths_.resize(index + 1);
  paths_[index] = std::move(pts);
  convex_.valid = false;
  pathsVersion_ = NextPathsVersion();
  ShapeChanged();
}

void PolygonCollider2D::SetPathCount(int count) {
  if (count < 0) count = 0;
  paths_.resize(count);
  convex_.valid = false;
  pathsVersion_ = NextPathsVersion();
  ShapeChanged();
}

int PolygonCollider2D::GetTotalPointCount() const {
  int n = 0;
  for (auto& p : paths_) n += int(p.size());
  return n;
}

int PolygonCollider2D::convexPartCount() const {
  Decompose();
  int n = 0;
  for (auto& p : convex_.parts) n += int(p.parts.size());
  return n;
}

void PolygonCollider2D::AfterLoad() {
  if (firstPathField_.present) {
    if (paths_.empty()) paths_.resize(1);
    paths_[0] = std::move(firstPathField_.points);
    firstPathField_ = {};
  }
  convex_.valid = false;
}

void PolygonCollider2D::Decompose() const {
  if (convex_.valid) return;
  convex_.parts.clear();
  for (auto& path : paths_) convex_.parts.push_back(DecomposeOutline(path, b2_maxPolygonVertices));
  convex_.valid = true;
}

bool PolygonCollider2D::BuildGeometry(physics_detail::LocalGeometry& out) const {
  Vector2 o = offset();
  if (!std::isfinite(o.x) || !std::isfinite(o.y)) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has an offset that is not finite; the collider is skipped");
    return false;
  }
  Decompose();
  for (size_t i = 0; i < convex_.parts.size(); ++i) {
    const ConvexParts& cp = convex_.parts[i];
    if (cp.status != OutlineStatus::Ok)
      Debug::LogWarning("PHYSICS: " + Describe() + ": outline " + std::to_string(i) + " " +
                        OutlineStatusText(cp.status) +
                        (cp.status == OutlineStatus::UsedHull ? "" : "; the outline is skipped"));
    for (auto& part : cp.parts) {
      std::vector<Vector2> shifted = part;
      for (auto& p : shifted) p += o;
      out.polygons.push_back(std::move(shifted));
    }
  }
  if (out.polygons.empty()) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has no usable outline; the collider is skipped");
    return false;
  }
  return true;
}

}  // namespace engine
