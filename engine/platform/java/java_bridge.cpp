#include "engine/platform/java/java_bridge.h"

#include <deque>
#include <mutex>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

struct Message {
  std::string objectName, method, text;
};

struct BridgeState {
  std::shared_ptr<JavaRuntime> runtime;
  std::mutex lock;  // guards `queue`: the native side may send from its own threads
  std::deque<Message> queue;
};
BridgeState& B() {
  static BridgeState b;
  return b;
}

}  // namespace

std::shared_ptr<JavaRuntime> JavaBridge::Runtime() {
  if (!B().runtime) B().runtime = std::make_shared<DesktopJavaRuntime>();
  return B().runtime;
}

std::shared_ptr<JavaRuntime> JavaBridge::SetRuntime(std::shared_ptr<JavaRuntime> runtime) {
  auto old = std::move(B().runtime);
  B().runtime = std::move(runtime);
  return old;
}

std::shared_ptr<DesktopJavaRuntime> JavaBridge::Desktop() {
  return std::dynamic_pointer_cast<DesktopJavaRuntime>(Runtime());
}

void JavaBridge::SendMessage(const std::string& objectName, const std::string& method, const std::string& text) {
  std::lock_guard<std::mutex> g(B().lock);
  B().queue.push_back({objectName, method, text});
}

size_t JavaBridge::PendingMessages() {
  std::lock_guard<std::mutex> g(B().lock);
  return B().queue.size();
}

void JavaBridge::DeliverMessages() {
  std::deque<Message> batch;
  {
    std::lock_guard<std::mutex> g(B().lock);
    batch.swap(B().queue);
  }
  for (auto& m : batch) {
    GameObject* target = GameObject::Find(m.objectName);
    if (!target) {
      Debug::LogWarning("JAVA: message " + m.method + " dropped: no active object named '" + m.objectName + "'");
      continue;
    }
    if (!target->SendMessage(m.method, m.text))
      Debug::LogWarning("JAVA: message " + m.method + " dropped: " + m.objectName + " does not take it");
  }
}

void JavaBridge::DropMessages() {
  std::lock_guard<std::mutex> g(B().lock);
  B().queue.clear();
}

}  // namespace engine
