/*
 * Opens fonts through SDL_ttf, measures text for layout and renders it into textures. Measuring,
 * metrics and rendering all go through Open, which keeps one handle per path and pixel size until
 * Clear closes them. A font that cannot be opened gives callers false, null or the pixel size,
 * depending on the call.
 */
#include "engine/ui/font_cache.h"

#include <SDL_ttf.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/module_state.h"
#include "engine/platform/settings.h"
#include "engine/render/texture.h"

namespace engine {

namespace {
constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Measured sizes of texts: layout asks for the same words again at every
// rebuild, and shaping them is the dearest part of it. Bounded: emptied
// when full.
constexpr size_t MEASURE_CACHE_LIMIT = 8192;

struct FontState {
  bool ttfReady = false;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts;
  std::unordered_map<std::string, Vector2> measured;  // key: path, size and text
  int renders = 0;
};
FontState& F() {
  static FontState s;
  return s;
}

// The fonts that failed to open in this run, reported once each. A reset
// makes it afresh, so a font installed meanwhile is tried again; the opened
// fonts above are a device part and stay.
struct FontFailures : ModuleState {
  std::set<std::string> failed;
};
std::set<std::string>& Failed() { return EngineState<FontFailures>().failed; }

TTF_Font* Open(const std::string& path, int px) {
  FontState& s = F();
  // Clamping before the key is built lets sizes 0 and 1, or 1000 and 5000, share one handle.
  if (px < 1) px = 1;
  if (px > 1000) px = 1000;
  auto key = std::make_pair(path, px);
  if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;
  // Failures are kept by path alone, so one failed size rules out the others too, except those
  // already open, which are found above.
  if (Failed().count(path)) return nullptr;
  if (!s.ttfReady) {
    // TTF_WasInit is nonzero when the library was already started elsewhere, and then it is not
    // started again.
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      Debug::LogError(std::string("UI: the font library did not start: ") + TTF_GetError());
      Failed().insert(path);
      return nullptr;
    }
    s.ttfReady = true;
  }
  TTF_Font* f = TTF_OpenFont(path.c_str(), px);
  if (!f) {
    Debug::LogError("UI: cannot open font '" + path + "': " + TTF_GetError() + "; texts in it are skipped");
    Failed().insert(path);
    return nullptr;
  }
  s.fonts[key] = f;
  return f;
}
}  // namespace

std::string FontCache::DefaultFontPath() {
  std::string p = Settings::GetString("font", DEFAULT_FONT);
  return p.empty() ? DEFAULT_FONT : p;
}

bool FontCache::IsAvailable(const std::string& path) { return Open(path, 16) != nullptr; }

bool FontCache::Measure(const std::string& path, int px, const std::string& utf8, Vector2& size) {
  size = {};
  TTF_Font* f = Open(path, px);
  if (!f) return false;
  FontState& s = F();
  std::string key = path;
  // The zero bytes keep the parts apart: without them size 1 with text "23" and size 12 with text
  // "3" would share a key.
  key += '\0';
  key += std::to_string(px);
  key += '\0';
  key += utf8;
  if (auto it = s.measured.find(key); it != s.measured.end()) {
    size = it->second;
    return true;
  }
  int w = 0, h = 0;
  if (!utf8.empty() && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) return false;
  // Empty text has no width but keeps the font's height, so it measures as one blank line.
  size = {float(w), float(utf8.empty() ? TTF_FontHeight(f) : h)};
  if (s.measured.size() >= MEASURE_CACHE_LIMIT) s.measured.clear();
  s.measured.emplace(std::move(key), size);
  return true;
}

float FontCache::LineSkip(const std::string& path, int px) {
  TTF_Font* f = Open(path, px);
  // Without a font the requested size stands in for the line height, and Ascent falls back the
  // same way.
  return f ? float(TTF_FontLineSkip(f)) : float(px);
}

float FontCache::Ascent(const std::string& path, int px) {
  TTF_Font* f = Open(path, px);
  return f ? float(TTF_FontAscent(f)) : float(px);
}

std::shared_ptr<Texture> FontCache::Render(const std::string& path, int px, const std::string& utf8) {
  if (utf8.empty()) return nullptr;
  TTF_Font* f = Open(path, px);
  if (!f) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    Debug::LogWarning(std::string("UI: text could not be drawn: ") + TTF_GetError());
    return nullptr;
  }
  // Counts only texts that SDL_ttf really drew; empty texts, missing fonts and failed draws return
  // earlier.
  ++F().renders;
  return Texture::FromSurface(s);
}

void FontCache::InstallState() { Engine::InstallState<FontFailures>("ui.fonts"); }

int FontCache::renderCount() { return F().renders; }

void FontCache::Clear() {
  FontState& s = F();
  for (auto& [k, f] : s.fonts) TTF_CloseFont(f);
  s.fonts.clear();
  // Forgetting the failures lets those paths be tried again on the next request. The state may be
  // absent, hence the null test.
  if (auto* failures = CurrentState<FontFailures>()) failures->failed.clear();
  s.measured.clear();
}

}  // namespace engine
