// The engine's log: levels, listeners, a global filter and two sinks
// (stderr and a log file in the persistent data folder).
#pragma once
#include <exception>
#include <functional>
#include <string>

namespace engine {

class Object;

// Severity order: Log < Warning < Error < Exception.
enum class LogType { Log = 0, Warning = 1, Error = 2, Exception = 3 };

const char* LogTypeName(LogType t);

class Debug {
public:
  using Listener = std::function<void(LogType type, const std::string& message)>;

  static void Log(const std::string& message, const Object* context = nullptr);
  static void LogWarning(const std::string& message, const Object* context = nullptr);
  static void LogError(const std::string& message, const Object* context = nullptr);
  static void LogException(const std::exception& e, const Object* context = nullptr);
  static void LogException(std::exception_ptr e, const Object* context = nullptr);

  // Listeners see every message that passes the filter, in the order logged.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // From now on only messages at or above this level pass (default Log: all).
  static void SetFilterLogType(LogType minimum);
  static LogType GetFilterLogType();

  // Sinks. stderr is on by default; the file sink appends to `path`.
  static void SetStderrEnabled(bool enabled);
  static bool OpenLogFile(const std::string& path);
  static void CloseLogFile();
  static const std::string& LogFilePath();

  static void Write(LogType type, const std::string& message, const Object* context);
};

}  // namespace engine
