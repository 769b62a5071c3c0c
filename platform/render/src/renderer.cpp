#include "platform/render/renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/render/text.h"

namespace platform {

namespace {
// Each constructor saves the old value in previous_ and the destructor puts it back, so renderers
// nest like a stack.
Renderer* g_current = nullptr;
}

bool ParseScreenSize(const std::string& text, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  // Exactly three conversions must succeed: 1280x720 gives three, while 1280x720p also fills extra
  // and is refused. w and h change only on success.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
  w = a;
  h = b;
  return true;
}

namespace {
// Sheets' pixels and textures are blocks of megabytes that come and go with scenes. glibc serves a
// block that large from the system (mmap) and gives it back when freed, but after the first such
// free it raises that threshold and serves the next ones from its heaps, which it keeps: memory then
// grows with every scene load. A fixed threshold keeps large blocks going back.
void KeepLargeBlocksReturnable() {
#ifdef __GLIBC__
  static const bool set = (mallopt(M_MMAP_THRESHOLD, 1 << 20), true);
  (void)set;
#endif
}
// After a scene load has freed the old scene: the free pages of the heaps go back to the system.
void ReturnFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
}  // namespace

Renderer::Renderer(RendererSettings settings) {
  KeepLargeBlocksReturnable();
  headless_ = settings.headless;
  if (!headless_) {
    WindowSettings ws = settings.window;
    ws.width = settings.width;
    ws.height = settings.height;
    std::string why;
    if (auto win = WindowBackend::Open(ws, &why)) {
      window_ = win.get();
      std::string line = "window renderer: " + win->rendererName();
      if (!win->driverName().empty()) line += " on " + win->driverName();
      if (win->flushSliceTriangles() > 0)
        line += ", flushed every " + std::to_string(win->flushSliceTriangles()) + " triangles";
      Log::Info(line);
      backend_ = std::move(win);
    } else {
      // Said once, with the reason; the run goes on as it would in a window nobody sees.
      Log::Warning("no window (" + why + "); running without one");
      headless_ = true;
    }
  }
  if (!backend_)
    backend_ = settings.nullBackend ? MakeNullBackend(settings.width, settings.height)
                                    : MakeSoftwareBackend(settings.width, settings.height);
  previous_ = g_current;
  g_current = this;
}

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
  KeepLargeBlocksReturnable();
  window_ = dynamic_cast<WindowBackend*>(backend_.get());
  headless_ = window_ == nullptr;
  previous_ = g_current;
  g_current = this;
}

Renderer::~Renderer() {
  if (g_current == this) g_current = previous_;
}

void Renderer::Resize(int w, int h) {
  if (window_)
    window_->SetSize(w, h);
  else
    backend_->Resize(w, h);
}

void Renderer::FixViewSize(int w, int h) {
  if (!window_) {
    backend_->Resize(w, h);
    return;
  }
  if (w <= 0 || h <= 0) return;
  fixedWidth_ = w;
  fixedHeight_ = h;
  window_->SetLogicalSize(w, h);
  window_->SetSize(w, h);
}

Renderer* Renderer::Current() { return g_current; }

void Renderer::OnFrameStart() {
  if (!window_) return;
  window_->PumpEvents([this](const SDL_Event& e) {
    for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i].second(e);
  });
}

// Compares each visual with the main camera's view and reports only the change from visible to not
// visible. Without a camera everything counts as invisible.
void Renderer::UpdateVisibility() {
  Camera* cam = Camera::main();
  goneInvisible_.clear();
  Rect view{};
  if (cam) {
    const Vec2 port = GameViewport(width(), height()).size();
    view = cam->ViewRect(static_cast<int>(port.x), static_cast<int>(port.y));
  }
  for (VisualComponent* v : VisualComponent::All()) {
    Rect b;
    bool vis = cam && v->CurrentBounds(b) && b.Overlaps(view);
    if (v->visible_ && !vis) goneInvisible_.push_back(v);
    v->visible_ = vis;
  }
  if (goneInvisible_.empty()) return;
  // Callbacks may switch objects off or add renderers: hold weak handles and call afterwards.
  std::vector<Ref<SceneObject>> objects;
  for (VisualComponent* v : goneInvisible_) objects.emplace_back(&v->object());
  // Drops the raw pointers before a callback can destroy what they point to.
  goneInvisible_.clear();
  for (auto& o : objects) {
    if (!o) continue;
    // Not just the visual but each enabled component on its object is told, from a separate list
    // because a callback may add or remove components.
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (c && c->isActiveAndEnabled()) c->OnInvisible();
  }
}

