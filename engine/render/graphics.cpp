/*
 * Turns cameras and renderers into a picture, in a window or on an off-screen surface, through one
 * shared SDL renderer. RenderFrame emits a clear, then each orthographic camera's background and
 * renderers, then the overlay passes; their drawing calls reach Emit, which runs a command at once
 * or records it. A recorded frame that matches the last one drawn is usually left out. Callers use
 * pixels with a bottom-left origin, and y is flipped here for SDL. Drawing calls do nothing until
 * EnableOffscreen or OpenWindow has made a renderer.
 */
#include "engine/render/graphics.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/detail/draw_commands.h"
#include "engine/render/detail/graphics_internal.h"
#include "engine/render/detail/render_run.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

struct OverlayPass {
  int id;
  int order;
  std::function<void()> fn;
};

// The device part of the render module: the window, the SDL renderer, the
// off-screen target and the overlay passes modules add at install. It
// outlives a reset; each run's renderers and cameras are in RenderRun
// (detail/render_run.h), whose end puts this back as the run found it.
struct GraphicsState {
  bool installed = false;
  // The backend Install really got, not the one asked for: it stays Null when the window or
  // surface could not be made. EndRun compares against it.
  GraphicsBackend start = GraphicsBackend::Null;
  int startW = 0, startH = 0;  // the resolution a run starts with (not a window's)
  GraphicsBackend current = GraphicsBackend::Null;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Owned here. The software renderer draws straight into this surface, so the surface must
  // outlive it.
  SDL_Surface* target = nullptr;  // off-screen pixels
  uint64_t generation = 1;
  int framesDrawn = 0;
  int outW = 0, outH = 0;         // size of the frame being drawn
  int nextPassId = 1;
  std::vector<OverlayPass> passes;
  // Set by the first refused mesh and not cleared again, so a bad mesh drawn every frame logs one
  // warning only.
  bool geometryWarned = false;
  // True when OpenWindow started SDL video itself; only then does Shutdown stop it.
  bool sdlVideo = false;

  // Unchanged frames (see detail/draw_commands.h). While `recording`, the
  // drawing calls go to `commands`; `shown` is the last frame drawn.
  std::optional<bool> skipUnchanged;  // unset: on for the window only
  bool recording = false;
  // The commands in `shown` keep their textures held, so RedrawShown can run them again later.
  std::vector<detail::DrawCommand> commands, shown;
  uint64_t shownDigest = 0;
  bool haveShown = false;
  bool redraw = true;         // the next frame is drawn even if unchanged
  bool lastSkipped = false;   // the renderer does not hold the last frame
  int skippedInARow = 0;
  int framesSkipped = 0;
};

// An unchanged picture is still drawn again after this many frames left out
// (a second at 60 frames a second), in case the window system lost it
// without saying so.
constexpr int MAX_FRAMES_SKIPPED_IN_A_ROW = 59;

GraphicsState& G() {
  static GraphicsState g;
  return g;
}

// The renderer goes before the surface it draws into. Calling this with nothing to destroy is
// fine, though the generation still moves on.
void DestroyRenderer() {
  GraphicsState& g = G();
  if (g.renderer) SDL_DestroyRenderer(g.renderer);
  g.renderer = nullptr;
  ++g.generation;  // every texture's GPU copy died with the renderer
  if (g.target) SDL_FreeSurface(g.target);
  g.target = nullptr;
}

// Replaces any current renderer, so textures need new GPU copies afterwards. On failure both the
// renderer and the target are null, which makes DrawingNow false; setting `current` is left to the
// caller.
bool MakeOffscreen(int w, int h) {
  GraphicsState& g = G();
  DestroyRenderer();
  g.target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!g.target) {
    Debug::LogError(std::string("RENDER: cannot create the off-screen surface: ") + SDL_GetError());
    return false;
  }
  g.renderer = SDL_CreateSoftwareRenderer(g.target);
  if (!g.renderer) {
    Debug::LogError(std::string("RENDER: cannot create the software renderer: ") + SDL_GetError());
    SDL_FreeSurface(g.target);
    g.target = nullptr;
    return false;
  }
  // Execute assumes BLEND as the resting mode and only switches away from it for a single fill, so
  // each new renderer has to start with it.
  SDL_SetRenderDrawBlendMode(g.renderer, SDL_BLENDMODE_BLEND);
  g.outW = w;
  g.outH = h;
  return true;
}

