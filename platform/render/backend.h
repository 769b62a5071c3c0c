#pragma once
// Where draw lists go: an SDL window through SDL's accelerated renderer, an offscreen surface
// through SDL's software renderer, or nowhere.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/draw_list.h"

union SDL_Event;
struct SDL_Renderer;

namespace platform {

/// Pixels read back from a drawn frame, RGBA, rows top to bottom.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool empty() const { return rgba.empty(); }
  /// The colour at (x, y), y from the top; components 0..1.
  Color At(int x, int y) const;
  /// Writes a PNG; false (and a log line) on failure.
  bool SavePng(const std::string& path) const;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  /// Output size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// Clears, draws every batch, and with `readBack` returns the frame's pixels; presents it on a window
  /// (on a software GL driver a frame without read-back at the start of the next Draw).
  virtual Pixels Draw(const DrawList& list, Color clear, bool readBack) = 0;
  /// False for the null backend: nothing can be drawn.
  virtual bool canDraw() const { return true; }
  /// Offscreen backends: the output becomes w x h pixels at once (a replay reproduces a window's
  /// resize this way). False where the size is not the backend's own to set (a window: see SetSize).
  virtual bool Resize(int /*w*/, int /*h*/) { return false; }
  /// Makes the texture of `image` now, if the backend makes textures (a scene load readies its sheets
  /// before its first frame).
  virtual void Prepare(const TextureImage& /*image*/) {}
  /// Destroys the textures of images that are gone or released, now rather than at a later sweep.
  virtual void Trim() {}
  /// Whether a texture of `image` is held now (and not stale).
  virtual bool HasTexture(const TextureImage& /*image*/) const { return false; }
  /// Number of SDL_RenderGeometry calls of the last Draw.
  int lastGeometryCalls() const { return geometryCalls_; }

 protected:
  int geometryCalls_ = 0;
};

/// SDL's software renderer drawing into an offscreen surface of a fixed size.
std::unique_ptr<RenderBackend> MakeSoftwareBackend(int width, int height);
/// Draws nothing; every frame reads back empty.
std::unique_ptr<RenderBackend> MakeNullBackend(int width, int height);

struct WindowSettings {
  std::string title = "Scrapdrive";
  int width = 1280, height = 720;
  bool vsync = true;
  bool fullscreen = false;
  /// Keep the window hidden (benchmarks under Xvfb).
  bool hidden = false;
  /// Triangles handed to the GL driver before it is told to start drawing them (glFlush), so a
  /// software rasterizer's threads fill pixels while the rest of the frame is still being sent.
  /// 0 = decide from the driver: slices of 1,024 triangles on a software GL driver (Mesa's
  /// llvmpipe, softpipe), whole batches on a GPU (a mid-frame flush costs tiled mobile GPUs a
  /// pass); negative = whole batches always. With slices, a frame drawn without read-back is put
  /// on screen at the start of the next Draw, so the next frame's work overlaps its filling.
  int flushSliceTriangles = 0;
};

/// Window events the game can act on.
struct WindowEvents {
  std::function<void(bool focused)> onFocus;
  std::function<void(int w, int h)> onResize;
  std::function<void()> onQuit;
};

class WindowBackend : public RenderBackend {
 public:
  /// Opens a resizable window with SDL's accelerated renderer; nullptr if the video system or the
  /// renderer cannot start, with the reason in `why` when given, else in a log line.
  static std::unique_ptr<WindowBackend> Open(const WindowSettings& settings, std::string* why = nullptr);
  /// Drains SDL's event queue: handles resizing, focus, quit and the fullscreen toggle (F11,
  /// Alt+Enter), and passes every event to `forward` (input handling).
  virtual void PumpEvents(const std::function<void(const SDL_Event&)>& forward) = 0;
  virtual void ToggleFullscreen() = 0;
  /// Fullscreen on the desktop's mode, or a window.
  virtual void SetFullscreen(bool fullscreen) = 0;
  /// Waits for the display's refresh to show each frame, or not (where the driver lets it change).
  virtual void SetVsync(bool vsync) = 0;
  /// Asks for a window of w×h pixels; like a resize by the user, it is reported to `onResize`
  /// by a later PumpEvents once the window system has done it.
  virtual void SetSize(int w, int h) = 0;
  /// Draws a frame of w×h pixels scaled to fit the window (bars at the sides where the shapes
  /// differ); 0×0 draws at the window's own size again.
  virtual void SetLogicalSize(int w, int h) = 0;
  virtual bool fullscreen() const = 0;
  virtual bool focused() const = 0;
  virtual bool quitRequested() const = 0;
  /// The SDL renderer's name ("opengl", "opengles2", "software"...).
  virtual std::string rendererName() const = 0;
  /// The GL driver under it (GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"); empty if not GL.
  virtual std::string driverName() const = 0;
  /// Triangles sent between flushes; 0 when whole batches go out (see WindowSettings).
  virtual int flushSliceTriangles() const = 0;
  WindowEvents events;
};

}  // namespace platform
