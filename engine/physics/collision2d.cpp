/*
 * Resolves the other object through the collider reference on each call, so once that collider is
 * destroyed both the object and its transform come back null.
 */
#include "engine/physics/collision2d.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider2d.h"

namespace engine {

GameObject* Collision2D::gameObject() const {
  Collider2D* c = collider_.get();
  return c ? c->gameObject() : nullptr;
}

Transform* Collision2D::transform() const {
  GameObject* go = gameObject();
  return go ? go->transform() : nullptr;
}

ContactPoint2D Collision2D::GetContact(int i) const {
  if (i < 0 || i >= contactCount_) return {};
  return contacts_[size_t(i)];
}

}  // namespace engine
