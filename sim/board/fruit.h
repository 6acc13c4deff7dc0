// Fruit: one candy piece on the board. Added to every piece when it is made;
// switches the piece between hanging (static, no collider) and falling, gives
// the drop velocity to the piece and its soft-body joints, and reports the
// first touch of a piece of its own kind to the piece manager.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "sim/board/fruit_series_type.h"

namespace engine {
class Collision2D;
class PolygonCollider2D;
class Rigidbody2D;
}  // namespace engine

namespace Quorbex {

class Fruit final : public engine::Component {
  DROVIK_COMPONENT(Fruit)

  using CompoundAction = std::function<void(const engine::Collision2D& col, Fruit* toColFruit)>;

  Fruit() = default;

  // The piece's rigid body and polygon collider, looked up on first use.
  engine::Rigidbody2D* m_Rigidbody2D();
  engine::PolygonCollider2D* m_CircleCollider2D();

  FruitSeriesType m_FruitSeriesType = FruitSeriesType::SoftCandy;
  CompoundAction m_OnCompoundAction;  // called at a touch of a piece of the same kind
  int32_t triggeredCompoundCount = 0; // calls of m_OnCompoundAction so far
  bool isCollider = true;             // false once the piece takes part in a merge
  engine::Vector2 colliderV2;         // world point of the contact of the last call

  FruitSeriesType FruitType() const { return m_FruitSeriesType; }

  template <class V>
  void Fields(V& v) {
    v("m_FruitSeriesType", m_FruitSeriesType);
    v("m_OnCompoundAction", m_OnCompoundAction);  // copied, never read from files
    v("triggeredCompoundCount", triggeredCompoundCount);
    v("isCollider", isCollider);
    v("colliderV2", colliderV2);
  }

  // DisableFruit, then stores the callback and the kind.
  void Init(FruitSeriesType kind, CompoundAction onCompoundAction);
  // Dynamic body, collider on.
  void EnableFruit();
  // Static body, collider off: a hanging piece, a frozen one, a fresh copy.
  void DisableFruit();
  // EnableFruit, the drop velocity (GameConfig.FallVelocity), and the same for every joint.
  void Fall();
  // Every direct child with a rigid body gets the drop velocity (true) or zero (false).
  void AllChildrenFall(bool enableChildren);

  // Extreme points of the polygon collider in its own coordinates (no
  // rotation, scale or position applied); the first point wins a tie.
  // (0, 0) without a collider or points.
  engine::Vector2 GetLeftmostPoint();
  engine::Vector2 GetRightmostPoint();
  engine::Vector2 GetTopmostPoint();

  void OnCollisionEnter2D(const engine::Collision2D& col) override;

private:
  // The three extreme points of the collider's outline, kept until its
  // points change (the game-over checks read the top of every piece every frame).
  struct Extremes {
    uint64_t pathsVersion = 0;  // the collider's, 0: not taken yet
    engine::Vector2 left, right, top;
  };
  const Extremes& OutlineExtremes();

  engine::Ref<engine::Rigidbody2D> rigidbody_;
  engine::Ref<engine::PolygonCollider2D> collider_;
  Extremes extremes_;
};

}  // namespace Quorbex
