// Screen: the size of the frame being drawn, in pixels. Screen coordinates
// have their origin at the bottom-left corner, x to the right, y up.
#pragma once

namespace engine {

class Screen {
public:
  // Pixels. Default: EngineOptions windowWidth × windowHeight (450 × 800).
  static int width() { return width_; }
  static int height() { return height_; }
  // Sets the frame size (tests, headless runs). With a window open the
  // window is resized; the off-screen target follows at the next frame.
  // Sizes below 1 are refused with a warning.
  static void SetResolution(int w, int h);
  // Window backend only: the window changed size under us.
  static void NotifyResized(int w, int h);

private:
  static inline int width_ = 450;
  static inline int height_ = 800;
};

}  // namespace engine
