#include "engine/platform/java/java_bridge.h"

#include <deque>
#include <mutex>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

struct Message {
  std::string objectName, method, text;
};

// The device part: the runtime the handles talk to, kept across resets.
std::shared_ptr<JavaRuntime>& RuntimeSlot() {
  static std::shared_ptr<JavaRuntime> runtime;
  return runtime;
}

// The native side sends messages from its own threads, at any moment,
// a reset included. This lock (never freed: a native thread may still send
// while the process exits) guards which queue is the live one and the queue
// itself; a run's queue is made and freed under it.
std::mutex& QueueLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

struct MessageQueue;
MessageQueue* g_live = nullptr;  // guarded by QueueLock
size_t g_dropped = 0;            // sent while no run was live; guarded by QueueLock

// The messages of one run, made by InitEngine and afresh by every reset: a
// reset drops what the old run had not delivered, and with it the desktop
// runtime's record of calls.
struct MessageQueue : ModuleState {
  std::deque<Message> queue;
  MessageQueue() {
    std::lock_guard<std::mutex> g(QueueLock());
    g_live = this;
  }
  ~MessageQueue() override {
    {
      std::lock_guard<std::mutex> g(QueueLock());
      if (g_live == this) g_live = nullptr;
    }
    if (auto desktop = std::dynamic_pointer_cast<DesktopJavaRuntime>(RuntimeSlot())) desktop->ClearCalls();
  }
};

}  // namespace

void JavaBridge::InstallState() { Engine::InstallState<MessageQueue>("platform.messages"); }

std::shared_ptr<JavaRuntime> JavaBridge::Runtime() {
  auto& runtime = RuntimeSlot();
  if (!runtime) runtime = std::make_shared<DesktopJavaRuntime>();
  return runtime;
}

std::shared_ptr<JavaRuntime> JavaBridge::SetRuntime(std::shared_ptr<JavaRuntime> runtime) {
  auto old = std::move(RuntimeSlot());
  RuntimeSlot() = std::move(runtime);
  return old;
}

std::shared_ptr<DesktopJavaRuntime> JavaBridge::Desktop() {
  return std::dynamic_pointer_cast<DesktopJavaRuntime>(Runtime());
}

void JavaBridge::SendMessage(const std::string& objectName, const std::string& method, const std::string& text) {
  // No logging here: the caller may be a native thread. A message with no
  // live run is counted and reported by the next delivery.
  std::lock_guard<std::mutex> g(QueueLock());
  if (g_live) g_live->queue.push_back({objectName, method, text});
  else ++g_dropped;
}

size_t JavaBridge::PendingMessages() {
  std::lock_guard<std::mutex> g(QueueLock());
  return g_live ? g_live->queue.size() : 0;
}

void JavaBridge::DeliverMessages() {
  std::deque<Message> batch;
  size_t dropped = 0;
  {
    std::lock_guard<std::mutex> g(QueueLock());
    if (g_live) batch.swap(g_live->queue);
    std::swap(dropped, g_dropped);
  }
  if (dropped)
    Debug::LogDebug("JAVA: " + std::to_string(dropped) + " message(s) dropped: sent while the engine was not running");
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
  std::lock_guard<std::mutex> g(QueueLock());
  if (g_live) g_live->queue.clear();
}

}  // namespace engine
