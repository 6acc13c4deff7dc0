/*
 * Turns an outline into counter-clockwise convex parts with a vertex limit. DecomposeOutline
 * rejects unusable input, cleans the points, and then either triangulates the outline and merges
 * the triangles, or does the same with its convex hull when the outline crosses itself or cannot
 * be triangulated. Triangles and merged pieces are lists of indices into one point array, which
 * must stay unchanged until Tidy turns them back into points. One Tolerance, taken from the raw
 * outline, serves all steps so that they agree on what is collinear or coincident.
 */
#include "engine/physics/convex_decomposition.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// Twice the signed area of triangle o, a, b: positive for a left turn, negative for a right turn,
// near zero when collinear. For (0,0), (1,0), (0,1) it is 1.
double Cross(Vector2 o, Vector2 a, Vector2 b) {
  return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

double Dist2(Vector2 a, Vector2 b) {
  double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

// Tolerances scale with the outline's size so that tiny and huge pieces
// are treated alike.
struct Tolerance {
  double point2;  // squared distance under which two points are one
  double cross;   // |cross| under which three points are collinear
};

// Needs at least one point. An extent of 10 gives point2 = 1e-10, a distance of 1e-5, and cross =
// 1e-7. The 1e-14 floors keep both limits above zero when the points coincide.
Tolerance TolFor(const std::vector<Vector2>& pts) {
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (Vector2 p : pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  double extent = std::max(double(maxX) - minX, double(maxY) - minY);
  double e2 = extent * extent;
  return {std::max(e2 * 1e-12, 1e-14), std::max(e2 * 1e-9, 1e-14)};
}

// Drops repeated points (including a closing copy of the first point) and
// points on the straight line between their neighbours (including spikes).
std::vector<Vector2> Clean(const std::vector<Vector2>& in, const Tolerance& tol) {
  std::vector<Vector2> out;
  for (Vector2 p : in)
    if (out.empty() || Dist2(out.back(), p) > tol.point2) out.push_back(p);
  while (out.size() > 1 && Dist2(out.front(), out.back()) <= tol.point2) out.pop_back();
  bool changed = true;
  // Each removal gives the neighbours a new corner, so the scan starts over until a full pass
  // removes nothing. Points that all lie on one line shrink to two, which callers recognize as
  // having no area.
  while (changed && out.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
      size_t n = out.size();
      Vector2 a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
      if (std::fabs(Cross(a, b, c)) <= tol.cross || Dist2(a, c) <= tol.point2) {
        out.erase(out.begin() + long(i));
        changed = true;
        break;
      }
    }
  }
  return out;
}

bool SegmentsCross(Vector2 a, Vector2 b, Vector2 c, Vector2 d, double tol) {
  double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  // A proper crossing needs the ends of each segment to lie clearly on opposite sides of the other
  // one.
  if (((d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol)) && ((d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol)))
    return true;
  // Touching counts as crossing: an outline that touches itself is not simple.
  auto onSeg = [&](Vector2 p, Vector2 q, Vector2 r, double cr) {
    // The point must be on the line and also within the segment's box, since a collinear point may
    // lie beyond either end.
    return std::fabs(cr) <= tol && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
           std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
  };
  return onSeg(c, d, a, d1) || onSeg(c, d, b, d2) || onSeg(a, b, c, d3) || onSeg(a, b, d, d4);
}

// Compares each pair of edges that are not neighbours, so the cost grows with the square of the
// point count.
bool IsSimple(const std::vector<Vector2>& p, const Tolerance& tol) {
  size_t n = p.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a point
      if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n], tol.cross)) return false;
    }
  return true;
}

// Expects a, b, c counter-clockwise. Points on the border, within tolerance, count as inside, so a
// vertex touching a candidate ear blocks it.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c, double tol) {
  return Cross(a, b, p) >= -tol && Cross(b, c, p) >= -tol && Cross(c, a, p) >= -tol;
}