// Flips a bottom-left rectangle to SDL's top-left origin. In a frame 600 pixels high, y = 100 with
// height 50 gives 600 - 100 - 50 = 450, the distance from the top of the frame to the rectangle's
// upper edge. It depends on outH, so UpdateOutputSize must run before a frame's first conversion.
SDL_FRect ToSdl(const Rect& r) {
  return SDL_FRect{r.x, float(G().outH) - r.y - r.height, r.width, r.height};
}

bool DrawingNow() { return G().renderer != nullptr && G().current != GraphicsBackend::Null; }

// Size flows in opposite directions for the two backends: off-screen, Screen decides and the
// surface is rebuilt to match; with a window, the renderer's real output size decides and Screen
// is told. A window reporting zero width or height keeps the last good size.
void UpdateOutputSize() {
  GraphicsState& g = G();
  if (g.current == GraphicsBackend::Offscreen) {
    if (Screen::width() != g.outW || Screen::height() != g.outH) MakeOffscreen(Screen::width(), Screen::height());
  } else if (g.current == GraphicsBackend::Window && g.renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(g.renderer, &w, &h);
    if (w > 0 && h > 0) {
      g.outW = w;
      g.outH = h;
      Screen::NotifyResized(w, h);
    }
  }
}

// Runs a drawing call now, or keeps it while a frame is recorded.
void Emit(detail::DrawCommand&& c) {
  GraphicsState& g = G();
  if (g.recording) g.commands.push_back(std::move(c));
  else if (g.renderer) detail::Execute(g.renderer, c);
}

void EmitClip(const SDL_Rect* clip) {
  detail::DrawCommand c;
  c.kind = detail::DrawCommand::Kind::Clip;
  c.hasClip = clip != nullptr;
  if (clip) c.clip = *clip;
  Emit(std::move(c));
}

// An explicit setting wins; otherwise only a window skips, as presenting is the cost to be saved
// there.
bool SkipsUnchanged() {
  const GraphicsState& g = G();
  return g.skipUnchanged.value_or(g.current == GraphicsBackend::Window);
}

// A window event after which the picture must be drawn again.
int WindowEventWatch(void*, SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return 0;
  switch (e->window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: G().redraw = true; break;
    default: break;
  }
  return 0;
}

// Draws the last recorded frame into the renderer again (before reading it
// after a frame that was skipped).
void RedrawShown() {
  GraphicsState& g = G();
  if (!g.lastSkipped || !g.renderer) return;
  for (const detail::DrawCommand& c : g.shown) detail::Execute(g.renderer, c);
  SDL_RenderSetClipRect(g.renderer, nullptr);
  g.lastSkipped = false;
}

}  // namespace

namespace detail {
SDL_Renderer* CurrentRenderer() { return DrawingNow() ? G().renderer : nullptr; }
uint64_t CurrentRendererGeneration() { return G().generation; }
SDL_Window* CurrentWindow() { return G().window; }
}  // namespace detail

GraphicsBackend Graphics::backend() { return G().current; }
bool Graphics::isDrawing() { return DrawingNow(); }
int Graphics::framesDrawn() { return G().framesDrawn; }
int Graphics::framesSkipped() { return G().framesSkipped; }
// The redraw flag matters when skipping is turned on again: frames drawn without recording do not
// update `shown`, so comparing with it could match a picture that has since been replaced.
// Unrecorded frames leave the flag set, so it lasts until the next recorded one.
void Graphics::SetSkipUnchangedFrames(std::optional<bool> on) {
  G().skipUnchanged = on;
  G().redraw = true;
}
void Graphics::RequestRedraw() { G().redraw = true; }

