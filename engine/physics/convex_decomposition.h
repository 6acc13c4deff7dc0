// Splits a polygon outline into convex parts small enough for the physics
// engine (at most 8 points each). PolygonCollider2D uses it behind the scenes;
// the collider keeps its own point list untouched.
#pragma once
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class OutlineStatus {
  Ok,
  TooFewPoints,  // fewer than 3 distinct points
  NotFinite,     // a coordinate is NaN or infinite
  Degenerate,    // no area (all points on one line, or coincident)
  UsedHull,      // the outline crosses itself: its convex hull was used instead
};

// Human-readable reason, for log lines.
const char* OutlineStatusText(OutlineStatus status);

struct ConvexParts {
  OutlineStatus status = OutlineStatus::Ok;
  // Counter-clockwise convex polygons of 3..maxVertices points; empty unless
  // status is Ok or UsedHull.
  std::vector<std::vector<Vector2>> parts;
};

// Splits a closed outline (either winding; the last point joins the first;
// repeated and collinear points are allowed) into convex parts: ear-clipping
// triangulation, then neighbouring pieces merged while they stay convex and
// within `maxVertices` points.
ConvexParts DecomposeOutline(const std::vector<Vector2>& outline, int maxVertices = 8);

// Twice the signed area of a closed outline (positive when counter-clockwise).
double SignedDoubleArea(const std::vector<Vector2>& outline);

// Convex hull, counter-clockwise, without collinear points.
std::vector<Vector2> ConvexHull(std::vector<Vector2> points);

}  // namespace engine