// Ear clipping of a simple counter-clockwise polygon. False when no ear is
// found (numerically awkward input).
bool Triangulate(const std::vector<Vector2>& p, const Tolerance& tol, std::vector<std::vector<int>>& tris) {
  // The ring of vertices not yet clipped. Each ear removes one, so n points give at most n - 2
  // triangles, all counter-clockwise like the input.
  std::vector<int> idx(p.size());
  for (size_t i = 0; i < p.size(); ++i) idx[i] = int(i);
  while (idx.size() > 3) {
    size_t m = idx.size();
    bool clipped = false;
    for (size_t k = 0; k < m && !clipped; ++k) {
      int ip = idx[(k + m - 1) % m], ic = idx[k], in = idx[(k + 1) % m];
      // Only a clear left turn can be an ear; reflex and flat corners are passed over.
      if (Cross(p[ip], p[ic], p[in]) <= tol.cross) continue;
      bool blocked = false;
      for (int q : idx) {
        if (q == ip || q == ic || q == in) continue;
        if (InTriangle(p[q], p[ip], p[ic], p[in], tol.cross)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      tris.push_back({ip, ic, in});
      idx.erase(idx.begin() + long(k));
      clipped = true;
    }
    if (clipped) continue;
    // Clipping can leave a point on the line between its neighbours: drop it.
    for (size_t k = 0; k < m && !clipped; ++k) {
      int ip = idx[(k + m - 1) % m], ic = idx[k], in = idx[(k + 1) % m];
      if (std::fabs(Cross(p[ip], p[ic], p[in])) <= tol.cross) {
        idx.erase(idx.begin() + long(k));
        clipped = true;
      }
    }
    // Neither an ear nor a flat point was found, so another round would change nothing and the
    // loop would never end.
    if (!clipped) return false;
  }
  if (Cross(p[idx[0]], p[idx[1]], p[idx[2]]) > tol.cross) tris.push_back({idx[0], idx[1], idx[2]});
  return true;
}

// Slight right turns within the tolerance pass, so a merge may leave collinear points; Tidy
// removes them later.
bool ConvexAt(const std::vector<Vector2>& p, const std::vector<int>& poly, const Tolerance& tol) {
  size_t n = poly.size();
  for (size_t i = 0; i < n; ++i)
    if (Cross(p[poly[(i + n - 1) % n]], p[poly[i]], p[poly[(i + 1) % n]]) < -tol.cross) return false;
  return true;
}

// Merges neighbouring convex pieces across their shared edge while the
// result stays convex and small enough (Hertel-Mehlhorn).
void MergePieces(const std::vector<Vector2>& p, const Tolerance& tol, int maxVertices,
                 std::vector<std::vector<int>>& polys) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < polys.size() && !merged; ++i) {
      for (size_t j = i + 1; j < polys.size() && !merged; ++j) {
        const auto& P = polys[i];
        const auto& Q = polys[j];
        // The two ends of the shared edge are in both pieces but count once: two triangles give 3
        // + 3 - 2 = 4 vertices.
        if (int(P.size() + Q.size()) - 2 > maxVertices) continue;
        for (size_t pa = 0; pa < P.size() && !merged; ++pa) {
          int a = P[pa], b = P[(pa + 1) % P.size()];
          for (size_t qb = 0; qb < Q.size(); ++qb) {
            // Both pieces run counter-clockwise, so a shared edge a-b in P appears as b-a in Q.
            if (Q[qb] != b || Q[(qb + 1) % Q.size()] != a) continue;
            std::vector<int> out;
            // Takes all of P starting at b, then Q without the shared edge. P = 0,1,2 and Q =
            // 0,2,3 share edge 2-0 and give 0,1,2,3.
            for (size_t k = 0; k < P.size(); ++k) out.push_back(P[(pa + 1 + k) % P.size()]);
            for (size_t k = 2; k < Q.size(); ++k) out.push_back(Q[(qb + k) % Q.size()]);
            if (ConvexAt(p, out, tol)) {
              polys[i] = std::move(out);
              // The erase shifts later pieces, so the merged flag ends the loops over pairs and
              // the search restarts from the first pair.
              polys.erase(polys.begin() + long(j));
              merged = true;
            }
            break;
          }
        }
      }
    }
  }
}

// A convex polygon with collinear points dropped; merges can leave them.
std::vector<Vector2> Tidy(const std::vector<Vector2>& p, const std::vector<int>& poly, const Tolerance& tol) {
  std::vector<Vector2> pts;
  for (int i : poly) pts.push_back(p[i]);
  return Clean(pts, tol);
}

// The hull must be counter-clockwise, because Triangulate clips only left turns.
void SplitConvex(const std::vector<Vector2>& hull, const Tolerance& tol, int maxVertices, ConvexParts& out) {
  std::vector<std::vector<int>> tris;
  Triangulate(hull, tol, tris);  // never fails on a convex outline
  MergePieces(hull, tol, maxVertices, tris);
  for (auto& t : tris) {
    auto part = Tidy(hull, t, tol);
    if (part.size() >= 3) out.parts.push_back(std::move(part));
  }
}

}  // namespace