bool Graphics::windowVisible() {
  SDL_Window* w = G().window;
  return w && !(SDL_GetWindowFlags(w) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

// Accepts sizes from 1 to 16384 a side, and only while no window is open. Screen is set to the
// same size as the surface, otherwise the next UpdateOutputSize would see a difference and build
// it again.
bool Graphics::EnableOffscreen(int w, int h) {
  GraphicsState& g = G();
  if (w < 1 || h < 1 || w > 16384 || h > 16384) {
    Debug::LogError("RENDER: refused the off-screen size " + std::to_string(w) + "x" + std::to_string(h));
    return false;
  }
  if (g.window) {
    Debug::LogError("RENDER: a window is open; frames are read from the window instead of an off-screen surface");
    return false;
  }
  Screen::SetResolution(w, h);
  if (!MakeOffscreen(w, h)) {
    g.current = GraphicsBackend::Null;
    return false;
  }
  g.current = GraphicsBackend::Offscreen;
  return true;
}

void Graphics::DisableOffscreen() {
  GraphicsState& g = G();
  if (g.current != GraphicsBackend::Offscreen) return;
  DestroyRenderer();
  g.current = g.window ? GraphicsBackend::Window : GraphicsBackend::Null;
}

// Succeeds at once when a window is already open, ignoring the new title and size. An off-screen
// renderer is given up in favour of the window's.
bool Graphics::OpenWindow(const std::string& title, int w, int h) {
  GraphicsState& g = G();
  if (g.window) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      Debug::LogError(std::string("RENDER: cannot start SDL video: ") + SDL_GetError());
      return false;
    }
    g.sdlVideo = true;
  }
  g.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!g.window) {
    Debug::LogError(std::string("RENDER: cannot open the window: ") + SDL_GetError());
    return false;
  }
  DestroyRenderer();
  g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_ACCELERATED);
  // Falls back to SDL's software renderer on machines where no accelerated one can be made.
  if (!g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g.renderer) {
    Debug::LogError(std::string("RENDER: cannot create a renderer for the window: ") + SDL_GetError());
    SDL_DestroyWindow(g.window);
    g.window = nullptr;
    return false;
  }
  SDL_SetRenderDrawBlendMode(g.renderer, SDL_BLENDMODE_BLEND);
  g.current = GraphicsBackend::Window;
  g.redraw = true;
  SDL_AddEventWatch(&WindowEventWatch, nullptr);
  // On a high-density display the output can have more pixels than the w and h asked for, so
  // Screen learns the real size before the first frame.
  UpdateOutputSize();
  return true;
}

void Graphics::CloseWindow() {
  GraphicsState& g = G();
  if (!g.window) return;
  // The renderer belongs to the window and has to be destroyed before it.
  if (g.current == GraphicsBackend::Window) DestroyRenderer();
  SDL_DelEventWatch(&WindowEventWatch, nullptr);
  SDL_DestroyWindow(g.window);
  g.window = nullptr;
  if (g.current == GraphicsBackend::Window) g.current = GraphicsBackend::Null;
}

void Graphics::Install(GraphicsBackend startBackend, const std::string& title, int w, int h) {
  GraphicsState& g = G();
  g.installed = true;
  g.startW = w;
  g.startH = h;
  Screen::SetResolution(w, h);
  // Stays Null unless the chosen backend opens, so a failed start leaves the module running
  // without drawing.
  g.start = GraphicsBackend::Null;
  if (startBackend == GraphicsBackend::Window && OpenWindow(title, w, h)) g.start = GraphicsBackend::Window;
  else if (startBackend == GraphicsBackend::Offscreen && EnableOffscreen(w, h)) g.start = GraphicsBackend::Offscreen;
}

