// Command-line options of the drovik executable.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  std::optional<int> frames;       // run this many frames, then exit
  std::optional<uint64_t> seed;
  std::string scene;               // scene name or build index; default: build index 0
  std::string dataDir;
  std::string assetsDir;
  std::string configFile;          // default: config/drovik.json of the source tree
  std::vector<std::string> sets;   // --set key=value
  std::string screenshot;          // PNG of the last frame
  bool autoplay = false;
  std::string report;              // JSON report of an autoplay run
  bool printSettings = false;
  bool serverCheck = false;        // check the configured game server and exit
  std::string error;               // set when the command line is wrong
};

Options ParseOptions(int argc, char** argv);
std::string UsageText();

}  // namespace app
