#include "app/options.h"

#include <cstdlib>

namespace app {

std::string UsageText() {
  return R"(Usage: drovik [options]

Plays Drovik in a window, or runs it headless for tools and tests.

Options:
  --help                 show this text and exit
  --headless             no window and no audio device
  --frames N             run N frames with a fixed delta of 1/60 s, then exit
  --seed N               seed the random source (repeatable runs)
  --scene NAME|INDEX     start in this scene (default: build index 0)
  --screenshot FILE      write a PNG of the last frame (works headless)
  --autoplay             a bot plays: drops each piece at a random x
  --report FILE          write a JSON report of the run (with --autoplay)
  --data-dir DIR         persistent data folder (preferences, log)
  --assets DIR           packed assets folder
  --config FILE          settings file (default: config/drovik.json)
  --set KEY=VALUE        override one setting (repeatable)
  --print-settings       print the effective settings (secrets masked) and exit
  --server-check         log in to the configured game server, send every call once
                         and print one line per endpoint (code, what was read); exit

Environment: DROVIK_<KEY> overrides a setting too (dots become underscores).
)";
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  auto need = [&](int& i, const std::string& flag) -> const char* {
    if (i + 1 >= argc) {
      o.error = flag + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  auto number = [&](const char* v, const std::string& flag, long long& out) {
    char* end = nullptr;
    out = std::strtoll(v, &end, 10);
    if (!end || *end || out < 0) {
      o.error = flag + " needs a whole number, got '" + v + "'";
      return false;
    }
    return true;
  };
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    std::string a = argv[i];
    long long n = 0;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--print-settings") o.printSettings = true;
    else if (a == "--server-check") o.serverCheck = true;
    else if (a == "--frames") { if (auto v = need(i, a); v && number(v, a, n)) o.frames = int(n); }
    else if (a == "--seed") { if (auto v = need(i, a); v && number(v, a, n)) o.seed = uint64_t(n); }
    else if (a == "--scene") { if (auto v = need(i, a)) o.scene = v; }
    else if (a == "--screenshot") { if (auto v = need(i, a)) o.screenshot = v; }
    else if (a == "--report") { if (auto v = need(i, a)) o.report = v; }
    else if (a == "--data-dir") { if (auto v = need(i, a)) o.dataDir = v; }
    else if (a == "--assets") { if (auto v = need(i, a)) o.assetsDir = v; }
    else if (a == "--config") { if (auto v = need(i, a)) o.configFile = v; }
    else if (a == "--set") {
      if (auto v = need(i, a)) {
        std::string s = v;
        if (s.find('=') == std::string::npos || s[0] == '=') o.error = "--set needs KEY=VALUE";
        else o.sets.push_back(s);
      }
    } else o.error = "unknown option '" + a + "'";
  }
  return o;
}

}  // namespace app
