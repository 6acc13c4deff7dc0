// Application: where data lives, the frame-rate target, the platform name.
#pragma once
#include <string>

namespace engine {

class Application {
public:
  // Folder for preferences, logs and downloads. Default: $XDG_DATA_HOME/drovik
  // (or ~/.local/share/drovik); --data-dir overrides it. Created on demand.
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(const std::string& dir);
  // The packed assets folder.
  static const std::string& streamingAssetsPath();
  static void SetStreamingAssetsPath(const std::string& dir);

  // Frames per second the real-time loop aims for; -1 means the default (60).
  static int targetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // "Linux" on the desktop, "Android" on a device.
  static std::string platform();
  static bool isEditor() { return false; }
  static bool isMobilePlatform();

private:
  static inline int targetFrameRate_ = -1;
};

}  // namespace engine
