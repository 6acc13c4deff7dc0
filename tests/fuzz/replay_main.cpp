// Runs every file of one or more corpus folders through a named harness:
//   fuzz_replay NAME DIR_OR_FILE...
// Exits non-zero when a harness is unknown or a folder has no inputs; a
// harness that trips an invariant or a sanitizer aborts the run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"

namespace fuzz {
std::map<std::string, TargetFn>& Targets();
}

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s NAME DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  auto it = fuzz::Targets().find(argv[1]);
  if (it == fuzz::Targets().end()) {
    std::fprintf(stderr, "no harness named '%s'\n", argv[1]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else if (fs::is_regular_file(p)) {
      inputs.push_back(p);
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs for '%s'\n", argv[1]);
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (auto& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    it->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%s: %zu inputs replayed\n", argv[1], inputs.size());
  return 0;
}
