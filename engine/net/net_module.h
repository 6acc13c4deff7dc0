// Installs the HTTP client: one frame system that advances every transfer
// (early in the frame, so a routine sees a finished reply the same frame).
#pragma once

namespace engine {

struct EngineOptions;

void InstallNetModule(const EngineOptions& options);
// Aborts what is in flight and releases the HTTP client.
void ShutdownNetModule();

}  // namespace engine
