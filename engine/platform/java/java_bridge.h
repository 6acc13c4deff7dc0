// JavaBridge: the runtime the Java handles use, and the way back: the native
// side sends a text message to a named scene object's method, as an SDK
// reports a result. Messages may be sent from any thread; they are queued
// and delivered on the main thread at the start of the next frame (before
// Update), each through GameObject::Find(objectName)->SendMessage(method,
// text), in the order they were sent.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "engine/platform/java/desktop_java_runtime.h"

namespace engine {

class JavaBridge {
public:
  // The runtime in use: on the desktop a DesktopJavaRuntime made on first use.
  static std::shared_ptr<JavaRuntime> Runtime();
  // Replaces the runtime (tests install a fresh stand-in); returns the old one.
  // Handles made earlier keep talking to the runtime that made them.
  static std::shared_ptr<JavaRuntime> SetRuntime(std::shared_ptr<JavaRuntime> runtime);
  // The runtime as the desktop stand-in, or null on a device.
  static std::shared_ptr<DesktopJavaRuntime> Desktop();

  // Queues a message for `objectName`'s `method` (any thread).
  static void SendMessage(const std::string& objectName, const std::string& method, const std::string& text);
  static size_t PendingMessages();
  // Delivers what is queued; messages sent while delivering wait for the
  // next frame. An object that is not found, or has no such method, gets
  // one "JAVA:" warning and the message is dropped. Run by the frame loop.
  static void DeliverMessages();
  static void DropMessages();
  // The queue is a state of one run (engine/core/module_state.h): a reset
  // drops what was not delivered. Sent with no engine running (before
  // InitEngine, after ShutdownEngine, in the midst of a reset), a message is
  // dropped; the next delivery says how many with a debug line.
  static void InstallState();
};

}  // namespace engine