void Graphics::Shutdown() {
  GraphicsState& g = G();
  CloseWindow();
  DestroyRenderer();
  g.current = GraphicsBackend::Null;
  if (g.sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  g.sdlVideo = false;
  // From here on EndRun returns at once, so a run's state freed after the shutdown changes
  // nothing.
  g.installed = false;
}

void Graphics::EndRun() {
  GraphicsState& g = G();
  if (!g.installed) return;
  // Only an off-screen target that the run switched on itself is removed; one that Install made is
  // kept for the next run.
  if (g.current == GraphicsBackend::Offscreen && g.start != GraphicsBackend::Offscreen) DisableOffscreen();
  SDL_Renderer* r = detail::CurrentRenderer();
  if (r) SDL_RenderSetClipRect(r, nullptr);
  // With a window, its real size rules and Screen is left alone. An off-screen surface of another
  // size is rebuilt by the next frame's UpdateOutputSize.
  if (g.current != GraphicsBackend::Window) Screen::SetResolution(g.startW, g.startH);
}

detail::RenderRun::~RenderRun() { Graphics::EndRun(); }

// Lower orders run first and so lie underneath. The stable sort keeps passes of equal order as
// they were added: orders 10, 5, 10 run as 5, first 10, second 10. The returned id is what
// RemoveOverlayPass takes, and ids are not reused.
int Graphics::AddOverlayPass(int order, std::function<void()> fn) {
  GraphicsState& g = G();
  int id = g.nextPassId++;
  g.passes.push_back({id, order, std::move(fn)});
  std::stable_sort(g.passes.begin(), g.passes.end(), [](const OverlayPass& a, const OverlayPass& b) {
    return a.order < b.order;
  });
  return id;
}

void Graphics::RemoveOverlayPass(int id) {
  auto& p = G().passes;
  p.erase(std::remove_if(p.begin(), p.end(), [id](const OverlayPass& x) { return x.id == id; }), p.end());
}

// Produces at most one frame, and returns early when there is nothing to draw on or the window
// cannot be seen. Whether to record is settled once at the start, so a frame is either recorded
// whole or run directly.
void Graphics::RenderFrame() {
  GraphicsState& g = G();
  if (!DrawingNow()) return;
  // A hidden or minimised window shows nothing: it is drawn again when it comes back.
  if (g.current == GraphicsBackend::Window && !windowVisible()) return;
  const int oldW = g.outW, oldH = g.outH;
  UpdateOutputSize();
  if (!g.renderer) return;
  if (g.outW != oldW || g.outH != oldH) g.redraw = true;
  SDL_Renderer* r = g.renderer;
  g.recording = SkipsUnchanged();
  g.commands.clear();
  // A clip left by a drawing call outside the frame must not cut off this one.
  EmitClip(nullptr);
  Emit(detail::DrawCommand{});  // clear to black

  std::vector<Camera*> cams = Camera::allCameras();
  // Cameras of equal depth keep their creation order, so the later one draws on top.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

  if (!cams.empty()) {
    // Sorting is the same for every camera: they all look down +z, so
    // "farther first" is "larger z first".
    std::vector<Renderer*> list;
    for (Renderer* rd : Renderer::Registry())
      if (rd->isVisible()) list.push_back(rd);
    // Each z is read once here instead of in every comparison of the sort.
    std::vector<std::pair<float, Renderer*>> keyed;
    keyed.reserve(list.size());
    for (Renderer* rd : list) keyed.emplace_back(rd->transform()->position().z, rd);
    // Sorting layer counts first, then sorting order, then distance, then age. With equal layer
    // and order, an object at z = 5 is drawn before one at z = 2, which then covers it. The
    // creation serial settles the remaining ties, so objects at the same depth do not swap places
    // between frames.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      const Renderer* x = a.second;
      const Renderer* y = b.second;
      if (x->sortingLayer != y->sortingLayer) return x->sortingLayer < y->sortingLayer;
      if (x->sortingOrder != y->sortingOrder) return x->sortingOrder < y->sortingOrder;
      if (a.first != b.first) return a.first > b.first;
      return x->creationSerial() < y->creationSerial();
    });

    for (Camera* cam : cams) {
      if (!cam->orthographic) continue;
      Rect vp = cam->pixelRect();
      SDL_FRect fvp = ToSdl(vp);
      SDL_Rect clip{int(std::floor(fvp.x)), int(std::floor(fvp.y)), int(std::ceil(fvp.w)), int(std::ceil(fvp.h))};
      EmitClip(&clip);
      // The other clear flags leave what earlier cameras drew, so this camera draws over it. The
      // fill uses the same rounded rectangle as the clip, so the two agree to the pixel.
      if (cam->clearFlags == CameraClearFlags::SolidColor) {
        Color c = cam->backgroundColor;
        detail::DrawCommand fill;
        fill.kind = detail::DrawCommand::Kind::Fill;
        fill.color = SDL_Color{c.R8(), c.G8(), c.B8(), c.A8()};
        fill.blend = false;
        fill.rect = SDL_FRect{float(clip.x), float(clip.y), float(clip.w), float(clip.h)};
        Emit(std::move(fill));
      }
      RenderView view;
      view.camera = cam;
      // An orthographic view maps world to screen evenly, so three points describe it: where the
      // origin lands and how far one unit along x and y moves on screen. For an unrotated camera
      // of size 5 on a viewport 600 pixels high, ten units span the height and axisY is (0, 60).
      Vector3 o = cam->WorldToScreenPoint({0, 0, 0});
      Vector3 ex = cam->WorldToScreenPoint({1, 0, 0});
      Vector3 ey = cam->WorldToScreenPoint({0, 1, 0});
      view.origin = {o.x, o.y};
      view.axisX = Vector2{ex.x, ex.y} - view.origin;
      view.axisY = Vector2{ey.x, ey.y} - view.origin;
      float camZ = cam->transform()->position().z;
      for (auto& [z, rd] : keyed) {
        int layer = rd->gameObject()->layer();
        // A mask of 5 has bits 0 and 2 set, so it draws layers 0 and 2 and passes over layer 1. A
        // layer outside 0 to 31 has no bit and is not culled by the mask.
        if (layer >= 0 && layer < 32 && !(cam->cullingMask & (1 << layer))) continue;
        // Depth along the view: a camera at z = -10 sees an object at z = 0 at distance 10.
        // Objects behind the camera come out negative, so a positive near plane drops them.
        float dist = z - camZ;
        if (dist < cam->nearClipPlane || dist > cam->farClipPlane) continue;
        SafeCall(rd, [&, drawn = rd] { drawn->Render(view); });
      }
    }
    // The overlay passes are not bound to the last camera's viewport.
    EmitClip(nullptr);
  }

  // Copy: a pass may add or remove passes while it runs.
  std::vector<OverlayPass> passes = g.passes;
  for (auto& p : passes) {
    SafeCall(nullptr, [&] { p.fn(); });
    // A clip set by one pass must not reach the next.
    EmitClip(nullptr);
  }

  if (g.recording) {
    g.recording = false;
    const uint64_t digest = detail::DigestOf(g.commands);
    // All the conditions must hold to leave the frame out; the command count is a cheap second
    // check beside the digest. The counter admits 59 skips, from 0 to 58, and the 60th unchanged
    // frame is drawn.
    if (g.haveShown && !g.redraw && digest == g.shownDigest && g.commands.size() == g.shown.size() &&
        g.skippedInARow < MAX_FRAMES_SKIPPED_IN_A_ROW) {
      // The same picture as the one on the screen: nothing to draw or present.
      ++g.framesSkipped;
      ++g.skippedInARow;
      // Tells ReadPixel and SavePNG to replay `shown` before they read.
      g.lastSkipped = true;
      g.commands.clear();
      return;
    }
    for (const detail::DrawCommand& c : g.commands) detail::Execute(r, c);
    // The swap keeps this frame for later comparison and replay; clearing the other list then lets
    // go of the textures the previous frame held.
    g.shown.swap(g.commands);
    g.commands.clear();
    g.shownDigest = digest;
    g.haveShown = true;
    g.redraw = false;
    g.skippedInARow = 0;
  }
  g.lastSkipped = false;
  if (g.current == GraphicsBackend::Window) SDL_RenderPresent(r);
  else SDL_RenderFlush(r);
  ++g.framesDrawn;
}

