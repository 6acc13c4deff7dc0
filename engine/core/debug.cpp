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

std::string EscapeLogText(const std::string& text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char c) {
    static const char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[c >> 4];
    out += HEX[c & 15];
  };
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      bool control = c < 0x20 || c == 0x7f;
      if (control && !(keepLines && (c == '\n' || c == '\t'))) escape(c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The length of a well-formed sequence starting here (overlong forms, surrogates and code
    // points past U+10FFFF are not well-formed), or 0.
    size_t len = 0;
    if (c >= 0xc2 && c <= 0xdf) len = 2;
    else if (c >= 0xe0 && c <= 0xef) len = 3;
    else if (c >= 0xf0 && c <= 0xf4) len = 4;
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xc0) == 0x80;
    if (ok && len == 3) {
      unsigned char d = p[i + 1];
      ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
    }
    if (ok && len == 4) {
      unsigned char d = p[i + 1];
      ok = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
    }
    // C1 controls (U+0080 to U+009F) act on terminals as ESC sequences do.
    if (ok && c == 0xc2 && p[i + 1] < 0xa0) ok = false;
    if (!ok) {
      escape(c);
      ++i;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

void Debug::Write(LogType type, const std::string& message, const Object* context) {
  LogState& s = State();
  if (int(type) < int(s.filter)) return;
  std::string line = message;
  if (context) line += " (" + context->name + ")";
  line = EscapeLogText(MaskAddressPasswords(line), true);
  // A message of several lines is written with its later lines indented: only an entry's first
  // line starts with its level.
  std::string written = line;
  for (size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1)) written.insert(at + 1, "  ");
  if (s.toStderr && int(type) >= int(s.stderrLevel)) std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), written.c_str());
  if (s.file && int(type) >= int(s.fileLevel)) {
    std::fprintf(s.file, "[%s] %s\n", LogTypeName(type), written.c_str());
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
