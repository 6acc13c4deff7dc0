// Application: where data lives, the frame-rate target, the platform name,
// opening addresses in the device's browser or mail program, quitting.
#pragma once
#include <functional>
#include <string>
#include <vector>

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

  // Hands an http, https or mailto address to the platform's opener (on the
  // desktop `xdg-open`, started directly with the address as its one
  // argument, never through a shell). Any other scheme, an http address
  // without a host, or a control character is refused with one "APP:"
  // warning. Every call is recorded, refused ones too. True when the
  // opener took the address.
  static bool OpenURL(const std::string& url);
  // The address checks OpenURL applies; `why` says what is wrong.
  static bool IsOpenableUrl(const std::string& url, std::string* why = nullptr);

  struct OpenedUrl {
    std::string url;
    bool accepted = false;  // passed the checks and went to the opener
  };
  // Kept per run of the world: a reset starts an empty list.
  static void InstallState();
  static const std::vector<OpenedUrl>& OpenedUrls();
  static void ClearOpenedUrls();

  // Replaces what receives accepted addresses (tests, headless runs); the
  // opener answers whether it could start. An empty function restores the
  // desktop opener. Returns the previous one (empty when it was the default).
  using UrlOpener = std::function<bool(const std::string& url)>;
  static UrlOpener SetUrlOpener(UrlOpener opener);

  // Ends the real-time loop after the current frame.
  static void Quit();

private:
  static inline int targetFrameRate_ = -1;
};

// The desktop opener: starts `xdg-open url` as a detached process (reaped,
// so it leaves no zombie). False, with one "APP:" line, when it cannot start.
bool OpenWithDesktopOpener(const std::string& url);

}  // namespace engine
