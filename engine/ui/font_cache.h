// Fonts for UI texts, through SDL_ttf: opened once per file and pixel size
// and kept until the UI module shuts down. A font file that cannot be opened
// logs one "UI:" error (once per file) and every call on it fails softly.
#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

class Texture;

class FontCache {
public:
  // The font named by the setting "font", or the default Chinese-capable
  // font "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc".
  static std::string DefaultFontPath();
  // Whether the font file opens (at any size).
  static bool IsAvailable(const std::string& path);
  // Size in pixels of one line of `utf8` at `pixelSize`; false when the font is missing.
  static bool Measure(const std::string& path, int pixelSize, const std::string& utf8, Vector2& size);
  // Recommended distance between baselines, and the ascent, in pixels.
  static float LineSkip(const std::string& path, int pixelSize);
  static float Ascent(const std::string& path, int pixelSize);
  // White text on a transparent background, ready to tint; null when the font is missing.
  static std::shared_ptr<Texture> Render(const std::string& path, int pixelSize, const std::string& utf8);
  // Number of rasterisations so far (tests check the texture cache with it).
  static int renderCount();
  // Closes every font.
  static void Clear();
  // Installs the per-run list of fonts that failed to open (a reset lets a
  // missing font be tried and reported again).
  static void InstallState();
};

}  // namespace engine
