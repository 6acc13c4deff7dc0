#include "engine/core/debug.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/core/object.h"

namespace engine {

namespace {
struct LogState {
  std::map<int, Debug::Listener> listeners;
  int nextId = 1;
  LogType filter = LogType::Log;
  bool toStderr = true;
  LogType stderrLevel = LogType::Warning;
  LogType fileLevel = LogType::Debug;
  FILE* file = nullptr;
  std::string filePath;
  bool inListener = false;
};
LogState& State() {
  static LogState s;
  return s;
}

bool SchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}
}  // namespace

const char* LogTypeName(LogType t) {
  switch (t) {
    case LogType::Debug: return "debug";
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
  }
  return "?";
}

std::optional<LogType> ParseLogLevel(const std::string& name) {
  for (LogType t : {LogType::Debug, LogType::Log, LogType::Warning, LogType::Error})
    if (name == LogTypeName(t)) return t;
  return std::nullopt;
}

std::string MaskAddressPasswords(const std::string& text) {
  std::string out;
  size_t done = 0;
  for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
    if (at == 0 || !SchemeChar(text[at - 1])) continue;
    // The authority runs to the first '/', '?', '#', space or quote.
    size_t start = at + 3;
    size_t end = text.find_first_of("/?# \t\r\n\"'<>", start);
    if (end == std::string::npos) end = text.size();
    size_t atSign = text.rfind('@', end == 0 ? 0 : end - 1);
    if (atSign == std::string::npos || atSign < start) continue;
    size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > atSign) continue;
    out.append(text, done, colon + 1 - done);
    out += "***";
    done = atSign;
  }
  if (done == 0) return text;
  out.append(text, done, std::string::npos);
  return out;
}

void Debug::Write(LogType type, const std::string& message, const Object* context) {
  LogState& s = State();
  if (int(type) < int(s.filter)) return;
  std::string line = message;
  if (context) line += " (" + context->name + ")";
  line = MaskAddressPasswords(line);
  if (s.toStderr && int(type) >= int(s.stderrLevel)) std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), line.c_str());
  if (s.file && int(type) >= int(s.fileLevel)) {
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

void Debug::LogDebug(const std::string& m, const Object* c) { Write(LogType::Debug, m, c); }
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
void Debug::SetStderrLevel(LogType m) { State().stderrLevel = m; }
LogType Debug::StderrLevel() { return State().stderrLevel; }
void Debug::SetFileLevel(LogType m) { State().fileLevel = m; }
bool Debug::OpenLogFile(const std::string& path, std::string* error) {
  CloseLogFile();
  State().file = std::fopen(path.c_str(), "a");
  if (State().file) State().filePath = path;
  else if (error) *error = std::strerror(errno);
  return State().file != nullptr;
}
void Debug::CloseLogFile() {
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
  State().filePath.clear();
}
const std::string& Debug::LogFilePath() { return State().filePath; }

}  // namespace engine
