/*
 * Holds the screen size, which changes either by request, resizing any open window to match, or by
 * notification.
 */
#include "engine/render/screen.h"

#include <SDL.h>

#include "engine/core/debug.h"

namespace engine {

namespace detail {
SDL_Window* CurrentWindow();
}

void Screen::SetResolution(int w, int h) {
  if (w < 1 || h < 1) {
    Debug::LogWarning("RENDER: refused the screen size " + std::to_string(w) + "x" + std::to_string(h));
    return;
  }
  width_ = w;
  height_ = h;
  if (SDL_Window* win = detail::CurrentWindow()) SDL_SetWindowSize(win, w, h);
}

// Only records the size: the window is not resized again in response.
void Screen::NotifyResized(int w, int h) {
  if (w < 1 || h < 1) return;
  width_ = w;
  height_ = h;
}

}  // namespace engine
