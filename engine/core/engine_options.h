// EngineOptions: how InitEngine (engine/setup) starts the engine; modules
// read the options they need when they are installed.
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

}  // namespace engine
