/*
 * Answers questions about a component through the object it belongs to, and passes enabling and
 * routines on to World and Routines. The object pointer may be null, and the queries here then
 * fall back to null, "Untagged" or false.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {


Component::~Component() { Routines::StopAllFor(this); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::tag() const {
  // Static because a reference to it is returned.
  static const std::string untagged = "Untagged";
  return gameObject_ ? gameObject_->tag : untagged;
}

bool Component::CompareTag(const std::string& t) const { return tag() == t; }

void Component::SetEnabled(bool e) {
  if (e == enabled_) return;
  World::SetEnabled(this, e);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

Coroutine Component::StartCoroutine(Routine routine) { return Routines::Start(this, std::move(routine)); }
void Component::StopCoroutine(Coroutine c) { Routines::Stop(c); }
void Component::StopAllCoroutines() { Routines::StopAllFor(this); }

void Component::RegisterMessage(const std::string& method, std::function<void(const std::string&)> handler) {
  // Registering the same name again replaces the earlier handler.
  messages_[method] = std::move(handler);
}

}  // namespace engine