// Takes x and y from the bottom left, so in a frame 600 pixels high y = 0 reads row 599. A point
// outside the frame, a failed read or no renderer gives the clear colour.
Color Graphics::ReadPixel(int x, int y) {
  GraphicsState& g = G();
  if (!DrawingNow() || x < 0 || y < 0 || x >= g.outW || y >= g.outH) return Color::clear();
  RedrawShown();
  int sy = g.outH - 1 - y;
  if (g.target) {
    SDL_RenderFlush(g.renderer);
    // Rows are stepped by pitch, which may be larger than four bytes times the width.
    Uint32 px = *reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(g.target->pixels) +
                                                 size_t(sy) * g.target->pitch + size_t(x) * 4);
    Uint8 r, gg, b, a;
    SDL_GetRGBA(px, g.target->format, &r, &gg, &b, &a);
    return Color::FromBytes(r, gg, b, a);
  }
  Uint32 px = 0;
  SDL_Rect one{x, sy, 1, 1};
  if (SDL_RenderReadPixels(g.renderer, &one, SDL_PIXELFORMAT_RGBA32, &px, 4) != 0) return Color::clear();
  // RGBA32 names a byte order, so the bytes are red, green, blue, alpha on either endianness.
  const auto* b = reinterpret_cast<const uint8_t*>(&px);
  return Color::FromBytes(b[0], b[1], b[2], b[3]);
}

bool Graphics::SavePNG(const std::string& path) {
  GraphicsState& g = G();
  if (!DrawingNow()) {
    Debug::LogError("RENDER: no frame to save to '" + path + "' (nothing is drawn headless without an off-screen target)");
    return false;
  }
  RedrawShown();
  // `shot` only borrows the off-screen target; `owned` is set when a copy is read from the window,
  // and it alone is freed here.
  SDL_Surface* shot = g.target;
  SDL_Surface* owned = nullptr;
  if (g.target) {
    SDL_RenderFlush(g.renderer);
  } else {
    owned = SDL_CreateRGBSurfaceWithFormat(0, g.outW, g.outH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!owned || SDL_RenderReadPixels(g.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, owned->pixels, owned->pitch) != 0) {
      Debug::LogError(std::string("RENDER: cannot read the frame: ") + SDL_GetError());
      if (owned) SDL_FreeSurface(owned);
      return false;
    }
    shot = owned;
  }
  bool ok = IMG_SavePNG(shot, path.c_str()) == 0;
  if (!ok) Debug::LogError("RENDER: cannot write '" + path + "': " + IMG_GetError());
  if (owned) SDL_FreeSurface(owned);
  return ok;
}

