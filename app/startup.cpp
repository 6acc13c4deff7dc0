/*
 * Checks the folders and the log at start-up and puts each problem in one line that names the path
 * and the option to change; an empty string means success. CheckDataFolder makes the folder that
 * OpenLog writes into, so it belongs first. With ALSA built in, QuietSoundLibrary installs a
 * handler that formats the library's errors for engine::Debug; without it, the call does nothing.
 */
#include "app/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/debug.h"

#ifdef DROVIK_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace app {

namespace fs = std::filesystem;

std::string CheckDataFolder(const std::string& dir) {
  const std::string fix = "; choose a writable folder with --data-dir";
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    // Missing parent folders are made too, and a failure lands in ec instead of being thrown.
    fs::create_directories(dir, ec);
    if (ec) return "cannot make the data folder " + dir + " (" + ec.message() + ")" + fix;
  }
  if (!fs::is_directory(dir, ec)) return "the data folder " + dir + " is not a folder" + fix;
  // Making files in a folder takes both write and search permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "the data folder " + dir + " is not writable (" + std::strerror(errno) + ")" + fix;
  return "";
}

std::string CheckAssetsFolder(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return "no assets folder at " + dir + "; give the packed assets folder (assets/ in the source tree) with --assets";
  return "";
}

std::string OpenLog(const std::string& dir) {
  const std::string path = dir + "/drovik.log";
  std::string why;
  if (engine::Debug::OpenLogFile(path, &why)) return "";
  return "cannot write the log file " + path + " (" + why + "); make it writable or choose another folder with --data-dir";
}

#ifdef DROVIK_HAVE_ALSA
namespace {
void SoundLibraryLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  // Longer messages are cut to 511 characters, as vsnprintf keeps one byte for the terminator.
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::string where = std::string(file ? file : "?") + ":" + std::to_string(line) + " " + (function ? function : "");
  engine::Debug::LogDebug("AUDIO: sound library: " + where + ": " + text +
                          (err ? std::string(" (") + snd_strerror(err) + ")" : ""));
}
}  // namespace

void QuietSoundLibrary() { snd_lib_error_set_handler(&SoundLibraryLine); }
#else
void QuietSoundLibrary() {}
#endif

}  // namespace app
