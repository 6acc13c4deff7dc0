/*
 * Resolves dotted setting keys against three layers: command-line overrides, environment variables
 * and a JSON file. One static state holds the file document and the overrides, while the
 * environment is read afresh at lookup time. The typed getters go through Effective, which stops
 * at the first layer that has the key, and then convert what it found or fall back to the caller's
 * default. Dump works the other way round: it copies the file, lays the environment and then the
 * overrides on top, and masks the result last.
 */
#include "engine/platform/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/assets/json_math.h"
#include "engine/core/debug.h"

namespace engine {

namespace {
struct SettingsState {
  nlohmann::json file = nlohmann::json::object();
  // Flat, unlike `file`: the whole dotted key is one member name, so "server.base" is stored under
  // exactly that text and not inside a "server" object.
  nlohmann::json overrides = nlohmann::json::object();
  std::string loadedFile;
};
SettingsState& S() {
  static SettingsState s;
  return s;
}

// Walks one object level per dotted part: "window.width" finds "window" in the root, then "width"
// in that. Null when a part is missing or a value on the way is not an object, so arrays cannot be
// indexed. The pointer aims into `root` and lasts only while that document is unchanged.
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

// "server.base" becomes DROVIK_SERVER_BASE. Dots and dashes both turn into underscores, so "a.b",
// "a-b" and "a_b" share one variable.
std::string EnvName(const std::string& key) {
  std::string n = "DROVIK_";
  for (char c : key) n += (c == '.' || c == '-') ? '_' : char(std::toupper(unsigned(c)));
  return n;
}

// Lets untyped text carry a type: 8080 becomes a number and true a boolean, while text that does
// not parse, such as hello, stays a string.
nlohmann::json ParseLoose(const std::string& text) {
  try {
    return ParseJson(text);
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

// Text of a value for messages and printing; bytes that are not UTF-8 are
// shown as replacement characters instead of ending the program.
std::string Text(const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Secrets are masked whatever their type; other texts lose the password
// part of any address in them. Arrays are walked too: their elements are
// judged by the array's own key.
void MaskSecrets(nlohmann::json& j, const std::string& key) {
  // Tested before the type, so an object or array under a secret name is replaced whole: {"keys":
  // {"a": 1}} shows as {"keys": "***"}.
  if (!key.empty() && Settings::IsSecretKey(key)) {
    j = "***";
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) MaskSecrets(*it, key.empty() ? it.key() : key + "." + it.key());
  } else if (j.is_array()) {
    for (auto& e : j) MaskSecrets(e, key);
  } else if (j.is_string()) {
    j = MaskAddressPasswords(j.get<std::string>());
  }
}

// Environment overrides of every value the file has, at any depth.
void ApplyEnvironment(nlohmann::json& j, const std::string& key) {
  // Only objects with members are descended into; an array is a leaf here, replaced as a whole by
  // its variable.
  if (j.is_object() && !j.empty()) {
    for (auto it = j.begin(); it != j.end(); ++it) ApplyEnvironment(*it, key.empty() ? it.key() : key + "." + it.key());
    return;
  }
  if (const char* env = std::getenv(EnvName(key).c_str())) j = ParseLoose(env);
}

// Puts `value` at the dotted `key`, making objects on the way.
void PutAt(nlohmann::json& root, const std::string& key, const nlohmann::json& value) {
  nlohmann::json* cur = &root;
  size_t start = 0;
  for (size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', start)) {
    nlohmann::json& next = (*cur)[key.substr(start, dot - start)];
    // A plain value in the way gives place to an object: putting "a.b" into {"a": 1} drops the 1
    // and yields {"a": {"b": value}}.
    if (!next.is_object()) next = nlohmann::json::object();
    cur = &next;
    start = dot + 1;
  }
  (*cur)[key.substr(start)] = value;
}

// A whole number that fits an int, from a number or a text of digits.
bool WholeInt(const nlohmann::json& v, int& out) {
  // The library counts unsigned numbers as integers too, and its parser stores non-negative ones
  // as unsigned. They are left to the next branch, because a value above the int64 range would
  // wrap here.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    int64_t n = v.get<int64_t>();
    if (n < INT_MIN || n > INT_MAX) return false;
    out = int(n);
    return true;
  }
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > uint64_t(INT_MAX)) return false;
    out = int(n);
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 3.0 passes as 3 and 3.5 is refused. The range test must come before the cast, since
    // converting a double that does not fit an int is undefined.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX)) return false;
    out = int(d);
    return true;
  }
  if (v.is_string()) {
    const std::string& t = v.get_ref<const std::string&>();
    int n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The number must use up the whole text: "12px" stops at the p and is refused, as are a
    // leading space or plus sign and digits that overflow an int.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return false;
    out = n;
    return true;
  }
  return false;
}
}  // namespace

