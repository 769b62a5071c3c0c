#include "platform/render/backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/src/window_placement.h"

namespace platform {

Color Pixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Pixels::SavePng(const std::string& path) const {
  if (empty()) {
    Log::Error("screenshot " + path + ": nothing was drawn");
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                      32, width * 4, SDL_PIXELFORMAT_RGBA32);
  bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) Log::Error("screenshot " + path + ": " + SDL_GetError());
  if (s) SDL_FreeSurface(s);
  return ok;
}

// ---- SdlDrawer ----

/// Keeps GPU textures for TextureImages on one SDL renderer and submits batches.
class SdlDrawer {
 public:
  /// clipSize: when set (w, h > 0), triangles are clipped to that screen before they are submitted.
  /// SDL's software renderer maps textures wrongly on triangles that reach outside its surface.
  explicit SdlDrawer(SDL_Renderer* renderer, int clipWidth = 0, int clipHeight = 0);
  ~SdlDrawer();
  /// Returns the number of geometry calls.
  int Submit(const DrawList& list, Color clear);
  /// Sends at most `triangles` triangles at a time and then runs `flush` (0: whole batches).
  void SliceSubmissions(int triangles, void (*flush)()) {
    sliceTriangles_ = triangles;
    flush_ = flush;
  }
  Pixels Read(int w, int h);
  /// The texture of `image`, uploaded on first use (a file's picture then drops its pixels); nullptr if
  /// the upload failed.
  SDL_Texture* TextureFor(const TextureImage& image);
  bool HasTexture(const TextureImage& image) const;
  /// Destroys the textures of images that are gone or were released since their upload.
  void Sweep();
  /// Every texture is gone with the device (a lost GL context): forget them; each is made again from
  /// its image when next drawn.
  void ForgetTextures();

 private:
  struct Entry;
  /// The batch's triangles cut to the clip rectangle, into clipped_ / clippedIndices_.
  void Clip(const SDL_Vertex* v, const int* indices, int indexCount);
  void Emit(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
  SDL_Renderer* renderer_;
  int clipW_ = 0, clipH_ = 0;
  std::vector<SDL_Vertex> clipped_;
  std::vector<int> clippedIndices_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::uint64_t, std::size_t> index_;  // image id -> entry
  int submits_ = 0;
  int sliceTriangles_ = 0;
  void (*flush_)() = nullptr;
};

struct SdlDrawer::Entry {
  std::weak_ptr<const TextureImage> image;
  SDL_Texture* texture = nullptr;
  std::uint64_t generation = 0;  // the image's at upload
};

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, int clipWidth, int clipHeight)
    : renderer_(renderer), clipW_(clipWidth), clipH_(clipHeight) {}

namespace {
SDL_Vertex Mix(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
  auto lerp = [t](float x, float y) { return x + (y - x) * t; };
  auto lerp8 = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
  return {{lerp(a.position.x, b.position.x), lerp(a.position.y, b.position.y)},
          {lerp8(a.color.r, b.color.r), lerp8(a.color.g, b.color.g), lerp8(a.color.b, b.color.b),
           lerp8(a.color.a, b.color.a)},
          {lerp(a.tex_coord.x, b.tex_coord.x), lerp(a.tex_coord.y, b.tex_coord.y)}};
}
}  // namespace

void SdlDrawer::Clip(const SDL_Vertex* v, const int* indices, int indexCount) {
  clipped_.clear();
  clippedIndices_.clear();
  // The last row and column are the edge SDL itself clips at.
  const float w = static_cast<float>(clipW_ - 1), h = static_cast<float>(clipH_ - 1);
  std::vector<SDL_Vertex> poly, next;
  for (int t = 0; t + 2 < indexCount; t += 3) {
    const SDL_Vertex& a = v[indices[t]];
    const SDL_Vertex& b = v[indices[t + 1]];
    const SDL_Vertex& c = v[indices[t + 2]];
    auto inside = [w, h](const SDL_Vertex& p) {
      return p.position.x >= 0 && p.position.y >= 0 && p.position.x <= w && p.position.y <= h;
    };
    if (inside(a) && inside(b) && inside(c)) {
      Emit(a, b, c);
      continue;
    }
    // Sutherland-Hodgman against the four screen edges.
    poly = {a, b, c};
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
      auto dist = [edge, w, h](const SDL_Vertex& p) {
        switch (edge) {
          case 0:
            return p.position.x;
          case 1:
            return w - p.position.x;
          case 2:
            return p.position.y;
          default:
            return h - p.position.y;
        }
      };
      next.clear();
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const SDL_Vertex& p = poly[i];
        const SDL_Vertex& q = poly[(i + 1) % poly.size()];
        float dp = dist(p), dq = dist(q);
        if (dp >= 0) next.push_back(p);
        if ((dp >= 0) != (dq >= 0)) next.push_back(Mix(p, q, dp / (dp - dq)));
      }
      poly.swap(next);
    }
    for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) Emit(poly[0], poly[i], poly[i + 1]);
  }
}

