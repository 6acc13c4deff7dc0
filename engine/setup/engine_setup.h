// Start-up and shut-down of the whole engine layer: every module registers
// its components and frame systems here, in dependency order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct EngineOptions {
  bool headless = true;          // no window, no audio device
  std::string dataDir;           // persistent data folder; empty: the default
  std::string assetsDir;         // packed assets; empty: the default
  std::optional<uint64_t> seed;  // process-wide random seed
  int windowWidth = 450;         // pixels
  int windowHeight = 800;
  std::string windowTitle = "Drovik";
  bool logToFile = true;         // drovik.log in the data folder
};

void InitEngine(const EngineOptions& options);
void ShutdownEngine();
const EngineOptions& CurrentEngineOptions();

}  // namespace engine
