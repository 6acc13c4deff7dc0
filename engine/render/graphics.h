// Graphics: the frame's drawing target and the drawing calls every module
// uses (world renderers, UI canvases). All positions are screen pixels with
// the origin at the bottom-left, y up; texture coordinates are in [0, 1]
// with v = 0 at the bottom of the image.
//
// Backends: Null (headless default: nothing is drawn and the drawing calls
// return at once), Offscreen (a software renderer into an in-memory surface,
// readable and savable as PNG) and Window (SDL window, hardware if possible).
//
// One frame (FramePhase::Render): every enabled camera in depth order clears
// its viewport and draws its renderers; then the overlay passes run in their
// order (UI canvases hook in here).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Texture;

enum class GraphicsBackend { Null, Offscreen, Window };

// One vertex of DrawGeometry.
struct DrawVertex {
  Vector2 position;  // screen pixels, bottom-left origin
  Color color = Color::white();
  Vector2 uv;        // [0, 1], v = 0 at the image's bottom
};

class Graphics {
public:
  static GraphicsBackend backend();
  // True when drawing calls produce pixels (not the Null backend). Modules
  // skip expensive preparation (rasterising text) when this is false.
  static bool isDrawing();

  // Switches to a w × h off-screen target (also sets Screen to w × h).
  // Returns false with a "RENDER:" error when the surface cannot be made.
  static bool EnableOffscreen(int w, int h);
  // Back to the backend chosen at start (Null when headless).
  static void DisableOffscreen();
  // Opens the window (done by the render module when not headless).
  static bool OpenWindow(const std::string& title, int w, int h);
  static void CloseWindow();

  // Draws one frame now (the Render system does this every frame). In the
  // window, a frame whose drawing calls equal those of the picture already
  // shown is neither drawn nor presented (an idle screen costs next to
  // nothing); the picture is still drawn anew after 59 frames left out in
  // a row and after the window is uncovered, resized or restored. A hidden or
  // minimised window draws nothing.
  static void RenderFrame();
  // Frames drawn by a pixel-producing backend since start.
  static int framesDrawn();
  // Frames left out because they equalled the picture shown.
  static int framesSkipped();
  // Whether unchanged frames are left out: nullopt (the default) for the
  // window only; the off-screen target draws every frame unless asked.
  static void SetSkipUnchangedFrames(std::optional<bool> on);
  // The next frame is drawn even if unchanged.
  static void RequestRedraw();
  // A window is open and neither hidden nor minimised.
  static bool windowVisible();

  // Reading the last frame (Offscreen and Window). Pixel (0, 0) is the
  // bottom-left one; outside the frame or on the Null backend: clear (0,0,0,0).
  static Color ReadPixel(int x, int y);
  // Writes the last frame as PNG. False with a "RENDER:" error when there is
  // no frame (Null backend) or the file cannot be written.
  static bool SavePNG(const std::string& path);

  // Overlay passes: run after all cameras, lower order first (equal orders
  // in registration order). Returns an id for RemoveOverlayPass.
  static int AddOverlayPass(int order, std::function<void()> fn);
  static void RemoveOverlayPass(int id);

  // ---- drawing calls, valid inside a frame (camera renderers, overlay passes) ----
  // Solid rectangle (alpha blended).
  static void FillRect(const Rect& pixels, Color color);
  // Axis-aligned textured rectangle; `uv` selects the part of the texture.
  static void DrawTexture(const Texture& texture, const Rect& pixels, const Rect& uv = {0, 0, 1, 1},
                          Color tint = Color::white());
  // Triangles; `texture` null draws vertex colours only. `indices` empty:
  // the vertices taken three at a time. Bad indices or non-finite positions
  // drop the call with one "RENDER:" warning.
  static void DrawGeometry(const Texture* texture, const std::vector<DrawVertex>& vertices,
                           const std::vector<int>& indices = {});
  // Clipping in screen pixels (UI masks); nullopt clears it.
  static void SetClipRect(std::optional<Rect> pixels);

  // Installed by the render module; tests use them to bracket a scene.
  static void Install(GraphicsBackend startBackend, const std::string& title, int w, int h);
  static void Shutdown();
  // The end of a run (the render state freed by a reset): an off-screen
  // target the run switched to goes back to the start backend, the clip is
  // cleared and, without a window, the resolution is the start one again.
  static void EndRun();
};

}  // namespace engine