void SdlDrawer::Emit(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  // Large triangles also come out wrong (fixed-point overflow in the rasterizer): halve until small.
  constexpr float kMaxEdge = 256;
  auto len2 = [](const SDL_Vertex& p, const SDL_Vertex& q) {
    float dx = p.position.x - q.position.x, dy = p.position.y - q.position.y;
    return dx * dx + dy * dy;
  };
  float ab = len2(a, b), bc = len2(b, c), ca = len2(c, a);
  float longest = std::max({ab, bc, ca});
  if (longest > kMaxEdge * kMaxEdge) {
    if (longest == ab) {
      SDL_Vertex m = Mix(a, b, 0.5f);
      Emit(a, m, c);
      Emit(m, b, c);
    } else if (longest == bc) {
      SDL_Vertex m = Mix(b, c, 0.5f);
      Emit(a, b, m);
      Emit(a, m, c);
    } else {
      SDL_Vertex m = Mix(c, a, 0.5f);
      Emit(a, b, m);
      Emit(m, b, c);
    }
    return;
  }
  int base = static_cast<int>(clipped_.size());
  clipped_.insert(clipped_.end(), {a, b, c});
  clippedIndices_.insert(clippedIndices_.end(), {base, base + 1, base + 2});
}

SdlDrawer::~SdlDrawer() {
  for (auto& e : entries_)
    if (e && e->texture) SDL_DestroyTexture(e->texture);
}

SDL_Texture* SdlDrawer::TextureFor(const TextureImage& image) {
  auto it = index_.find(image.id());
  if (it != index_.end()) {
    Entry& e = *entries_[it->second];
    if (e.generation == image.generation()) return e.texture;
    // Released since, and drawn again: made anew from the file.
    SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
  }
  SDL_Surface* pixels = image.surface();
  SDL_Texture* texture = pixels ? SDL_CreateTextureFromSurface(renderer_, pixels) : nullptr;
  if (!texture) {
    if (pixels) Log::Error(std::string("texture upload failed: ") + SDL_GetError());
    if (it != index_.end()) {
      Sweep();  // drops the emptied entry
    }
    return nullptr;
  }
  image.DropPixels();
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (it != index_.end()) {
    Entry& e = *entries_[it->second];
    e.texture = texture;
    e.generation = image.generation();
    return texture;
  }
  auto e = std::make_unique<Entry>();
  e->image = image.weak_from_this();
  e->texture = texture;
  e->generation = image.generation();
  index_[image.id()] = entries_.size();
  entries_.push_back(std::move(e));
  return texture;
}

bool SdlDrawer::HasTexture(const TextureImage& image) const {
  auto it = index_.find(image.id());
  return it != index_.end() && entries_[it->second]->texture &&
         entries_[it->second]->generation == image.generation();
}

void SdlDrawer::ForgetTextures() {
  for (auto& e : entries_)
    if (e->texture) SDL_DestroyTexture(e->texture);
  entries_.clear();
  index_.clear();
}

void SdlDrawer::Sweep() {
  // Textures of images that are gone or released; ids are never reused, so the index can be rebuilt
  // safely.
  std::vector<std::unique_ptr<Entry>> keep;
  std::unordered_map<std::uint64_t, std::size_t> index;
  for (auto& e : entries_) {
    auto img = e->image.lock();
    if (!img || !e->texture || e->generation != img->generation()) {
      if (e->texture) SDL_DestroyTexture(e->texture);
      continue;
    }
    index[img->id()] = keep.size();
    keep.push_back(std::move(e));
  }
  entries_ = std::move(keep);
  index_ = std::move(index);
}

int SdlDrawer::Submit(const DrawList& list, Color clear) {
  if (++submits_ % 120 == 0) Sweep();
  SDL_Color c = ToSdlColor(clear);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  SDL_RenderClear(renderer_);
  int calls = 0, pending = 0;
  for (const DrawBatch& b : list.batches()) {
    if (b.indexCount == 0) continue;
    SDL_Texture* tex = TextureFor(*b.texture);
    if (!tex) continue;
    const SDL_Vertex* vertices = list.vertices().data() + b.firstVertex;
    const int* indices = list.indices().data() + b.firstIndex;
    if (clipW_ > 0 && clipH_ > 0) {
      Clip(vertices, indices, b.indexCount);
      if (clippedIndices_.empty()) continue;
      SDL_RenderGeometry(renderer_, tex, clipped_.data(), static_cast<int>(clipped_.size()),
                         clippedIndices_.data(), static_cast<int>(clippedIndices_.size()));
      ++calls;
    } else if (sliceTriangles_ <= 0 || !flush_) {
      SDL_RenderGeometry(renderer_, tex, vertices, b.vertexCount, indices, b.indexCount);
      ++calls;
    } else {
      // Small batches ride along until a slice is full; a large one is cut into slices.
      for (int first = 0; first < b.indexCount;) {
        int count = std::min(b.indexCount - first, (sliceTriangles_ - pending) * 3);
        SDL_RenderGeometry(renderer_, tex, vertices, b.vertexCount, indices + first, count);
        ++calls;
        first += count;
        pending += count / 3;
        if (pending >= sliceTriangles_) {
          SDL_RenderFlush(renderer_);
          flush_();
          pending = 0;
        }
      }
    }
  }
  return calls;
}

