// The engine's log: levels, listeners, a global filter and two sinks
// (stderr and a log file in the persistent data folder), each sink with a
// level of its own. Every line is cleaned before it goes anywhere: the
// password part of an address ("https://user:secret@host") is masked, and
// control characters and invalid UTF-8 (which a server's reply or a file can
// carry into a message) are escaped, so that no text can forge or hide lines.
#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Object;

// Severity order: Debug < Log (information) < Warning < Error < Exception.
enum class LogType { Debug = -1, Log = 0, Warning = 1, Error = 2, Exception = 3 };

// "debug", "info", "warning", "error", "exception".
const char* LogTypeName(LogType t);
// The level named "debug", "info", "warning" or "error"; nullopt otherwise.
std::optional<LogType> ParseLogLevel(const std::string& name);

// `text` with the password of every address in it masked: "scheme://user:***@host".
std::string MaskAddressPasswords(const std::string& text);
// `text` with control characters (but line breaks and tabs when `keepLines`)
// and every byte of invalid UTF-8 written as "\xNN"; valid UTF-8 is kept.
std::string EscapeLogText(const std::string& text, bool keepLines = false);

class Debug {
public:
  using Listener = std::function<void(LogType type, const std::string& message)>;

  // Detail for whoever digs into the log file; not shown on stderr by default.
  static void LogDebug(const std::string& message, const Object* context = nullptr);
  static void Log(const std::string& message, const Object* context = nullptr);
  static void LogWarning(const std::string& message, const Object* context = nullptr);
  static void LogError(const std::string& message, const Object* context = nullptr);
  static void LogException(const std::exception& e, const Object* context = nullptr);
  static void LogException(std::exception_ptr e, const Object* context = nullptr);

  // Listeners see every message that passes the filter, in the order logged.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // From now on only messages at or above this level pass anywhere
  // (sinks and listeners). Default Log: debug lines are dropped unless a
  // program asks for them (the game does, for its log file).
  static void SetFilterLogType(LogType minimum);
  static LogType GetFilterLogType();

  // Sinks. stderr is on, at Warning, by default; the file sink appends to
  // `path` and keeps every level (Debug) unless told otherwise.
  static void SetStderrEnabled(bool enabled);
  static void SetStderrLevel(LogType minimum);
  static LogType StderrLevel();
  static void SetFileLevel(LogType minimum);
  // False (and no file sink) when the file cannot be opened for appending;
  // `error` then says why.
  static bool OpenLogFile(const std::string& path, std::string* error = nullptr);
  static void CloseLogFile();
  static const std::string& LogFilePath();

  static void Write(LogType type, const std::string& message, const Object* context);
};

}  // namespace engine
