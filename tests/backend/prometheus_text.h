// Reads a scrape in the Prometheus text format strictly: every sample line must be well formed
// and follow a "# TYPE" line of its metric family, or the parse fails with the line named.
#pragma once

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace backend_test {

struct Scrape {
  bool ok = false;
  std::string why;
  std::map<std::string, double> samples;     // "name{labels as sent}" -> value
  std::map<std::string, std::string> types;  // family -> counter, gauge, histogram

  double Get(const std::string& key, double missing = -1) const {
    auto it = samples.find(key);
    return it == samples.end() ? missing : it->second;
  }
  // The sum of every sample of `name` whose label text contains `part`.
  double Sum(const std::string& name, const std::string& part = "") const {
    double total = 0;
    for (const auto& [k, v] : samples)
      if (k.rfind(name + "{", 0) == 0 && k.find(part) != std::string::npos) total += v;
    return total;
  }
};

inline Scrape ParseScrape(const std::string& text) {
  static const std::regex SAMPLE(
      R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*")(,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*")*\})? ([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?|\+Inf|-Inf|NaN)$)");
  static const std::regex TYPE(R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped)$)");
  Scrape s;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::smatch m;
    if (line.empty() || line.rfind("# HELP ", 0) == 0) continue;
    if (std::regex_match(line, m, TYPE)) {
      if (s.types.count(m[1])) {
        s.why = "line " + std::to_string(n) + ": a second TYPE of " + m[1].str();
        return s;
      }
      s.types[m[1]] = m[2];
      continue;
    }
    if (!std::regex_match(line, m, SAMPLE)) {
      s.why = "line " + std::to_string(n) + " is not a sample: " + line;
      return s;
    }
    std::string name = m[1];
    std::string family = name;
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      std::string sfx = suffix;
      if (name.size() > sfx.size() && name.compare(name.size() - sfx.size(), sfx.size(), sfx) == 0 &&
          s.types.count(name.substr(0, name.size() - sfx.size())) &&
          s.types[name.substr(0, name.size() - sfx.size())] == "histogram")
        family = name.substr(0, name.size() - sfx.size());
    }
    if (!s.types.count(family)) {
      s.why = "line " + std::to_string(n) + ": " + name + " has no TYPE before it";
      return s;
    }
    std::string key = name + m[2].str();
    if (s.samples.count(key)) {
      s.why = "line " + std::to_string(n) + ": " + key + " given twice";
      return s;
    }
    std::string v = m[m.size() - 1];
    s.samples[key] = v == "+Inf" ? 1e308 : std::strtod(v.c_str(), nullptr);
  }
  s.ok = true;
  return s;
}

}  // namespace backend_test
