// Start-up of the platform module: the address opener of headless runs and
// the frame system that delivers the native side's messages.
#pragma once

namespace engine {

struct EngineOptions;

// In a headless run OpenURL records and logs the address but starts no
// browser. Messages from the Java side are delivered at the start of each
// frame, before Update.
void InstallPlatformModule(const EngineOptions& options);

}  // namespace engine