bool Settings::Load(const std::string& file, std::string* why) {
  std::ifstream in(file);
  if (!in) {
    if (why) *why = "there is no readable file there";
    else Debug::LogWarning("SETTINGS: no settings file at " + file + "; using defaults (give one with --config)");
    return false;
  }
  try {
    nlohmann::json doc = ParseJson(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!doc.is_object()) throw std::runtime_error("the top level must be an object");
    // Reached only after parsing and the object check succeed, so a failed load leaves the earlier
    // document and file name in place.
    S().file = std::move(doc);
    S().loadedFile = file;
    return true;
  } catch (const std::exception& e) {
    if (why) *why = std::string("it is malformed: ") + e.what();
    else
      Debug::LogWarning("SETTINGS: " + file + " is malformed (" + e.what() +
                        "); using defaults (fix the file or give another with --config)");
    return false;
  }
}

void Settings::LoadFromJson(const nlohmann::json& doc) {
  // A document that is not an object is ignored without a message, since Lookup and Dump need an
  // object at the root.
  if (doc.is_object()) S().file = doc;
}

void Settings::Set(const std::string& key, const nlohmann::json& value) { S().overrides[key] = value; }

bool Settings::SetFromText(const std::string& a) {
  size_t eq = a.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  // Splits at the first equals sign, so "url=a=b" sets "url" to "a=b".
  Set(a.substr(0, eq), ParseLoose(a.substr(eq + 1)));
  return true;
}

nlohmann::json Settings::Get(const std::string& key) {
  auto v = Effective(key);
  return v ? *v : nlohmann::json();
}
// Tells an explicit null, which counts as present, from an absent key; Get returns null for both.
bool Settings::Has(const std::string& key) { return Effective(key).has_value(); }

std::string Settings::GetString(const std::string& key, const std::string& def) {
  auto v = Effective(key);
  if (!v) return def;
  if (v->is_string()) return v->get<std::string>();
  // An explicit null counts as unset here, whereas GetInt warns about it.
  if (v->is_null()) return def;
  return Text(*v);
}
int Settings::GetInt(const std::string& key, int def) {
  auto v = Effective(key);
  if (!v) return def;
  int n = 0;
  if (WholeInt(*v, n)) return n;
  Debug::LogWarning("SETTINGS: " + key + " is " + MaskAddressPasswords(IsSecretKey(key) ? "a secret" : Text(*v)) +
                    ", not a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) +
                    "; using " + std::to_string(def) + " (fix it in the settings file, " + EnvName(key) + " or --set)");
  return def;
}
std::optional<int> Settings::GetIntInRange(const std::string& key, int def, int min, int max, std::string& error) {
  auto v = Effective(key);
  // The default is returned as given, without a check against min and max.
  if (!v) return def;
  int n = 0;
  if (WholeInt(*v, n) && n >= min && n <= max) return n;
  error = "the setting " + key + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
          ", got " + (IsSecretKey(key) ? std::string("a secret") : Text(*v)) +
          " (fix it in the settings file, " + EnvName(key) + " or --set)";
  return std::nullopt;
}
double Settings::GetDouble(const std::string& key, double def) {
  auto v = Effective(key);
  if (v && v->is_number()) return v->get<double>();
  if (v && v->is_string()) {
    // stod throws when the text does not begin with a number or is out of range; swallowing that
    // leads to the default below.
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
    // The match is exact and case-sensitive, so "Yes" gives the default.
    if (s == "true" || s == "1" || s == "yes") return true;
    if (s == "false" || s == "0" || s == "no") return false;
  }
  return def;
}

bool Settings::IsSecretKey(const std::string& key) {
  // Only the last part is judged: "server.apiKey" is secret through "apikey", but "keys.count" is
  // not. In a dump the latter is still hidden, because MaskSecrets meets "keys" first.
  std::string last = key.substr(key.rfind('.') == std::string::npos ? 0 : key.rfind('.') + 1);
  std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* w : {"key", "secret", "token", "password"})
    if (last.find(w) != std::string::npos) return true;
  return false;
}

nlohmann::json Settings::Dump() {
  nlohmann::json out = S().file;
  ApplyEnvironment(out, "");
  // Members come in sorted order, so an override of "server" is placed before one of "server.base"
  // and does not wipe it out.
  for (auto it = S().overrides.begin(); it != S().overrides.end(); ++it) PutAt(out, it.key(), it.value());
  // Must stay last, so that values brought in from the environment and the overrides are masked
  // too.
  MaskSecrets(out, "");
  return out;
}

std::string Settings::DumpText() { return Dump().dump(2, ' ', false, nlohmann::json::error_handler_t::replace); }

// Environment variables still apply afterwards, as they are not held in this state.
void Settings::Clear() {
  S().file = nlohmann::json::object();
  S().overrides = nlohmann::json::object();
  S().loadedFile.clear();
}
// Empty until a Load succeeds; LoadFromJson does not change it. The reference is to the live
// string, so a later Load or Clear alters what the caller sees.
const std::string& Settings::LoadedFile() { return S().loadedFile; }

}  // namespace engine
