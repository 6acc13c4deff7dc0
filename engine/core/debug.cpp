#include "engine/core/debug.h"

#include <cstdio>
#include <map>

#include "engine/core/object.h"

namespace engine {

namespace {
struct LogState {
  std::map<int, Debug::Listener> listeners;
  int nextId = 1;
  LogType filter = LogType::Log;
  bool toStderr = true;
  FILE* file = nullptr;
  std::string filePath;
  bool inListener = false;
};
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

const char* LogTypeName(LogType t) {
  switch (t) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
  }
  return "?";
}

void Debug::Write(LogType type, const std::string& message, const Object* context) {
  LogState& s = State();
  if (int(type) < int(s.filter)) return;
  std::string line = message;
  if (context) line += " (" + context->name + ")";
  if (s.toStderr) std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), line.c_str());
  if (s.file) {
    std::fprintf(s.file, "[%s] %s\n", LogTypeName(type), line.c_str());
    std::fflush(s.file);
  }
  if (s.inListener) return;  // a listener that logs must not recurse
  s.inListener = true;
  auto copy = s.listeners;   // listeners may add or remove listeners
  for (auto& [id, fn] : copy) {
    try {
      fn(type, line);
    } catch (...) {
    }
  }
  s.inListener = false;
}

void Debug::Log(const std::string& m, const Object* c) { Write(LogType::Log, m, c); }
void Debug::LogWarning(const std::string& m, const Object* c) { Write(LogType::Warning, m, c); }
void Debug::LogError(const std::string& m, const Object* c) { Write(LogType::Error, m, c); }
void Debug::LogException(const std::exception& e, const Object* c) {
  Write(LogType::Exception, std::string("exception: ") + e.what(), c);
}
void Debug::LogException(std::exception_ptr e, const Object* c) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogException(ex, c);
  } catch (...) {
    Write(LogType::Exception, "exception: unknown", c);
  }
}

int Debug::AddListener(Listener l) {
  int id = State().nextId++;
  State().listeners[id] = std::move(l);
  return id;
}
void Debug::RemoveListener(int id) { State().listeners.erase(id); }
void Debug::SetFilterLogType(LogType m) { State().filter = m; }
LogType Debug::GetFilterLogType() { return State().filter; }
void Debug::SetStderrEnabled(bool e) { State().toStderr = e; }
bool Debug::OpenLogFile(const std::string& path) {
  CloseLogFile();
  State().file = std::fopen(path.c_str(), "a");
  if (State().file) State().filePath = path;
  return State().file != nullptr;
}
void Debug::CloseLogFile() {
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
  State().filePath.clear();
}
const std::string& Debug::LogFilePath() { return State().filePath; }

}  // namespace engine
