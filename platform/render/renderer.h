#pragma once
// The renderer subsystem: visibility every frame, drawing when a frame is wanted.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/content_use.h"
#include "platform/core/runtime.h"
#include "platform/render/backend.h"
#include "platform/render/visual.h"

namespace platform {

/// Something drawn over the world in screen space (the UI canvas).
class OverlaySource {
 public:
  virtual ~OverlaySource() = default;
  virtual void BuildOverlay(DrawList& list, int screenW, int screenH) = 0;
};

struct RendererSettings {
  int width = 1280, height = 720;
  /// Headless: SDL's software renderer on an offscreen surface; frames are rasterized only when a
  /// screenshot asks for one. Otherwise a window with the accelerated renderer; where none opens (no
  /// display), one warning says why and the renderer goes on headless.
  bool headless = true;
  /// Headless (asked for, or for want of a window) without any rasterizing at all (no screenshots).
  bool nullBackend = false;
  WindowSettings window;
};

/// Parses "1280x720"; false for anything else (both sides 16..16384).
bool ParseScreenSize(const std::string& text, int& w, int& h);

class Renderer : public Subsystem {
 public:
  explicit Renderer(RendererSettings settings = {});
  /// Uses a backend made elsewhere (benchmarks compare backends).
  explicit Renderer(std::unique_ptr<RenderBackend> backend);
  ~Renderer() override;

  /// Pumps window events (window mode).
  void OnFrameStart() override;
  /// Visibility and OnInvisible, then drawing if this frame is drawn.
  void OnRender() override;
  /// A scene load starts: the sheets its content names are noted (and decoded ahead on worker
  /// threads when this renderer draws).
  void OnSceneBuilding(const std::string& name) override;
  /// The scene's sheets get their textures; every sheet read from a file that it does not name is
  /// released with its textures.
  void OnSceneLoaded(Scene& scene) override;

  /// Renders the current state now and writes a PNG. False on failure (logged).
  bool Screenshot(const std::string& path);
  /// Renders the current state now and returns its pixels (empty for the null backend).
  Pixels Capture();
  /// The next OnRender draws and writes this PNG (headless runs).
  void RequestScreenshot(const std::string& path) { pendingShot_ = path; }

  /// Builds the frame's draw list from the current scene (main camera's world view, then overlays)
  /// without drawing it. Returns the list, valid until the next build.
  const DrawList& BuildDrawList();
  /// Runs the visibility pass alone (what every frame does).
  void UpdateVisibility();

  void AddOverlay(OverlaySource* overlay);
  void RemoveOverlay(OverlaySource* overlay);
  /// Every SDL event from the window (input handling subscribes here).
  using EventListener = std::function<void(const SDL_Event&)>;
  int AddEventListener(EventListener listener);
  void RemoveEventListener(int id);

  /// A window asks the window system for w x h (reported by a later frame); offscreen the output is
  /// w x h at once.
  void Resize(int w, int h);
  /// From now on the game's view is w x h pixels at once, whatever size the window has (a replay in
  /// a window, whose recorded view sizes must hold frame by frame while the window system answers
  /// later): the window shows it scaled to fit and is asked for that size too. Offscreen it is Resize.
  void FixViewSize(int w, int h);
  int width() const { return fixedWidth_ > 0 ? fixedWidth_ : backend_->width(); }
  int height() const { return fixedHeight_ > 0 ? fixedHeight_ : backend_->height(); }
  RenderBackend& backend() { return *backend_; }
  /// The window backend, or nullptr when headless.
  WindowBackend* window() { return window_; }
  /// Draw batches and geometry calls of the last drawn frame.
  int lastBatchCount() const { return lastBatches_; }
  int lastGeometryCalls() const { return backend_->lastGeometryCalls(); }

  /// The renderer made last and still alive (UI and input code find it here).
  static Renderer* Current();

 private:
  void DrawFrame(bool readBack, Pixels* out);
  std::unique_ptr<RenderBackend> backend_;
  WindowBackend* window_ = nullptr;
  bool headless_ = true;
  int fixedWidth_ = 0, fixedHeight_ = 0;
  DrawList list_;
  std::vector<OverlaySource*> overlays_;
  std::vector<std::pair<int, EventListener>> listeners_;
  int nextListener_ = 1;
  std::string pendingShot_;
  int lastBatches_ = 0;
  struct Item {
    VisualComponent* v;
    int layer, order;
    float z;
    unsigned long long seq;
  };
  std::vector<Item> items_;
  std::vector<VisualComponent*> goneInvisible_;
  Renderer* previous_ = nullptr;
  std::unique_ptr<ContentUse::Record> sceneUse_;  // open while a scene is built
};

/// Registers every render component type and its designer fields. Safe to call more than once.
void RegisterRenderTypes();

}  // namespace platform