Pixels SdlDrawer::Read(int w, int h) {
  Pixels p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), w * 4) != 0) {
    Log::Error(std::string("reading the frame back failed: ") + SDL_GetError());
    return {};
  }
  return p;
}

// ---- software (offscreen) ----

namespace {
class SoftwareBackend : public RenderBackend {
 public:
  SoftwareBackend(int w, int h) { Open(w, h); }
  ~SoftwareBackend() override { Close(); }
  bool Resize(int w, int h) override {
    if (w <= 0 || h <= 0) return false;
    if (w == width() && h == height()) return true;
    Close();
    Open(w, h);
    return drawer_ != nullptr;
  }
  int width() const override { return surface_ ? surface_->w : 0; }
  int height() const override { return surface_ ? surface_->h : 0; }
  bool canDraw() const override { return drawer_ != nullptr; }
  void Prepare(const TextureImage& image) override {
    if (drawer_) drawer_->TextureFor(image);
  }
  void Trim() override {
    if (drawer_) drawer_->Sweep();
  }
  bool HasTexture(const TextureImage& image) const override { return drawer_ && drawer_->HasTexture(image); }
  Pixels Draw(const DrawList& list, Color clear, bool readBack) override {
    if (!drawer_) return {};
    geometryCalls_ = drawer_->Submit(list, clear);
    SDL_RenderFlush(renderer_);
    return readBack ? drawer_->Read(width(), height()) : Pixels{};
  }

