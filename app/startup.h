// Start-up checks of the drovik executable: the data folder, the log file,
// the assets folder, the settings it reads and the start scene. Each check
// gives one line that says what is wrong and what to do about it.
#pragma once
#include <string>

namespace app {

// Makes `dir` if it is missing and checks that it is a folder we can write
// in. Empty when fine, else the message.
std::string CheckDataFolder(const std::string& dir);
// Empty when `dir` is a folder, else the message.
std::string CheckAssetsFolder(const std::string& dir);
// Opens drovik.log in `dir` for appending. Empty when fine, else the message.
std::string OpenLog(const std::string& dir);
// Sends the sound library's own error lines (a machine without a sound
// card prints many) to the log at debug level instead of the terminal.
void QuietSoundLibrary();

}  // namespace app
