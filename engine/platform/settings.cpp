#include "engine/platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "engine/core/debug.h"

namespace engine {

namespace {
struct SettingsState {
  nlohmann::json file = nlohmann::json::object();
  nlohmann::json overrides = nlohmann::json::object();
  std::string loadedFile;
};
SettingsState& S() {
  static SettingsState s;
  return s;
}

const nlohmann::json* Lookup(const nlohmann::json& root, const std::string& key) {
  const nlohmann::json* cur = &root;
  size_t start = 0;
  while (start <= key.size()) {
    size_t dot = key.find('.', start);
    std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(part);
    if (it == cur->end()) return nullptr;
    cur = &*it;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return cur;
}

std::string EnvName(const std::string& key) {
  std::string n = "DROVIK_";
  for (char c : key) n += (c == '.' || c == '-') ? '_' : char(std::toupper(unsigned(c)));
  return n;
}

nlohmann::json ParseLoose(const std::string& text) {
  try {
    return nlohmann::json::parse(text);
  } catch (...) {
    return text;
  }
}

// Effective value: command line, environment, file.
std::optional<nlohmann::json> Effective(const std::string& key) {
  if (auto it = S().overrides.find(key); it != S().overrides.end()) return *it;
  if (const char* env = std::getenv(EnvName(key).c_str())) return ParseLoose(env);
  if (const nlohmann::json* v = Lookup(S().file, key)) return *v;
  return std::nullopt;
}

void MaskSecrets(nlohmann::json& j, const std::string& prefix) {
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
    if (it->is_object()) MaskSecrets(*it, key);
    else if (Settings::IsSecretKey(key)) *it = "***";
  }
}
}  // namespace

bool Settings::Load(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    Debug::LogWarning("SETTINGS: no settings file at " + file + "; using defaults");
    return false;
  }
  try {
    nlohmann::json doc = nlohmann::json::parse(in);
    if (!doc.is_object()) throw std::runtime_error("the top level must be an object");
    S().file = std::move(doc);
    S().loadedFile = file;
    return true;
  } catch (const std::exception& e) {
    Debug::LogWarning("SETTINGS: " + file + " is malformed (" + e.what() + "); using defaults");
    return false;
  }
}

void Settings::LoadFromJson(const nlohmann::json& doc) {
  if (doc.is_object()) S().file = doc;
}

void Settings::Set(const std::string& key, const nlohmann::json& value) { S().overrides[key] = value; }

bool Settings::SetFromText(const std::string& a) {
  size_t eq = a.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  Set(a.substr(0, eq), ParseLoose(a.substr(eq + 1)));
  return true;
}

nlohmann::json Settings::Get(const std::string& key) {
  auto v = Effective(key);
  return v ? *v : nlohmann::json();
}
bool Settings::Has(const std::string& key) { return Effective(key).has_value(); }

std::string Settings::GetString(const std::string& key, const std::string& def) {
  auto v = Effective(key);
  if (!v) return def;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_null()) return def;
  return v->dump();
}
int Settings::GetInt(const std::string& key, int def) {
  auto v = Effective(key);
  if (v && v->is_number()) return v->get<int>();
  if (v && v->is_string()) {
    try { return std::stoi(v->get<std::string>()); } catch (...) {}
  }
  return def;
}
double Settings::GetDouble(const std::string& key, double def) {
  auto v = Effective(key);
  if (v && v->is_number()) return v->get<double>();
  if (v && v->is_string()) {
    try { return std::stod(v->get<std::string>()); } catch (...) {}
  }
  return def;
}
bool Settings::GetBool(const std::string& key, bool def) {
  auto v = Effective(key);
  if (v && v->is_boolean()) return v->get<bool>();
  if (v && v->is_number()) return v->get<double>() != 0;
  if (v && v->is_string()) {
    std::string s = v->get<std::string>();
    if (s == "true" || s == "1" || s == "yes") return true;
    if (s == "false" || s == "0" || s == "no") return false;
  }
  return def;
}

bool Settings::IsSecretKey(const std::string& key) {
  std::string last = key.substr(key.rfind('.') == std::string::npos ? 0 : key.rfind('.') + 1);
  std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* w : {"key", "secret", "token", "password"})
    if (last.find(w) != std::string::npos) return true;
  return false;
}

nlohmann::json Settings::Dump() {
  nlohmann::json out = S().file;
  for (auto it = S().overrides.begin(); it != S().overrides.end(); ++it) out["--set"][it.key()] = it.value();
  MaskSecrets(out, "");
  if (out.contains("--set"))
    for (auto it = out["--set"].begin(); it != out["--set"].end(); ++it)
      if (IsSecretKey(it.key())) *it = "***";
  return out;
}

void Settings::Clear() {
  S().file = nlohmann::json::object();
  S().overrides = nlohmann::json::object();
  S().loadedFile.clear();
}
const std::string& Settings::LoadedFile() { return S().loadedFile; }

}  // namespace engine