 private:
  void Open(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_)
      Log::Error(std::string("software renderer: ") + SDL_GetError());
    else
      drawer_ = std::make_unique<SdlDrawer>(renderer_, w, h);
  }
  void Close() {
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlDrawer> drawer_;
};

class NullBackend : public RenderBackend {
 public:
  NullBackend(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  bool canDraw() const override { return false; }
  Pixels Draw(const DrawList&, Color, bool) override { return {}; }
  bool Resize(int w, int h) override {
    if (w <= 0 || h <= 0) return false;
    w_ = w;
    h_ = h;
    return true;
  }

 private:
  int w_, h_;
};

// ---- window ----

class SdlWindowBackend : public WindowBackend {
 public:
  /// False with the reason in `why` when the window cannot be had.
  bool Open(const WindowSettings& s, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = std::string("no video: ") + SDL_GetError();
      return false;
    }
    videoInit_ = true;
    // Where there is no display SDL falls back to its offscreen driver: a window nobody sees, drawn
    // for nothing. Unless that driver was asked for by name (SDL_VIDEODRIVER), it means no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
      why = "no display";
      return false;
    }
    Uint32 flags =
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width,
                               s.height, flags);
    if (!window_) {
      why = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (s.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!renderer_) {
      why = std::string("no accelerated renderer: ") + SDL_GetError();
      return false;
    }
    ReadDriver();
    drawer_ = std::make_unique<SdlDrawer>(renderer_);
    // Mesa's software rasterizers bin a whole frame on this thread and start their worker threads
    // only when it is flushed; flushing every thousand triangles or so lets them fill pixels while
    // the rest is still being binned, and Draw presents a frame late (below). The render
    // benchmark's frame on llvmpipe: 12-14 ms without either, 6.5-8 with slices, 5.5-6.5 with
    // both. Much smaller slices stall on the driver's queue of scenes in flight.
    slice_ = s.flushSliceTriangles > 0 ? s.flushSliceTriangles
                                       : (s.flushSliceTriangles == 0 && softwareGl_ ? 1024 : 0);
    if (!glFlush_) slice_ = 0;
    if (slice_ > 0) drawer_->SliceSubmissions(slice_, glFlush_);
    fullscreen_ = s.fullscreen;
    // Leaving fullscreen goes back to the asked size, in the middle of the display.
    windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height};
    if (fullscreen_) PlaceForFullscreen();
    focused_ = true;
    return true;
  }
  ~SdlWindowBackend() override {
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  int width() const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
  }
  int height() const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
  }
  Pixels Draw(const DrawList& list, Color clear, bool readBack) override {
    if (presentPending_) {
      SDL_RenderPresent(renderer_);
      presentPending_ = false;
    }
    geometryCalls_ = drawer_->Submit(list, clear);
    Pixels p;
    if (readBack) p = drawer_->Read(width(), height());
    if (slice_ > 0 && !readBack) {
      // On a software driver the swap waits for every pixel; put this frame on screen at the start
      // of the next Draw instead, so the game's next frame is worked out while this one is filled
      // in, as a GPU's queue lets it be.
      SDL_RenderFlush(renderer_);
      glFlush_();
      presentPending_ = true;
      return p;
    }
    SDL_RenderPresent(renderer_);
    return p;
  }
  void Prepare(const TextureImage& image) override { drawer_->TextureFor(image); }
  void Trim() override { drawer_->Sweep(); }
  bool HasTexture(const TextureImage& image) const override { return drawer_->HasTexture(image); }
  std::string driverName() const override { return driver_; }
  int flushSliceTriangles() const override { return slice_; }
  void PumpEvents(const std::function<void(const SDL_Event&)>& forward) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          quit_ = true;
          if (events.onQuit) events.onQuit();
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID != SDL_GetWindowID(window_)) break;  // another window of the process
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
              e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            if (events.onFocus) events.onFocus(focused_);
          } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && events.onResize) {
            events.onResize(width(), height());
          }
          break;
        case SDL_RENDER_DEVICE_RESET:
          drawer_->ForgetTextures();
          break;
        case SDL_KEYDOWN:
          if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            ToggleFullscreen();
          break;
        default:
          break;
      }
      if (forward) forward(e);
    }
  }
  void ToggleFullscreen() override {
    fullscreen_ = !fullscreen_;
    if (fullscreen_) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (fullscreen_) {
      PlaceForFullscreen();
    } else if (detail::WithoutWindowManager(window_)) {
      SDL_Rect display{};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
      const int x =
          windowed_.x == SDL_WINDOWPOS_CENTERED ? display.x + (display.w - windowed_.w) / 2 : windowed_.x;
      const int y =
          windowed_.y == SDL_WINDOWPOS_CENTERED ? display.y + (display.h - windowed_.h) / 2 : windowed_.y;
      detail::PlaceWindow(window_, x, y, windowed_.w, windowed_.h);
    }
  }
  void SetFullscreen(bool fullscreen) override {
    if (fullscreen != fullscreen_) ToggleFullscreen();
  }
  void SetVsync(bool vsync) override { SDL_RenderSetVSync(renderer_, vsync ? 1 : 0); }
  void SetSize(int w, int h) override { SDL_SetWindowSize(window_, w, h); }
  void SetLogicalSize(int w, int h) override { SDL_RenderSetLogicalSize(renderer_, w, h); }
  bool fullscreen() const override { return fullscreen_; }
  bool focused() const override { return focused_; }
  bool quitRequested() const override { return quit_; }
  std::string rendererName() const override {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "?";
  }

 private:
  // The GL driver under SDL's renderer, if it is a GL one, and its glFlush.
  void ReadDriver() {
    const std::string name = rendererName();
    if (name != "opengl" && name != "opengles2") return;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    driver_ = text ? reinterpret_cast<const char*>(text) : "";
    softwareGl_ = driver_.find("llvmpipe") != std::string::npos ||
                  driver_.find("softpipe") != std::string::npos ||
                  driver_.find("Software Rasterizer") != std::string::npos;
    glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
  }

  // With a window manager, desktop fullscreen is its work; without one the window is laid over the
  // display by hand.
  void PlaceForFullscreen() {
    if (!detail::WithoutWindowManager(window_)) return;
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
    detail::PlaceWindow(window_, display.x, display.y, display.w, display.h);
  }

  bool videoInit_ = false;
  SDL_Rect windowed_{};  // where the window was before fullscreen
  std::string driver_;
  bool softwareGl_ = false;
  void (*glFlush_)() = nullptr;
  int slice_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlDrawer> drawer_;
  bool fullscreen_ = false, focused_ = false, quit_ = false;
  bool presentPending_ = false;
};
}  // namespace

std::unique_ptr<RenderBackend> MakeSoftwareBackend(int w, int h) {
  return std::make_unique<SoftwareBackend>(w, h);
}
std::unique_ptr<RenderBackend> MakeNullBackend(int w, int h) { return std::make_unique<NullBackend>(w, h); }

std::unique_ptr<WindowBackend> WindowBackend::Open(const WindowSettings& settings, std::string* why) {
  auto b = std::make_unique<SdlWindowBackend>();
  std::string reason;
  if (!b->Open(settings, reason)) {
    if (why)
      *why = reason;
    else
      Log::Error(reason);
    return nullptr;
  }
  return b;
}

}  // namespace platform
