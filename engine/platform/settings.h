// Settings: the one settings file (config/drovik.json) with overrides.
// Keys are dotted paths into the JSON ("server.base", "window.width").
// Precedence: --set key=value on the command line, then the environment
// variable DROVIK_<KEY> (dots become underscores, upper case), then the file.
// Values that are secrets (keys whose last part contains "key", "secret",
// "token" or "password", at any depth, inside arrays too) are never printed
// by Dump(), and neither is the password part of an address.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

class Settings {
public:
  // Loads the file; a missing or malformed file logs a warning and leaves
  // defaults. With `why`, nothing is logged: the reason goes there instead
  // (for a file the user named, whose failure ends the start).
  static bool Load(const std::string& file, std::string* why = nullptr);
  static void LoadFromJson(const nlohmann::json& doc);
  static void Set(const std::string& key, const nlohmann::json& value);
  // Parses "key=value": the value is JSON when it parses as JSON, else text.
  static bool SetFromText(const std::string& assignment);

  static std::string GetString(const std::string& key, const std::string& def = "");
  // A whole number in the int range; anything else (out of range, a
  // fraction, not a number) logs a "SETTINGS:" warning and gives `def`.
  static int GetInt(const std::string& key, int def = 0);
  // The whole number at `key` in [min, max]; `def` when the key is absent.
  // nullopt, with `error` saying what is wrong, for any other value.
  static std::optional<int> GetIntInRange(const std::string& key, int def, int min, int max, std::string& error);
  static double GetDouble(const std::string& key, double def = 0);
  static bool GetBool(const std::string& key, bool def = false);
  static bool Has(const std::string& key);
  static nlohmann::json Get(const std::string& key);
  static bool IsSecretKey(const std::string& key);
  // The settings in effect (file, then environment, then --set) with
  // secrets masked, for --print-settings. Print it with DumpText: a value
  // that is not valid UTF-8 is shown with replacement characters.
  static nlohmann::json Dump();
  static std::string DumpText();
  static void Clear();
  static const std::string& LoadedFile();
};

}  // namespace engine
