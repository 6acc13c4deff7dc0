// The settings file and the command line: a JSON document is read as the
// settings file; any other text as command-line arguments, one a line, whose
// --set assignments are applied. Every value is then read back and the
// settings are printed as --print-settings prints them.
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/assets/json_math.h"
#include "engine/platform/settings.h"
#include "tests/fuzz/fuzz_target.h"

using engine::Settings;

namespace {

void Leaves(const nlohmann::json& j, const std::string& prefix, std::vector<std::string>& out) {
  if (j.is_object() && !j.empty()) {
    for (auto it = j.begin(); it != j.end(); ++it) Leaves(*it, prefix.empty() ? it.key() : prefix + "." + it.key(), out);
  } else if (!prefix.empty()) {
    out.push_back(prefix);
  }
}

void ReadBack(const std::string& key) {
  Settings::GetString(key);
  Settings::GetInt(key, 7);
  Settings::GetDouble(key, 7);
  Settings::GetBool(key, true);
  Settings::Has(key);
}

// No text under a secret key survives in the printed settings.
void CheckMasked(const nlohmann::json& j, bool underSecret) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) CheckMasked(*it, underSecret || Settings::IsSecretKey(it.key()));
  } else if (j.is_array()) {
    for (auto& e : j) CheckMasked(e, underSecret);
  } else if (underSecret && j.is_string()) {
    FUZZ_CHECK(j.get<std::string>() == "***");
  }
}

}  // namespace

DROVIK_FUZZ_TARGET(settings) {
  fuzz::QuietLogs();
  Settings::Clear();
  std::string text = fuzz::Text(data, size);
  std::vector<std::string> keys;
  nlohmann::json doc = nlohmann::json::value_t::discarded;
  try {
    doc = engine::ParseJson(text);  // as Settings::Load reads the file
  } catch (const std::exception&) {
  }
  if (!doc.is_discarded()) {
    Settings::LoadFromJson(doc);
    Leaves(doc, "", keys);
  } else {
    std::vector<std::string> args{"drovik"};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::Options o = app::ParseOptions(int(args.size()), argv.data());
    for (auto& s : o.sets) {
      FUZZ_CHECK(Settings::SetFromText(s));
      keys.push_back(s.substr(0, s.find('=')));
    }
  }
  for (auto& k : keys) ReadBack(k);
  for (const char* k : {"window.width", "server.base", "log.level", "frames"}) ReadBack(k);
  nlohmann::json shown = Settings::Dump();
  CheckMasked(shown, false);
  std::string printed = shown.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  FUZZ_CHECK(!printed.empty());
  Settings::Clear();
  return 0;
}
