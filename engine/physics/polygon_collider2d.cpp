#include "engine/physics/polygon_collider2d.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/field_loader.h"

#include "engine/core/debug.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
// GetPath returns a reference, so an index out of range needs a vector that outlives the call.
const std::vector<Vector2> EMPTY_PATH;
}

PolygonCollider2D::PolygonCollider2D() : paths_{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}} {}

void FieldCodec<PointListField>::Read(const FieldSource& src, PointListField& v, LoadContext& ctx,
                                      const std::string& path) {
  // An empty list still sets `present` below, so AfterLoad replaces the first path with it.
  ReadField(src.json, v.points, ctx, path);
  v.present = true;
}

uint64_t PolygonCollider2D::NextPathsVersion() {
  static uint64_t next = 0;
  return ++next;
}

const std::vector<Vector2>& PolygonCollider2D::points() const { return GetPath(0); }

void PolygonCollider2D::SetPoints(std::vector<Vector2> pts) { SetPath(0, std::move(pts)); }

// Don't hold the reference across SetPath or SetPathCount: resizing paths_ can move or destroy the
// vector.
const std::vector<Vector2>& PolygonCollider2D::GetPath(int index) const {
  if (index < 0 || index >= int(paths_.size())) return EMPTY_PATH;
  return paths_[index];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vector2> pts) {
  if (index < 0) return;
  // With one path stored, index 2 resizes to three and leaves path 1 empty.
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
    // Clears `present` as well, or a later load without "points" would overwrite its first path.
    firstPathField_ = {};
  }
  convex_.valid = false;
}

void PolygonCollider2D::Decompose() const {
  if (convex_.valid) return;
  convex_.parts.clear();
  // Each path gets an entry, even one that yields no parts, because BuildGeometry pairs
  // convex_.parts[i] with paths_[i].
  for (auto& path : paths_) convex_.parts.push_back(DecomposeOutline(path, b2_maxPolygonVertices));
  convex_.valid = true;
}

void PolygonCollider2D::SetStandIn(PolygonStandIn s, float circleScale) {
  if (!std::isfinite(circleScale) || circleScale <= 0) {
    Debug::LogWarning("PHYSICS: " + Describe() + ": a stand-in circle scale must be above 0; kept " +
                      std::to_string(circleScale_));
    circleScale = circleScale_;
  }
  if (s == standIn_ && circleScale == circleScale_) return;
  standIn_ = s;
  circleScale_ = circleScale;
  ShapeChanged();
}

namespace {

// The hull with the points that add the least area dropped one by one, down
// to `maxPoints` (a round outline keeps its evenly spread points).
std::vector<Vector2> CutHull(std::vector<Vector2> hull, size_t maxPoints) {
  while (hull.size() > maxPoints) {
    size_t best = 0;
    float bestArea = INFINITY;
    for (size_t i = 0; i < hull.size(); ++i) {
      const Vector2& a = hull[(i + hull.size() - 1) % hull.size()];
      const Vector2& b = hull[i];
      const Vector2& c = hull[(i + 1) % hull.size()];
      // Twice the area of the triangle that dropping b would cut off; only the order matters, so
      // it isn't halved. In (0,0), (1,0), (2,0), (2,2), (0,2), the point (1,0) scores 0 and goes
      // first.
      float area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
      if (area < bestArea) {
        bestArea = area;
        best = i;
      }
    }
    hull.erase(hull.begin() + long(best));
  }
  return hull;
}

// Centroid and the radius of the circle of the same area; false for an
// outline without area.
bool EqualCircle(const std::vector<Vector2>& pts, Vector2& centre, float& radius) {
  double a2 = 0, cx = 0, cy = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vector2& p = pts[i];
    const Vector2& q = pts[(i + 1) % pts.size()];
    double cross = double(p.x) * q.y - double(q.x) * p.y;
    a2 += cross;
    cx += (double(p.x) + q.x) * cross;
    cy += (double(p.y) + q.y) * cross;
  }
  if (!std::isfinite(a2) || std::fabs(a2) < 1e-12) return false;
  // a2 is twice the signed area, so its sign cancels here and either winding works. The square
  // (0,0), (1,0), (1,1), (0,1) gives a2 = 2 and cx = 3, so x = 3 / 6 = 0.5, and the radius is
  // sqrt(1 / pi), about 0.564.
  centre = Vector2(float(cx / (3 * a2)), float(cy / (3 * a2)));
  radius = float(std::sqrt(std::fabs(a2) * 0.5 / 3.14159265358979323846));
  return std::isfinite(centre.x) && std::isfinite(centre.y);
}

}  // namespace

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
    if (cp.parts.empty()) continue;
    if (standIn_ == PolygonStandIn::Circle) {
      physics_detail::LocalGeometry::Circle circle;
      // Measured on the stored path, not its parts. An outline without area falls through to the
      // convex parts below.
      if (EqualCircle(paths_[i], circle.center, circle.radius)) {
        circle.center += o;
        circle.radius *= circleScale_;
        out.circles.push_back(circle);
        continue;
      }
    } else if (standIn_ == PolygonStandIn::ConvexPart && cp.parts.size() > 1) {
      // A single part is already convex, so only a split outline needs the hull of all its parts.
      std::vector<Vector2> all;
      for (auto& part : cp.parts) all.insert(all.end(), part.begin(), part.end());
      std::vector<Vector2> hull = CutHull(ConvexHull(std::move(all)), size_t(b2_maxPolygonVertices));
      if (hull.size() >= 3) {
        for (auto& p : hull) p += o;
        out.polygons.push_back(std::move(hull));
        continue;
      }
    }
    for (auto& part : cp.parts) {
      std::vector<Vector2> shifted = part;
      for (auto& p : shifted) p += o;
      out.polygons.push_back(std::move(shifted));
    }
  }
  // One usable outline is enough; the others have only logged their warnings.
  if (out.polygons.empty() && out.circles.empty()) {
    Debug::LogWarning("PHYSICS: " + Describe() + " has no usable outline; the collider is skipped");
    return false;
  }
  return true;
}

}  // namespace engine
