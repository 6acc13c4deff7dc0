// Outline splitting: every usable outline becomes convex parts of at most 8
// points that cover exactly the outline's area; unusable ones say why.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/convex_decomposition.h"
#include "tests/engine/physics/physics_scene.h"

namespace {

using engine::ConvexParts;
using engine::DecomposeOutline;
using engine::OutlineStatus;
using engine::Vector2;

// Runs DecomposeOutline over tables of outlines, with a limit of 8 points per part, and checks the
// parts by geometry instead of against a fixed split. For usable outlines the summed part areas
// must equal the outline's area and a grid of sample points must be covered, with Cross and Inside
// as independent checks. Unusable outlines must return their status and no parts, and a
// self-crossing one must come back as its hull.
struct OutlineCase {
  const char* name;
  std::vector<Vector2> outline;
  size_t maxParts;  // an upper bound: fewer, larger parts are fine
};

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, zero when the three are collinear.
double Cross(Vector2 o, Vector2 a, Vector2 b) {
  return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

// Even-odd test: each edge crossed to the right of p flips the result. For (0.5, 0.5) in the unit
// square only the edge at x = 1 counts, so one flip gives true. Comparing both ends with the same
// > skips horizontal edges, which keeps the division away from zero, and counts a corner level
// with p consistently.
bool Inside(const std::vector<Vector2>& poly, Vector2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

std::vector<Vector2> Reversed(std::vector<Vector2> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// L_SHAPE has one inward corner at (1, 1), so one cut gives 2 parts; U_SHAPE has two, at (2, 1)
// and (1, 1), so two cuts give 3.
const std::vector<Vector2> L_SHAPE{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const std::vector<Vector2> U_SHAPE{{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Alternates radius 1 and 0.4 at steps of PI / tips, so Star(5) has ten points, 36 degrees apart,
// and every second one is an inward corner.
std::vector<Vector2> Star(int tips) {
  std::vector<Vector2> pts;
  for (int i = 0; i < 2 * tips; ++i) {
    float a = engine::Mathf::PI * float(i) / float(tips);
    float r = i % 2 == 0 ? 1.f : 0.4f;
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

// After the bottom edge the top is walked from right to left, which keeps the outline
// counter-clockwise. Each tooth spans x + 1 to x + 2 at height 2, followed by a gap at height 1;
// Comb(6) has 2 + 6 * 4 = 26 points.
std::vector<Vector2> Comb(int teeth) {
  std::vector<Vector2> pts{{0, 0}, {float(2 * teeth), 0}};
  for (int i = teeth - 1; i >= 0; --i) {
    float x = float(2 * i);
    pts.push_back({x + 2, 2});
    pts.push_back({x + 1, 2});
    pts.push_back({x + 1, 1});
    pts.push_back({x, 1});
  }
  return pts;
}

class UsableOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(UsableOutline, SplitsIntoConvexPartsCoveringTheOutline) {
  const OutlineCase& c = GetParam();
  ConvexParts r = DecomposeOutline(c.outline, 8);
  ASSERT_EQ(r.status, OutlineStatus::Ok);
  ASSERT_FALSE(r.parts.empty());
  EXPECT_LE(r.parts.size(), c.maxParts);
  double total = 0;
  for (auto& part : r.parts) {
    ASSERT_GE(part.size(), 3u);
    ASSERT_LE(part.size(), 8u);
    // The indices wrap round, so the corners at the end of the list are tested too. A collinear
    // triple gives 0 and fails.
    for (size_t i = 0; i < part.size(); ++i)
      EXPECT_GT(Cross(part[i], part[(i + 1) % part.size()], part[(i + 2) % part.size()]), 0)
          << "part is not strictly convex and counter-clockwise";
    total += engine::SignedDoubleArea(part) / 2;
  }
  // Clockwise outlines have a negative signed area, hence fabs. Together with the coverage check
  // below this also rules out overlaps: parts that cover the outline and overlap would add up to
  // more than its area.
  EXPECT_NEAR(total, std::fabs(engine::SignedDoubleArea(c.outline)) / 2, 1e-4);
  // Every point well inside the outline lies in some part.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (auto p : c.outline) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  for (int i = 1; i < 40; ++i)
    for (int j = 1; j < 40; ++j) {
      // The unequal offsets keep samples off edges and likely cuts, where Inside could go either
      // way. With equal ones, every sample with i == j would lie on the square's diagonal.
      Vector2 p{minX + (maxX - minX) * (i + 0.37f) / 40, minY + (maxY - minY) * (j + 0.21f) / 40};
      if (!Inside(c.outline, p)) continue;
      bool covered = false;
      for (auto& part : r.parts) covered = covered || Inside(part, p);
      EXPECT_TRUE(covered) << "(" << p.x << ", " << p.y << ") is not covered";
    }
}

// A cut between two corners adds two points to the total, so k parts of an n-gon need n + 2(k - 1)
// <= 8k. That makes 3 the minimum for 16 points and 11 for 64, where 12 are allowed. Repeated and
// collinear points must vanish for a single strictly convex part to remain, and tiny_piece must
// still count as Ok.
INSTANTIATE_TEST_SUITE_P(
    Outlines, UsableOutline,
    ::testing::Values(OutlineCase{"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
                      OutlineCase{"clockwise_square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},
                      OutlineCase{"octagon", physicstest::RegularOutline(8, 1), 1},
                      OutlineCase{"sixteen_gon", physicstest::RegularOutline(16, 1), 3},
                      OutlineCase{"sixty_four_gon", physicstest::RegularOutline(64, 1), 12},
                      OutlineCase{"l_shape", L_SHAPE, 2},
                      OutlineCase{"l_shape_clockwise", Reversed(L_SHAPE), 2},
                      OutlineCase{"u_shape", U_SHAPE, 3},
                      OutlineCase{"star", Star(5), 10},
                      OutlineCase{"comb", Comb(6), 14},
                      OutlineCase{"repeated_and_closing_points", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1},
                      OutlineCase{"collinear_points", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
                      OutlineCase{"tiny_piece", {{0, 0}, {0.002f, 0}, {0.002f, 0.002f}, {0, 0.002f}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<Vector2> outline;
  OutlineStatus status;
};

class UnusableOutline : public ::testing::TestWithParam<BadCase> {};

TEST_P(UnusableOutline, IsRefusedWithItsReason) {
  ConvexParts r = DecomposeOutline(GetParam().outline, 8);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_TRUE(r.parts.empty());
}

const float NaN = std::nanf("");
const float INF = INFINITY;

// Points are counted after merging repeats, so one_point_thrice has too few, while there_and_back
// has three distinct points but no area and is Degenerate.
INSTANTIATE_TEST_SUITE_P(
    Outlines, UnusableOutline,
    ::testing::Values(BadCase{"empty", {}, OutlineStatus::TooFewPoints},
                      BadCase{"two_points", {{0, 0}, {1, 1}}, OutlineStatus::TooFewPoints},
                      BadCase{"one_point_thrice", {{1, 1}, {1, 1}, {1, 1}}, OutlineStatus::TooFewPoints},
                      BadCase{"on_one_line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, OutlineStatus::Degenerate},
                      BadCase{"there_and_back", {{0, 0}, {2, 0}, {1, 0}}, OutlineStatus::Degenerate},
                      BadCase{"nan_point", {{0, 0}, {1, 0}, {NaN, 1}}, OutlineStatus::NotFinite},
                      BadCase{"infinite_point", {{0, 0}, {INF, 0}, {1, 1}}, OutlineStatus::NotFinite}),
    [](const auto& info) { return std::string(info.param.name); });

// The two halves wind in opposite directions, so the signed area is 0, yet the outline must not be
// reported as Degenerate. The hull is the 2 by 2 square, hence 4, although the bow tie itself
// covers only 2.
TEST(SelfCrossingOutline, FallsBackToItsConvexHull) {
  ConvexParts r = DecomposeOutline({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 8);  // a bow tie
  EXPECT_EQ(r.status, OutlineStatus::UsedHull);
  double total = 0;
  for (auto& part : r.parts) total += engine::SignedDoubleArea(part) / 2;
  EXPECT_NEAR(total, 4.0, 1e-5);
}

}  // namespace