const char* OutlineStatusText(OutlineStatus s) {
  switch (s) {
    case OutlineStatus::Ok: return "ok";
    case OutlineStatus::TooFewPoints: return "has fewer than 3 distinct points";
    case OutlineStatus::NotFinite: return "has a point that is not finite";
    case OutlineStatus::Degenerate: return "has no area (degenerate outline)";
    case OutlineStatus::UsedHull: return "crosses itself; its convex hull is used instead";
  }
  return "?";
}

// Shoelace sum over the edges, the last one closing the outline. A counter-clockwise unit square
// gives 2, a clockwise one -2.
double SignedDoubleArea(const std::vector<Vector2>& p) {
  double a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    Vector2 u = p[i], v = p[(i + 1) % n];
    a += double(u.x) * v.y - double(v.x) * u.y;
  }
  return a;
}

// Monotone chain: the sorted points are walked forwards for the lower side and backwards for the
// upper. Collinear input leaves two points, so callers must check the size.
std::vector<Vector2> ConvexHull(std::vector<Vector2> pts) {
  std::sort(pts.begin(), pts.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  std::vector<Vector2> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // t keeps the backward walk from popping points of the finished lower side.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  // The backward walk ends on the starting point again, so that last copy is cut off.
  h.resize(k - 1);
  return h;
}

ConvexParts DecomposeOutline(const std::vector<Vector2>& outline, int maxVertices) {
  ConvexParts out;
  maxVertices = std::max(maxVertices, 3);
  // Comes first because NaN would upset the tolerance and the ordering used by the hull's sort.
  for (Vector2 p : outline)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      out.status = OutlineStatus::NotFinite;
      return out;
    }
  if (outline.size() < 3) {
    out.status = OutlineStatus::TooFewPoints;
    return out;
  }
  Tolerance tol = TolFor(outline);
  std::vector<Vector2> pts = Clean(outline, tol);
  if (pts.size() < 3) {
    // Distinct points that all lie on one line have no area; fewer than
    // three distinct points are simply too few.
    std::vector<Vector2> distinct;
    // Compares with all points kept so far, not just the last: (0,0), (1,0), (0,0) has two
    // distinct points and is too few, while (0,0), (1,0), (2,0) has three and is degenerate.
    for (Vector2 p : outline)
      if (std::none_of(distinct.begin(), distinct.end(), [&](Vector2 q) { return Dist2(p, q) <= tol.point2; }))
        distinct.push_back(p);
    out.status = distinct.size() < 3 ? OutlineStatus::TooFewPoints : OutlineStatus::Degenerate;
    return out;
  }
  // Above the tolerance floor this is extent squared times 1e-9, so 1e-7 for an extent of 10. It
  // is compared with doubled areas.
  const double minArea = tol.point2 * 1e12 * 1e-9;  // relative to the outline's extent
  // Tested before the area because the lobes of a figure eight can cancel to zero although its
  // hull is usable.
  if (!IsSimple(pts, tol)) {
    std::vector<Vector2> hull = ConvexHull(pts);
    if (hull.size() < 3 || SignedDoubleArea(hull) <= minArea) {
      out.status = OutlineStatus::Degenerate;
      return out;
    }
    out.status = OutlineStatus::UsedHull;
    SplitConvex(hull, tol, maxVertices, out);
    return out;
  }
  double area = SignedDoubleArea(pts);
  if (std::fabs(area) <= minArea) {
    out.status = OutlineStatus::Degenerate;
    return out;
  }
  // Triangulation and merging both rely on counter-clockwise order.
  if (area < 0) std::reverse(pts.begin(), pts.end());
  std::vector<std::vector<int>> pieces;
  // Triangles found before a failure are dropped with pieces; the parts then come from the hull
  // alone.
  if (!Triangulate(pts, tol, pieces)) {
    out.status = OutlineStatus::UsedHull;
    SplitConvex(ConvexHull(pts), tol, maxVertices, out);
    return out;
  }
  MergePieces(pts, tol, maxVertices, pieces);
  for (auto& piece : pieces) {
    auto part = Tidy(pts, piece, tol);
    if (part.size() >= 3) out.parts.push_back(std::move(part));
  }
  if (out.parts.empty()) out.status = OutlineStatus::Degenerate;
  return out;
}

}  // namespace engine
