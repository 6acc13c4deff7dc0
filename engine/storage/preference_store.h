// PreferenceStore: the key-value preference store (ints, floats, texts) kept in
// "prefs.sqlite" in the persistent data folder, with a protected area whose
// values are encrypted (AES-256-GCM) under a per-install key file.
//
// Every write is committed before the call returns, so values survive a crash
// or a restart. The store opens itself on first use. Main thread only.
// A file found damaged, or one that reads but refuses writes (opened
// read-only, a schema that rejects our statements), is kept beside the new
// one as prefs.sqlite.corrupt (then .corrupt.2, ...; none is overwritten);
// the values of an unwritable one are copied into the new file. The file and
// its journals (-wal, -shm) are readable by their owner only.
#pragma once
#include <string>

namespace engine {

class PreferenceStore {
public:
  // Plain values. A key holds one value of one kind; setting another kind
  // replaces it, and reading it as a different kind gives the default.
  // Writes answer false (with a "STORAGE:" error) when nothing was stored.
  static bool SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static bool SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static bool SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static bool DeleteKey(const std::string& key);
  // Removes every plain and protected value (the install key is kept).
  static bool DeleteAll();
  // Writes are already durable; kept so callers can say where they expect it.
  static void Save();

  // Protected area for credentials: a namespace of its own, separate from the
  // plain keys. Values are encrypted with the key name bound to them; a value
  // that fails to decrypt reads as absent (with a "STORAGE:" warning).
  // Values of protected keys never reach the log.
  static bool SetProtectedString(const std::string& key, const std::string& value);
  static std::string GetProtectedString(const std::string& key, const std::string& defaultValue = "");
  static bool HasProtectedKey(const std::string& key);
  static bool DeleteProtectedKey(const std::string& key);

  // Closes the file; the next call reopens it. Reopen closes and opens at
  // once (as a restart would) and returns false if the store is unusable.
  static void Close();
  static bool Reopen();
  // Full paths of the preference file and of the install key file.
  static std::string FilePath();
  static std::string KeyFilePath();
};

}  // namespace engine