const DrawList& Renderer::BuildDrawList() {
  list_.Clear();
  items_.clear();
  const int w = width(), h = height();
  const Rect port = GameViewport(w, h);
  const int pw = static_cast<int>(port.size().x), ph = static_cast<int>(port.size().y);
  if (Camera* cam = Camera::main()) {
    WorldView view;
    view.centre = cam->transform().position().xy();
    view.pixelsPerUnit = cam->PixelsPerUnit(ph);
    view.screenCentre = port.centre();
    view.rect = cam->ViewRect(pw, ph);
    for (VisualComponent* v : VisualComponent::All()) {
      Rect b;
      if (!v->CurrentBounds(b) || !b.Overlaps(view.rect)) continue;
      items_.push_back(
          {v, v->sortingLayer, v->sortingOrder, v->transform().position().z, v->enableSequence()});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      if (a.z != b.z) return a.z > b.z;  // farther first
      // Settles full ties. std::sort does not keep equal items in order, so without this they
      // could swap from one frame to the next.
      return a.seq < b.seq;
    });
    for (const Item& it : items_) it.v->Emit(list_, view);
  }
  // Bars above and below a letterboxed game hide whatever of the world reaches past its view.
  if (port.min.y > 0) {
    const Color bar{0, 0, 0, 1};
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const Vec2 above[4] = {{0, port.min.y}, {fw, port.min.y}, {fw, 0}, {0, 0}};
    const Vec2 below[4] = {{0, fh}, {fw, fh}, {fw, port.max.y}, {0, port.max.y}};
    list_.SolidQuad(above, bar);
    list_.SolidQuad(below, bar);
  }
  // Overlays come after the bars and get the full screen size, so they can draw over them.
  for (OverlaySource* o : overlays_) o->BuildOverlay(list_, w, h);
  return list_;
}

void Renderer::DrawFrame(bool readBack, Pixels* out) {
  const DrawList& list = BuildDrawList();
  Camera* cam = Camera::main();
  Color clear = cam ? cam->background : Color{0, 0, 0, 1};
  Pixels p = backend_->Draw(list, clear, readBack);
  lastBatches_ = static_cast<int>(list.batches().size());
  // Swept after the list is built, so text used in this frame has already renewed its last use.
  SweepTextCache();
  if (out) *out = std::move(p);
}

void Renderer::OnRender() {
  UpdateVisibility();
  const bool shot = !pendingShot_.empty();
  // Without a window a frame is drawn only when a screenshot is waiting, and pixels are read back
  // only for that.
  if ((!headless_ || shot) && backend_->canDraw()) {
    Pixels p;
    DrawFrame(shot, &p);
    if (shot) {
      p.SavePng(pendingShot_);
      pendingShot_.clear();
    }
  }
}

namespace {
// The live sheet a noted asset is, if it is one.
std::shared_ptr<TextureImage> SheetNamed(const void* asset) {
  for (auto& sheet : SpriteCatalog::LiveSheets())
    if (sheet.get() == asset) return sheet;
  return nullptr;
}
}  // namespace

void Renderer::OnSceneBuilding(const std::string&) {
  sceneUse_.reset();
  sceneUse_ = std::make_unique<ContentUse::Record>([this](const ContentUse::Asset& asset) {
    if (!backend_->canDraw()) return;
    // A sheet whose texture the last scene kept needs no pixels.
    if (auto sheet = SheetNamed(asset.get()); sheet && !backend_->HasTexture(*sheet)) sheet->Prefetch();
  });
}

void Renderer::OnSceneLoaded(Scene&) {
  if (!sceneUse_) return;
  std::unique_ptr<ContentUse::Record> used = std::move(sceneUse_);
  for (auto& sheet : SpriteCatalog::LiveSheets()) {
    if (!sheet->fromFile()) continue;
    if (!used->Contains(sheet.get()))
      sheet->Release();
    else if (backend_->canDraw())
      backend_->Prepare(*sheet);
  }
  backend_->Trim();
  ReturnFreeMemory();
}

Pixels Renderer::Capture() {
  if (!backend_->canDraw()) return {};
  Pixels p;
  DrawFrame(true, &p);
  return p;
}

bool Renderer::Screenshot(const std::string& path) {
  if (!backend_->canDraw()) {
    Log::Error("screenshot " + path + ": this renderer draws nothing");
    return false;
  }
  return Capture().SavePng(path);
}

// Only the pointer is stored, so an overlay must be removed before it is destroyed.
void Renderer::AddOverlay(OverlaySource* o) { overlays_.push_back(o); }
void Renderer::RemoveOverlay(OverlaySource* o) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
}

int Renderer::AddEventListener(EventListener l) {
  // Ids count up and are not handed out twice, so an old id cannot remove a newer listener.
  listeners_.emplace_back(nextListener_, std::move(l));
  return nextListener_++;
}
void Renderer::RemoveEventListener(int id) {
  listeners_.erase(
      std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& p) { return p.first == id; }),
      listeners_.end());
}

}  // namespace platform