// ---- drawing calls ----

void Graphics::FillRect(const Rect& pixels, Color c) {
  if (!detail::CurrentRenderer()) return;
  detail::DrawCommand fill;
  fill.kind = detail::DrawCommand::Kind::Fill;
  fill.rect = ToSdl(pixels);
  fill.color = SDL_Color{c.R8(), c.G8(), c.B8(), c.A8()};
  Emit(std::move(fill));
}

void Graphics::DrawTexture(const Texture& texture, const Rect& px, const Rect& uv, Color tint) {
  if (!detail::CurrentRenderer()) return;
  // Corners run from the bottom left round to the top left; the two triangles share the diagonal
  // from corner 0 to corner 2.
  std::vector<DrawVertex> v{
      {{px.xMin(), px.yMin()}, tint, {uv.xMin(), uv.yMin()}},
      {{px.xMax(), px.yMin()}, tint, {uv.xMax(), uv.yMin()}},
      {{px.xMax(), px.yMax()}, tint, {uv.xMax(), uv.yMax()}},
      {{px.xMin(), px.yMax()}, tint, {uv.xMin(), uv.yMax()}},
  };
  DrawGeometry(&texture, v, {0, 1, 2, 0, 2, 3});
}

// Checks the whole mesh before anything is emitted, so a bad one is dropped entirely and not drawn
// in part. Without indices the vertices are taken three at a time: four vertices alone are
// refused, while the same four with six indices make two triangles.
void Graphics::DrawGeometry(const Texture* texture, const std::vector<DrawVertex>& vertices,
                            const std::vector<int>& indices) {
  SDL_Renderer* r = detail::CurrentRenderer();
  if (!r || vertices.empty()) return;
  GraphicsState& g = G();
  auto refuse = [&](const char* why) {
    if (!g.geometryWarned) Debug::LogWarning(std::string("RENDER: dropped a mesh draw: ") + why);
    g.geometryWarned = true;
  };
  if (indices.empty() ? vertices.size() % 3 != 0 : indices.size() % 3 != 0) return refuse("not whole triangles");
  for (int i : indices)
    if (i < 0 || size_t(i) >= vertices.size()) return refuse("an index out of range");
  detail::DrawCommand draw;
  draw.kind = detail::DrawCommand::Kind::Geometry;
  std::vector<SDL_Vertex>& sv = draw.vertices;
  sv.resize(vertices.size());
  float h = float(g.outH);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const DrawVertex& d = vertices[i];
    if (!std::isfinite(d.position.x) || !std::isfinite(d.position.y) || !std::isfinite(d.uv.x) ||
        !std::isfinite(d.uv.y))
      return refuse("a position that is not finite");
    sv[i].position = SDL_FPoint{d.position.x, h - d.position.y};
    sv[i].color = SDL_Color{d.color.R8(), d.color.G8(), d.color.B8(), d.color.A8()};
    // Texture coordinates also start at the bottom for callers and at the top for SDL, so v = 0.25
    // becomes 0.75.
    sv[i].tex_coord = SDL_FPoint{d.uv.x, 1.f - d.uv.y};
  }
  if (texture) {
    draw.native = const_cast<Texture*>(texture)->GetNative(r, g.generation);
    // A null native texture would make SDL draw plain coloured triangles, so the draw is left out
    // instead.
    if (!draw.native) return;
    draw.textureSerial = texture->serial();
    // Only a recorded draw outlives this call; one run directly is finished with the texture when
    // Emit returns.
    if (g.recording) draw.texture = texture->weak_from_this().lock();
  }
  draw.indices = indices;
  Emit(std::move(draw));
}

void Graphics::SetClipRect(std::optional<Rect> pixels) {
  if (!detail::CurrentRenderer()) return;
  if (!pixels) {
    EmitClip(nullptr);
    return;
  }
  SDL_FRect f = ToSdl(*pixels);
  // Rounds to the nearest pixel, and a negative width or height becomes 0. The clip stays in force
  // for later calls until it is replaced, cleared with nullopt, or reset by RenderFrame.
  SDL_Rect c{int(std::lround(f.x)), int(std::lround(f.y)), std::max(0, int(std::lround(f.w))),
             std::max(0, int(std::lround(f.h)))};
  EmitClip(&c);
}

}  // namespace engine
