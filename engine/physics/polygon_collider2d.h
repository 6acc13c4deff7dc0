// PolygonCollider2D: one or more closed outlines (paths) in object units.
// Outlines may be concave or have any number of points; they are split into
// convex parts internally, and the collider keeps its own point lists as given.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/collider2d.h"
#include "engine/physics/convex_decomposition.h"

namespace engine {

// A point list read from a prefab file, remembering whether the file had it
// (so that an empty list in a file is reported rather than ignored).
struct PointListField {
  std::vector<Vector2> points;
  bool present = false;
};

template <>
struct FieldCodec<PointListField> {
  static void Read(const FieldSource& src, PointListField& v, LoadContext& ctx, const std::string& path);
};

// What stands for the outlines in the physics world. The outlines
// themselves (points, paths) never change with it.
enum class PolygonStandIn {
  Outline,     // the outlines as drawn, split into convex parts
  ConvexPart,  // one convex part per outline: its hull, cut down to at most 8 points
  Circle,      // one circle per outline, at its centroid, of the same area
};

class PolygonCollider2D final : public Collider2D {
  DROVIK_COMPONENT(PolygonCollider2D)

  PolygonCollider2D();

  // The first path, exactly as set (default: a unit square around the origin).
  const std::vector<Vector2>& points() const;
  void SetPoints(std::vector<Vector2> pts);

  int pathCount() const { return int(paths_.size()); }
  // Empty for an index out of range.
  const std::vector<Vector2>& GetPath(int index) const;
  // Sets path `index`, adding empty paths before it when needed.
  void SetPath(int index, std::vector<Vector2> pts);
  // Keeps the first `count` paths (adding empty ones when growing).
  void SetPathCount(int count);
  int GetTotalPointCount() const;

  // Number of convex parts the paths were split into (for diagnostics).
  int convexPartCount() const;

  // A cheaper shape for the physics world: a round outline collides and
  // rests much like its circle at a fraction of the contact work (a
  // polygon pair costs a search over both outlines' sides, a circle pair
  // one distance). The mass stays (same area).
  // `circleScale` grows or shrinks the stand-in circle (1: the same area).
  PolygonStandIn standIn() const { return standIn_; }
  float standInCircleScale() const { return circleScale_; }
  void SetStandIn(PolygonStandIn s, float circleScale = 1.f);

  // Changes whenever the paths may have changed (setters, loading, copying);
  // unique in the process, so a cache keyed on it never mistakes one
  // collider's outline for another's.
  uint64_t pathsVersion() const { return pathsVersion_; }

  // JSON: "points": [[x, y], ...] sets the first path; "paths": [[[x, y], ...], ...] sets all.
  template <class V>
  void Fields(V& v) {
    ColliderFields(v);
    v("paths", paths_);
    v("points", firstPathField_);
    v("convexParts", convex_);  // copied with the outlines; never read from files
    if (v.Loading()) AfterLoad();
    pathsVersion_ = NextPathsVersion();
  }

protected:
  bool BuildGeometry(physics_detail::LocalGeometry& out) const override;

private:
  static uint64_t NextPathsVersion();
  void AfterLoad();
  void Decompose() const;

  std::vector<std::vector<Vector2>> paths_;
  PointListField firstPathField_;  // only carries "points" from a prefab file
  // The outlines split into convex parts, per path, in object units.
  struct ConvexCache {
    std::vector<ConvexParts> parts;
    bool valid = false;
  };
  mutable ConvexCache convex_;
  PolygonStandIn standIn_ = PolygonStandIn::Outline;
  float circleScale_ = 1.f;
  uint64_t pathsVersion_ = NextPathsVersion();
};

}  // namespace engine
