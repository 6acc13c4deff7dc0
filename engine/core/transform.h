// Transform: position, rotation about z and scale of an object, and its place
// in the hierarchy. Rotation is in degrees, counter-clockwise. Positions are
// in world units. Every object has exactly one (RectTransform for UI objects).
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform : public Component {
  DROVIK_COMPONENT(Transform)

  Transform() = default;

  // Local pose, relative to the parent.
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees);
  // Both at once: one change instead of two (physics writes every body so).
  void SetLocalPositionAndRotation(Vector3 p, float degrees);
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

  // World pose.
  Vector3 position() const;
  void SetPosition(Vector3 p);
  float rotation() const;
  void SetRotation(float degrees);
  void SetPositionAndRotation(Vector3 p, float degrees);
  // Product of the scales up the chain.
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformVector(Vector3 local) const;
  Vector3 InverseTransformVector(Vector3 world) const;

  // Hierarchy. Children keep their order; SetParent appends at the end.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform* other) const;
  // Finds a descendant by a relative path "a/b/c" (inactive ones too).
  Transform* Find(const std::string& path) const;
  const std::vector<Transform*>& children() const { return children_; }

  // Bumped on every change of this transform's own local pose or parent.
  uint64_t version() const { return version_; }
  // Bumped on every change of any transform.
  static uint64_t changeSerial() { return changeSerial_; }
  // A watched transform (physics watches those with bodies and shapes: the
  // tag is physics' own slot for it, 0 = not watched) calls the watch hook
  // whenever its world pose may have changed, so physics learns what moved
  // without walking its objects. SetWatchHook returns the hook it replaces.
  using WatchHook = void (*)(Transform& t, uint32_t tag);
  void SetWatch(uint32_t tag) { watch_ = tag; }
  uint32_t watch() const { return watch_; }
  static WatchHook SetWatchHook(WatchHook hook) {
    WatchHook old = watchHook_;
    watchHook_ = hook;
    return old;
  }
  // Changes whenever the world pose may have changed: this transform's own
  // local pose, its parent, or any of its ancestors' poses. Never repeats.
  uint64_t worldVersion() const {
    if (!worldValid_) ValidateWorld();
    return worldVersion_;
  }

  template <class V>
  void Fields(V& v) {
    v("position", localPosition_);
    v("rotation", localRotation_);
    v("scale", localScale_);
  }

protected:
  // Called after this transform's local pose changes (for derived layout work).
  virtual void OnLocalChanged() {}
  // Called right after the object moved to a new parent, before the pose is
  // adjusted (derived transforms re-anchor themselves to the new parent).
  virtual void OnParentChanged() {}
  void Touch() {
    ++version_;
    ++changeSerial_;
    InvalidateWorld();
    OnLocalChanged();
  }

private:
  friend class GameObject;
  friend class World;
  friend struct WorldAccess;
  struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, sz = 1, tz = 0;  // x' = a x + c y + tx; y' = b x + d y + ty
  };
  const Affine& WorldMatrix() const {
    if (!worldValid_) ValidateWorld();
    return world_;
  }
  // The world pose is cached: a change marks this transform and everything
  // below it stale, and the next read recomputes parents first. A stale
  // transform has only stale descendants, so marking stops at one.
  void ValidateWorld() const;
  void InvalidateWorld();
  void AttachChild(Transform* child, int index = -1);
  void DetachChild(Transform* child);

  Vector3 localPosition_;
  float localRotation_ = 0;
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 0;
  mutable float trigRotation_ = std::numeric_limits<float>::quiet_NaN();  // rotation of trigCos_/trigSin_
  mutable float trigCos_ = 1, trigSin_ = 0;
  mutable Affine world_;
  mutable float worldRotation_ = 0;              // sum of the local rotations up the chain
  mutable Vector3 worldScale_ = Vector3::one();  // product of the local scales up the chain
  mutable bool worldValid_ = false;
  uint32_t watch_ = 0;
  uint64_t worldVersion_ = 0;
  static inline uint64_t changeSerial_ = 0;
  static inline uint64_t worldSerial_ = 0;
  static inline WatchHook watchHook_ = nullptr;
};

}  // namespace engine
