// Small value types shared by every engine module: vectors, colours, rects.
// World units are metres-like game units; screen units are pixels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  // Compares the components exactly, without a tolerance; a vector holding NaN is not equal even
  // to itself.
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Saves the square root when only comparing lengths; the limit must then be squared too, 25 for
  // a length of 5.
  float sqrMagnitude() const { return x * x + y * y; }
  // (3, 4) has length 5 and gives (0.6, 0.8). A length of 1e-12 or less gives the zero vector
  // instead of a division by almost nothing.
  Vector2 normalized() const { float m = magnitude(); return m > 1e-12f ? *this / m : Vector2{}; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  // t is clamped, so the result stays between a and b: from (0, 0) to (10, 0), a t of 1.5 gives
  // (10, 0).
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = std::clamp(t, 0.f, 1.f); return a + (b - a) * t; }
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  // Converts implicitly and drops z without notice; (1, 2, 3) passed through a Vector2 comes back
  // as (1, 2, 0).
  constexpr operator Vector2() const { return {x, y}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = std::clamp(t, 0.f, 1.f); return a + (b - a) * t; }
  // A t outside 0 to 1 goes past the ends: from x 0 to x 10, a t of 1.5 gives 15.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  // One NaN or infinite component is enough to make this false.
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Colour with float channels in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Tints channel by channel, alpha included. White changes nothing, and channels in [0, 1] stay
  // in that range.
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  // Clamps first, since a value outside 0 to 255 would not fit the byte. 0.5 becomes 127.5 and
  // rounds to 128; bytes that came in through FromBytes come back unchanged.
  uint8_t R8() const { return uint8_t(std::lround(std::clamp(r, 0.f, 1.f) * 255)); }
  uint8_t G8() const { return uint8_t(std::lround(std::clamp(g, 0.f, 1.f) * 255)); }
  uint8_t B8() const { return uint8_t(std::lround(std::clamp(b, 0.f, 1.f) * 255)); }
  uint8_t A8() const { return uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255)); }
};

// Axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  // Both edges count as inside, so a point on the border shared by two adjoining rectangles is in
  // both. A negative width or height contains nothing.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

// Axis-aligned box in world space (centre and extents), as renderers report it.
struct Bounds {
  // Extents are half the size: a centre of (0, 0, 0) with extents (1, 2, 0) spans (-1, -2, 0) to
  // (1, 2, 0).
  Vector3 center, extents;
  Vector3 size() const { return extents * 2; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
};

namespace Mathf {
constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.f;
constexpr float Rad2Deg = 180.f / PI;
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
// lo must not be greater than hi, as std::clamp is undefined for that.
inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The inverse of Lerp. Equal ends give 0 rather than a division by zero, and a may be above b:
// from 10 to 0, a v of 2.5 gives 0.75.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
// A bare cast would cut towards zero; floor takes -1.5 to -2, where the cast gives -1.
inline int FloorToInt(float v) { return int(std::floor(v)); }
// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
inline int RoundToInt(float v) { return int(std::nearbyint(v)); }
inline bool Approximately(float a, float b) {
  // The tolerance grows with the larger magnitude, about 0.001 at 1000, but never falls below
  // 8e-6. That floor applies up to a magnitude of 8 and lets tiny values compare equal to zero.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}
}  // namespace Mathf


}  // namespace engine
