/*
 * Numbers each new object and clears its shared handle on destruction, which makes every Ref to it
 * read as empty.
 */
#include "engine/core/object.h"

namespace engine {

namespace {
int g_nextInstanceId = 1;
}

Object::Object() : handle_(std::make_shared<detail::ObjectHandle>()), instanceId_(g_nextInstanceId++) {
  handle_->ptr = this;
}
Object::Object(std::string n) : Object() { name = std::move(n); }
Object::~Object() {
  if (handle_) handle_->ptr = nullptr;
}

}  // namespace engine
