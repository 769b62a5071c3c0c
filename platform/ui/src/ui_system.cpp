/*
 * Lays out the canvases, draws them, and turns pointers, keys and scripted input into presses on
 * buttons, sliders and world objects. Pointer events wait in queue_ until OnInput handles them in
 * order and then serves the held keys. Layout fills drawOrder_, back to front; drawing walks it
 * forward and hit testing backward, so what is seen in front is also what gets pressed. Hit tests,
 * reachability checks and focus choices all read the order left by the last Layout, so a layout
 * must come before them. presses_, keyPresses_ and focusPressed_ remember what each pointer,
 * action button or focus key holds down, so that its release reaches the same button.
 */
#include "platform/ui/ui_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/script.h"
#include "platform/core/types.h"
#include "platform/render/camera.h"
#include "platform/ui/input_map.h"

namespace platform {

namespace {
// The system that Current() hands out: the one built last, until its destructor puts back the one
// that was current before it.
UiSystem* g_current = nullptr;

Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// The object's component of type T, but only while it is active and enabled; null otherwise.
// Drawing, hit tests and key handling go through it, so a disabled component is neither drawn nor
// pressed.
template <class T>
T* Live(SceneObject& o) {
  T* t = o.Get<T>();
  return t && t->isActiveAndEnabled() ? t : nullptr;
}

// Scancodes name physical key positions, so a binding stays in the same place on any keyboard
// layout. The three ranges rely on SDL numbering A-Z, 1-9 and F1-F12 without gaps, and on Key
// listing them in the same order: SDL_SCANCODE_C is A + 2 and so becomes Key::A + 2. A key with no
// counterpart gives nullopt, which the caller drops.
std::optional<Key> KeyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    // Zero stands apart because SDL numbers it after 9, not before 1.
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
      return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightCtrl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::RightAlt;
    default:
      return std::nullopt;
  }
}
}  // namespace

// A null renderer is allowed: the system then has no overlay and no event listener, takes width
// and height as its screen size, and gets its input from the Queue calls and scripts.
UiSystem::UiSystem(Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {
  if (renderer_) {
    renderer_->AddOverlay(this);
    // liveInput_ is tested for each event, so real input can be switched off and on without
    // registering again. Direct calls of HandleSdlEvent and the Queue functions do not pass this
    // test.
    listener_ = renderer_->AddEventListener([this](const SDL_Event& e) {
      if (liveInput_) HandleSdlEvent(e);
    });
  }
  previous_ = g_current;
  g_current = this;
}

UiSystem::~UiSystem() {
  if (renderer_) {
    // Both registrations point at this object, so they must be gone before it is.
    renderer_->RemoveOverlay(this);
    renderer_->RemoveEventListener(listener_);
  }
  // A system that is no longer the current one leaves g_current alone.
  if (g_current == this) g_current = previous_;
}

UiSystem* UiSystem::Current() { return g_current; }
int UiSystem::screenWidth() const { return renderer_ ? renderer_->width() : width_; }
int UiSystem::screenHeight() const { return renderer_ ? renderer_->height() : height_; }

void UiSystem::QueuePointerDown(int p, Vec2 s) { queue_.push_back({Event::Down, p, s}); }
void UiSystem::QueuePointerUp(int p, Vec2 s) { queue_.push_back({Event::Up, p, s}); }
void UiSystem::QueuePointerMove(int p, Vec2 s) { queue_.push_back({Event::Move, p, s}); }

void UiSystem::HandleSdlEvent(const SDL_Event& e) {
  auto mouse = [&](int x, int y, Uint32 windowId) {
    // Window coordinates to renderer pixels (they differ on high-density screens).
    Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    // A window 800 wide with a renderer 1600 wide turns x = 400 into 800. If the window is unknown
    // or has no size, the coordinates pass through unchanged, which also avoids dividing by zero.
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(w, &ww, &wh);
      if (ww > 0 && wh > 0) p = {p.x * screenWidth() / ww, p.y * screenHeight() / wh};
    }
    return p;
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID. Those are dropped
      // because the finger events below already cover them, and one touch would otherwise press
      // twice. The real mouse is pointer 0, left button only.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      queue_.push_back({e.type == SDL_MOUSEBUTTONDOWN ? Event::Down : Event::Up, 0,
                        mouse(e.button.x, e.button.y, e.button.windowID)});
      break;
    case SDL_MOUSEMOTION:
      // Motion counts only while the left button is down; there is no hover.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
      queue_.push_back({Event::Move, 0, mouse(e.motion.x, e.motion.y, e.motion.windowID)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // SDL gives finger positions as shares of the window (0 to 1), hence the multiplication by
      // the screen size.
      Vec2 p{e.tfinger.x * screenWidth(), e.tfinger.y * screenHeight()};
      auto it = fingers_.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // A finger keeps its pointer while it is down; a second down without an up in between (a
        // lost release) presses again with the same pointer, so its release lets go of what it holds.
        int id = kFingerPointers;
        if (it != fingers_.end()) {
          id = it->second;
        } else {
          // Finds the lowest free pointer id from kFingerPointers up. The map has no useful order,
          // so each time an id turns out to be taken the whole map is searched again for the next
          // one. With the first two ids in use, the third finger gets kFingerPointers + 2; once a
          // finger lifts, its id can be given out again.
          for (bool taken = true; taken;) {
            taken = false;
            for (auto& [finger, used] : fingers_) taken = taken || used == id;
            if (taken) ++id;
          }
          fingers_[e.tfinger.fingerId] = id;
        }
        queue_.push_back({Event::Down, id, p});
      } else {
        // A move or release of a finger whose press was not seen has no pointer to act on.
        if (it == fingers_.end()) break;
        queue_.push_back({e.type == SDL_FINGERUP ? Event::Up : Event::Move, it->second, p});
        if (e.type == SDL_FINGERUP) fingers_.erase(it);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The repeats a held key generates are dropped, so holding it queues one down and, later,
      // one up.
      if (e.key.repeat) break;
      if (auto k = KeyFromScancode(e.key.keysym.scancode)) {
        if (e.type == SDL_KEYDOWN)
          Keyboard::QueueDown(*k);
        else
          Keyboard::QueueUp(*k);
      }
      break;
    default:
      break;
  }
}

// ---- layout ----

void UiSystem::Layout() {
  // Everything is recomputed from scratch. Canvases go in by sortingOrder, and the stable sort
  // keeps the found order among equals, so their stacking does not change from one layout to the
  // next.
  drawOrder_.clear();
  const int w = screenWidth(), h = screenHeight();
  std::vector<Canvas*> canvases;
  for (Canvas* c : FindAll<Canvas>())
    if (c->isActiveAndEnabled()) canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  // Canvases fill the game's viewport: the whole window, or the letterboxed strip of a portrait one.
  const Rect port = GameViewport(w, h);
  const int pw = static_cast<int>(port.size().x), ph = static_cast<int>(port.size().y);
  for (Canvas* c : canvases) {
    const float s = c->ScaleFor(pw, ph);
    const Vec2 size = c->SizeFor(pw, ph);
    // Canvas frame: origin at the viewport's bottom-left, canvas units, y up.
    const Affine root{s, 0, 0, -s, port.min.x, port.max.y};
    SceneObject& o = c->object();
    Affine frame = root;
    Vec2 frameMin{0, 0};
    // A canvas with its own RectTransform is stretched to the full canvas size, and its children
    // are placed in its frame, whose origin is the pivot. Without one, the children are placed
    // straight in the root frame and the canvas itself is not in the draw order.
    if (RectTransform* rt = o.Get<RectTransform>()) {
      rt->size_ = size;
      rt->toScreen_ = root * Affine::Translate(Mul(size, rt->pivot));
      rt->canvasScale_ = s;
      drawOrder_.push_back({rt, &o});
      frame = rt->toScreen_;
      frameMin = rt->localMin();
    }
    for (auto& child : o.children()) LayoutTree(*child, frame, frameMin, size, s);
  }
}

// Places one object inside its parent's rect, then its children inside its own. pmin and psize
// describe the parent's rect in the parent's frame. An inactive object drops out with its whole
// subtree, so it is neither drawn nor hit.
void UiSystem::LayoutTree(SceneObject& o, const Affine& parentToScreen, Vec2 pmin, Vec2 psize, float scale) {
  if (!o.activeSelf()) return;
  RectTransform* rt = o.Get<RectTransform>();
  // An object without a rect is transparent to layout: its children are placed against the nearest
  // rect above it, and its own position, rotation and scale are not applied.
  if (!rt) {
    for (auto& child : o.children()) LayoutTree(*child, parentToScreen, pmin, psize, scale);
    return;
  }
  // The anchors pick a box inside the parent and sizeDelta is added to its size. In a 200 x 100
  // parent, anchors 0 to 1 with sizeDelta (-20, -20) give 180 x 80, following the parent; anchors
  // that coincide give exactly sizeDelta.
  const Vec2 amin = pmin + Mul(psize, rt->anchorMin);
  const Vec2 amax = pmin + Mul(psize, rt->anchorMax);
  const Vec2 size = (amax - amin) + rt->sizeDelta;
  const Vec2 pivotPos = amin + Mul(amax - amin, rt->pivot) + rt->anchoredPosition();
  const Vec3 ls = o.transform().localScale();
  rt->size_ = size;
  rt->toScreen_ = parentToScreen * Affine::Translate(pivotPos) *
                  Affine::RotateScale(o.transform().localRotation(), {ls.x, ls.y});
  rt->canvasScale_ = scale;
  // Added before the children, so a parent is drawn behind them and hit after them.
  drawOrder_.push_back({rt, &o});

  // The fill is stretched by its right anchor, before the children are placed, so a fill below the
  // slider shows the value in this same pass. With anchorMin.x = 0.2 and a value of 0.5 the right
  // anchor becomes 0.2 + 0.8 * 0.5 = 0.6.
  if (Slider* s = Live<Slider>(o))
    if (RectTransform* fill = s->fill.get())
      fill->anchorMax.x = fill->anchorMin.x + (1 - fill->anchorMin.x) * s->normalizedValue();

  // The group writes its children's anchors and positions on every layout, so values set on them
  // elsewhere do not last. Inactive children and children without a rect take no room.
  if (LayoutGroup* g = Live<LayoutGroup>(o)) {
    std::vector<RectTransform*> items;
    for (auto& child : o.children())
      if (child->activeSelf())
        if (RectTransform* c = child->Get<RectTransform>()) items.push_back(c);
    const bool row = g->direction == LayoutDirection::Row;
    float total = 0;
    for (auto* c : items) total += row ? c->sizeDelta.x : c->sizeDelta.y;
    // The check for an empty list matters: size() is unsigned, so size() - 1 would wrap round to a
    // huge number.
    if (!items.empty()) total += g->spacing * (items.size() - 1);
    const float extent = row ? size.x : size.y;
    // Offsets along the main axis from the parent's centre; rows run +x, columns run -y.
    float start = g->align == LayoutAlign::Start    ? -extent / 2 + g->padding
                  : g->align == LayoutAlign::Center ? -total / 2
                                                    : extent / 2 - g->padding - total;
    // Example: a centred row of items 100 and 50 wide with spacing 10 has total 160 and starts at
    // -80; the first is centred at -30, the second at 55. Columns negate the offset, so the first
    // item is on top.
    float at = start;
    for (auto* c : items) {
      Vec2 sz = c->sizeDelta;
      // With both anchors at the parent's centre, the item's size is just its sizeDelta and its
      // position counts from that centre. The position places the pivot, not the middle, so the
      // pivot's distance from the middle is added: an item 100 wide with pivot.x = 0 is set 50 to
      // the left of its centre.
      c->anchorMin = c->anchorMax = {0.5f, 0.5f};
      float mid = at + (row ? sz.x : sz.y) / 2;
      Vec2 centre = row ? Vec2{mid, 0} : Vec2{0, -mid};
      c->SetAnchoredPosition(centre + Vec2{(c->pivot.x - 0.5f) * sz.x, (c->pivot.y - 0.5f) * sz.y});
      at += (row ? sz.x : sz.y) + g->spacing;
    }
  }
  for (auto& child : o.children()) LayoutTree(*child, rt->toScreen_, rt->localMin(), size, scale);
}

// Goes from the front to the back and returns the first rect under the point that takes pointers.
// An Image or Text with raycastTarget counts even if nothing handles it, and so shields what lies
// behind it. Null means that no UI is there.
RectTransform* UiSystem::HitTest(Vec2 screen) {
  for (auto it = drawOrder_.rbegin(); it != drawOrder_.rend(); ++it) {
    SceneObject& o = *it->object;
    bool target = false;
    if (Image* i = Live<Image>(o)) target = target || i->raycastTarget;
    if (Text* t = Live<Text>(o)) target = target || t->raycastTarget;
    target = target || Live<Button>(o) || Live<Slider>(o);
    if (target && it->rect->isActiveAndEnabled() && it->rect->ContainsScreenPoint(screen)) return it->rect;
  }
  return nullptr;
}

// ---- drawing ----

namespace {
// A text fits its rect with a margin on every side. Where it does not fit at its own size, it is
// drawn smaller, down to a floor; a text that still does not fit (and may wrap) is then broken into
// lines at the rect's width, again from its own size down to the floor. Shrinking works on the
// pixels per unit, so sizes given by rich-text tags shrink with the rest.
constexpr float kFitFloor = 0.6f;          // the smallest share of its own size a text is drawn at
// Example: a text of 20 pixels may shrink to 0.6 of its size (12 pixels), one of 14 pixels only to
// 11 / 14 = 0.79, and one of 10 pixels not at all.
constexpr float kFitFloorPixels = 11;      // and never below this many pixels, if it was larger
constexpr float kFitStep = 0.92f;          // each try is this share of the one before
constexpr float kFitMargin = 0.3f;         // margin on each side, in shares of the font size,
constexpr float kFitMarginOfRect = 0.03f;  // or of the rect's smaller side where that is more

constexpr float kOutlineShare = 0.06f;  // an outline's width, in shares of the font size

struct TextFit {
  float scale = 1;  // share of the text's own size
  bool wrap = false;
};

// Fitting is a pure function of what goes in, so its answers are kept by those inputs.
std::unordered_map<std::string, TextFit>& FitMemo() {
  // Shared by all texts and all UI systems; FitText keeps its size in bounds.
  static std::unordered_map<std::string, TextFit> memo;
  return memo;
}

TextSettings SettingsFor(const Text& t) {
  // The last value is the wrap width in pixels. 0 means no wrapping; callers set it where the text
  // wraps.
  return TextSettings{t.fontSize, t.bold, t.italic, t.rich, t.color, t.align, 0};
}

/// The space a text may fill inside its rect (canvas units).
Vec2 FitSpace(const Text& t, Vec2 size) {
  // The margin is also capped at a tenth of each side, so a flat rect keeps most of its height.
  // Font size 40 in a 300 x 60 rect: the margin is 12, kept across, but cut to 6 vertically, which
  // leaves 276 x 48.
  const float m = std::max(kFitMargin * t.fontSize, kFitMarginOfRect * std::min(size.x, size.y));
  const float mx = std::min(m, 0.1f * size.x), my = std::min(m, 0.1f * size.y);
  return {std::max(0.0f, size.x - 2 * mx), std::max(0.0f, size.y - 2 * my)};
}

TextFit FitText(const Text& t, const RectTransform& rt) {
  const float ppu = rt.canvasScale();
  const Vec2 space = FitSpace(t, rt.size());
  // The key must hold every input that can change the answer. A new text property that affects the
  // measured size has to be added here, or texts would get each other's fits. Colour and alignment
  // are left out, so the fit must not depend on them.
  std::string key = t.text;
  for (float f : {t.fontSize, space.x, space.y, ppu}) key += "|" + std::to_string(f);
  key += std::to_string(t.bold) + std::to_string(t.italic) + std::to_string(t.rich) + std::to_string(t.wrap);
  auto& memo = FitMemo();
  if (auto it = memo.find(key); it != memo.end()) return it->second;

  const float own = t.fontSize * ppu;
  const float floor = own > kFitFloorPixels ? std::max(kFitFloor, kFitFloorPixels / own) : 1.0f;
  TextSettings st = SettingsFor(t);
  auto fits = [&](float scale, bool wrap) {
    st.wrapWidth = wrap ? space.x * ppu : 0;
    const Vec2 block = LayoutText(t.text, st, ppu * scale).size / ppu;
    // Half a pixel of slack, so rounding in the measured size does not shrink a text that fits
    // exactly.
    return block.x <= space.x + 0.5f / ppu && block.y <= space.y + 0.5f / ppu;
  };
  // The answer if nothing fits: the smallest size, wrapped where allowed. The text then overflows
  // its rect.
  TextFit fit{floor, t.wrap};
  bool found = false;
  for (bool wrap : {false, true}) {
    if (wrap && !t.wrap) break;
    // With a floor of 0.6 the tries are 1, 0.92, 0.85, 0.78, 0.72, 0.66, 0.61 and 0.6. The max
    // makes the floor itself the last try, and the break below ends the loop there. One line at a
    // smaller size is preferred to wrapping at full size, because the unwrapped pass runs first.
    for (float scale = 1; !found; scale = std::max(floor, scale * kFitStep)) {
      if (fits(scale, wrap)) fit = {scale, wrap}, found = true;
      if (scale <= floor) break;
    }
    if (found) break;
  }
  // Changing texts such as counters and window resizing add new keys all the time. Emptying the
  // memo costs only some refitting.
  if (memo.size() > 4096) memo.clear();
  return memo[key] = fit;
}

/// Lays `t` out in `rt`, fitted, and returns the top-left corner of the drawn block in the rect's
/// own frame.
Vec2 TextBlockCorner(const Text& t, const RectTransform& rt, TextLayout* layout) {
  // Drawing and ListTexts both place text through this, so the reported boxes match the drawn
  // ones. The layout is made at the fitted scale but measured in canvas units by dividing by ppu
  // alone, because its pixels are already the shrunk ones.
  const float ppu = rt.canvasScale();
  const TextFit fit = FitText(t, rt);
  TextSettings st = SettingsFor(t);
  st.wrapWidth = fit.wrap ? FitSpace(t, rt.size()).x * ppu : 0;
  *layout = LayoutText(t.text, st, ppu * fit.scale);
  const Vec2 mn = rt.localMin(), mx = mn + rt.size();
  const Vec2 block = layout->size / ppu;
  // Example: a rect 300 wide from x = -150 with space 276 and a block 100 wide. Left starts at
  // -138, Center at -50, Right at 38. Centring uses the whole rect, so a block that is too large
  // sticks out equally on both sides.
  float x0 = t.align == TextAlign::Left     ? mn.x + (rt.size().x - FitSpace(t, rt.size()).x) / 2
             : t.align == TextAlign::Center ? mn.x + (rt.size().x - block.x) / 2
                                            : mx.x - (rt.size().x - FitSpace(t, rt.size()).x) / 2 - block.x;
  float top = t.verticalAlign == VerticalAlign::Top ? mx.y - (rt.size().y - FitSpace(t, rt.size()).y) / 2
              : t.verticalAlign == VerticalAlign::Middle
                  ? mx.y - (rt.size().y - block.y) / 2
                  : mn.y + (rt.size().y - FitSpace(t, rt.size()).y) / 2 + block.y;
  return {x0, top};
}

/// The box (in image pixels, [x0, y0, x1, y1)) of an image's pixels that are not transparent;
/// false for an image with none.
bool InkBox(const TextureImage& image, int box[4]) {
  // Only surfaces of four bytes per pixel are read, with the fourth byte taken as alpha. Rows are
  // stepped by pitch, which may be larger than 4 * w. The box starts inside out, so an image with
  // no visible pixel leaves x1 at 0 and gives false.
  SDL_Surface* s = image.surface();
  if (!s || s->format->BytesPerPixel != 4) return false;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  int x0 = s->w, y0 = s->h, x1 = 0, y1 = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[x * 4 + 3] > 0)
        x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = y + 1;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (x1 <= x0) return false;
  box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
  return true;
}

/// The screen bounding box of a rect given by corners in `rt`'s own frame, as [x, y, w, h].
Json ScreenBox(const RectTransform& rt, Vec2 mn, Vec2 mx) {
  // A rotated rect has its extremes at any of its corners, so all four are mapped and the smallest
  // upright box around them is taken.
  const Vec2 c[4] = {rt.toScreen().Apply(mn), rt.toScreen().Apply({mx.x, mn.y}), rt.toScreen().Apply(mx),
                     rt.toScreen().Apply({mn.x, mx.y})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vec2& p : c)
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return Json::array({x0, y0, x1 - x0, y1 - y0});
}
}  // namespace

void UiSystem::BuildOverlay(DrawList& list, int, int) {
  // Must come before the focus frame is set up, since Reachable hit-tests against the new order.
  Layout();
  struct FocusFrame {
    DrawList& list;
    Button* focus;
    ~FocusFrame() {  // drawn over everything, after the elements below
      RectTransform* rt = focus ? focus->object().Get<RectTransform>() : nullptr;
      if (!rt) return;
      Vec2 c[4];
      rt->ScreenCorners(c);
      float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
      for (const Vec2& p : c)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      // The frame is 8 canvas units thick, but at least 3 pixels on small screens. The box first
      // grows by that same thickness, so the strips surround the button and do not cover it.
      const float t = std::max(3.0f, rt->canvasScale() * 8), m = t;
      x0 -= m, y0 -= m, x1 += m, y1 += m;
      const Color color{1.0f, 0.85f, 0.2f, 1.0f};
      auto box = [&](float ax, float ay, float bx, float by) {
        const Vec2 q[4] = {{ax, by}, {bx, by}, {bx, ay}, {ax, ay}};
        list.SolidQuad(q, color);
      };
      box(x0, y0, x1, y0 + t);
      box(x0, y1 - t, x1, y1);
      box(x0, y0, x0 + t, y1);
      box(x1 - t, y0, x1, y1);
    }
  } frame{list, focused() && Reachable(*focused()) ? focused() : nullptr};
  for (const Element& e : drawOrder_) {
    SceneObject& o = *e.object;
    RectTransform& rt = *e.rect;
    if (Image* img = Live<Image>(o)) {
      Vec2 c[4];
      rt.ScreenCorners(c);
      if (const Sprite* s = img->sprite.get(); s && s->sheet)
        list.Quad(*s->sheet, c, static_cast<float>(s->x), static_cast<float>(s->y),
                  static_cast<float>(s->x + s->w), static_cast<float>(s->y + s->h), img->color);
      else
        list.SolidQuad(c, img->color);
    }
    if (Text* t = Live<Text>(o); t && !t->text.empty()) {
      const float ppu = rt.canvasScale();
      if (ppu <= 0) continue;
      TextLayout layout;
      const Vec2 corner = TextBlockCorner(*t, rt, &layout);
      const float x0 = corner.x, top = corner.y;
      auto draw = [&](Vec2 shift, const Color* only) {
        for (const TextRun& run : layout.runs) {
          // The layout lives only for this loop pass, so the list is given the image to hold until
          // it is drawn.
          list.Keep(run.image);
          // Run offsets are pixels counted down from the block's top, while the rect's frame has y
          // up, hence the minus.
          float x = x0 + run.offset.x / ppu + shift.x, y = top - run.offset.y / ppu + shift.y;
          float w = run.image->width() / ppu, h = run.image->height() / ppu;
          const Vec2 c[4] = {rt.toScreen().Apply({x, y - h}), rt.toScreen().Apply({x + w, y - h}),
                             rt.toScreen().Apply({x + w, y}), rt.toScreen().Apply({x, y})};
          list.Quad(*run.image, c, 0, 0, static_cast<float>(run.image->width()),
                    static_cast<float>(run.image->height()), only ? *only : run.color);
        }
      };
      if (t->outline.a > 0) {
        // The glyphs stamped in the outline's colour all around, then the text itself over them.
        const float ring = std::max(1.0f, kOutlineShare * t->fontSize * ppu) / ppu;
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) draw({dx * ring, dy * ring}, &t->outline);
      }
      draw({0, 0}, nullptr);
    }
  }
}

// ---- pointers ----

void UiSystem::OnInput() {
  std::vector<Event> events;
  // Taking the queue first means that an event queued by a handler waits for the next OnInput, and
  // the loop does not run over a vector that is growing.
  events.swap(queue_);
  for (const Event& e : events) {
    Layout();  // each event sees what the previous one changed
    // Told before the event takes effect. Moves are passed on only for pointers that hold
    // something.
    if (observer_ && (e.kind != Event::Move || presses_.count(e.pointer)))
      observer_(static_cast<int>(e.kind), e.pointer, e.screen);
    if (e.kind == Event::Down) focusShown_ = false;  // a finger or the mouse takes over from the keys
    Handle(e);
  }
  ServeKeys();
}

namespace {
// Climbs from the hit object to the nearest live Button or Slider, so a press on a button's label
// or icon counts as the button. It also finds controls that are not interactable; the caller
// decides, and such a control still blocks what is behind it.
Component* HandlerFor(RectTransform* hit, Button** button, Slider** slider) {
  *button = nullptr;
  *slider = nullptr;
  for (SceneObject* o = hit ? &hit->object() : nullptr; o; o = o->parent()) {
    if (Button* b = Live<Button>(*o)) return *button = b;
    if (Slider* s = Live<Slider>(*o)) return *slider = s;
  }
  return nullptr;
}
}  // namespace

void UiSystem::Handle(const Event& e) {
  Camera* cam = Camera::main();
  const Rect port = GameViewport(screenWidth(), screenHeight());
  auto worldPoint = [&](Vec2 screen) {
    return cam ? cam->ScreenToWorld(screen - port.min, static_cast<int>(port.size().x),
                                    static_cast<int>(port.size().y))
               : screen;
  };
  if (e.kind == Event::Down) {
    // The old press is closed before a new one starts, since presses_ holds one press per pointer
    // and the previous button would otherwise never get its PointerUp.
    if (presses_.count(e.pointer)) Handle({Event::Up, e.pointer, e.screen});  // a lost release
    RectTransform* hit = HitTest(e.screen);
    if (hit) {
      Button* b;
      Slider* s;
      HandlerFor(hit, &b, &s);
      if (b && b->interactable) {
        // Noted before the button is told, so the press is already on record while its handlers
        // run.
        presses_[e.pointer] = {Ref<Button>(b), {}, {}};
        b->PointerDown(e.pointer);
      } else if (s && s->interactable) {
        presses_[e.pointer] = {{}, Ref<Slider>(s), {}};
        // Pressing anywhere on a slider moves it there at once, without waiting for a move.
        DragSlider(*s, e.screen);
      }
      return;  // whatever UI is in front takes or blocks the press
    }
    if (!picker_ || !cam) return;
    Vec2 w = worldPoint(e.screen);
    SceneObject* o = picker_(w);
    if (!o) return;
    presses_[e.pointer] = {{}, {}, Ref<SceneObject>(o)};
    // The handlers may add or remove components, so the loop runs over its own list of Refs and
    // not over the object's. A component gone meanwhile gives null, which dynamic_cast passes on
    // as null.
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (auto* t = dynamic_cast<WorldPointerTarget*>(c.get())) t->OnWorldPointerDown(e.pointer, w);
    return;
  }
  auto it = presses_.find(e.pointer);
  if (it == presses_.end()) return;
  if (e.kind == Event::Move) {
    // A slider keeps following its pointer outside its rect; buttons and world objects ignore
    // moves.
    if (Slider* s = it->second.slider.get()) DragSlider(*s, e.screen);
    return;
  }
  // Copied and erased before any handler runs, so the pointer is already free if a handler causes
  // another press.
  Press press = it->second;
  presses_.erase(it);
  if (Button* b = press.button.get()) {
    Button* over;
    Slider* unused;
    HandlerFor(HitTest(e.screen), &over, &unused);
    // The pressed button gets the release wherever it happens; the flag tells whether the pointer
    // is still over that button.
    b->PointerUp(e.pointer, over == b);
  }
  // The release goes to the object that took the press, not to the one now under the pointer. If
  // there is no main camera any more, the screen point is passed on unconverted.
  if (SceneObject* o = press.world.get()) {
    Vec2 w = worldPoint(e.screen);
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (auto* t = dynamic_cast<WorldPointerTarget*>(c.get())) t->OnWorldPointerUp(e.pointer, w);
  }
}

void UiSystem::DragSlider(Slider& s, Vec2 screen) {
  RectTransform* rt = s.object().Get<RectTransform>();
  if (!rt || rt->size().x <= 0) return;
  // Working in the slider's own frame makes this right for rotated and scaled sliders too. With
  // the left edge at -100 and width 200, local x = 50 gives 0.75. Beyond the ends the share falls
  // below 0 or above 1 and is passed on as it is.
  Vec2 local = rt->toScreen().Inverse().Apply(screen);
  s.SetNormalizedValue((local.x - rt->localMin().x) / rt->size().x);
}

// ---- keys ----

namespace {
// Navigation and activation keys (the ones an ActionButton does not take).
constexpr Key kNavKeys[] = {
    Key::PadUp,         Key::PadStickUp, Key::Up,      Key::PadDown,      Key::PadStickDown,
    Key::Down,          Key::Tab,        Key::PadLeft, Key::PadStickLeft, Key::PadRight,
    Key::PadStickRight, Key::PadA,       Key::Enter,   Key::Space};
// The same keys that Navigate accepts for activating; it looks at them again to find out when the
// press ends.
constexpr Key kActivate[] = {Key::PadA, Key::Enter, Key::Space};
}  // namespace

Button* UiSystem::focused() const { return focusShown_ ? focus_.get() : nullptr; }

void UiSystem::Focus(Button* button) {
  focus_ = Ref<Button>(button);
  focusShown_ = button != nullptr;
}

// Only the button's centre is tested: a button whose edge is covered still counts, one whose
// centre is covered or off screen does not. The answer is as fresh as the last Layout.
bool UiSystem::Reachable(Button& b) {
  if (!b.isActiveAndEnabled() || !b.interactable) return false;
  RectTransform* rt = b.object().Get<RectTransform>();
  if (!rt || !rt->isActiveAndEnabled()) return false;
  const Vec2 c = rt->ScreenCentre();
  if (c.x < 0 || c.y < 0 || c.x >= screenWidth() || c.y >= screenHeight()) return false;
  Button* over;
  Slider* slider;
  HandlerFor(HitTest(c), &over, &slider);
  return over == &b;
}

void UiSystem::ServeKeys() {
  // A focused button or a focus press in progress also needs serving: the focus may have to move
  // off a button that went away, and the press must be let go.
  bool navKey = focus_ || focusPressed_;
  for (Key k : kNavKeys) navKey = navKey || Keyboard::Pressed(k);
  // Without action buttons, key presses or a focus there is nothing to do, and no layout is spent.
  if (FindAll<ActionButton>().empty() && keyPresses_.empty() && !navKey) return;
  Layout();
  ServeActionButtons();
  Navigate();
}

void UiSystem::ServeActionButtons() {
  // Decided for all buttons before any is pressed or released, so the handlers run below do not
  // change which buttons count as wanted in this pass. While capturing, nothing is wanted, so the
  // loop below lets go of what is held.
  std::vector<std::pair<Button*, bool>> wanted;
  for (ActionButton* a : FindAll<ActionButton>()) {
    Button* b = Live<Button>(a->object());
    if (!b || !a->isActiveAndEnabled()) continue;
    wanted.emplace_back(b, !InputMap::capturing && a->Wanted() && Reachable(*b));
  }
  // Releases first: a key let go, a button gone or out of reach.
  for (std::size_t i = 0; i < keyPresses_.size();) {
    Button* b = keyPresses_[i].button.get();
    bool keep = false;
    for (auto& [w, want] : wanted) keep = keep || (w == b && want);
    if (keep) {
      ++i;
      continue;
    }
    KeyPress press = keyPresses_[i];
    keyPresses_.erase(keyPresses_.begin() + static_cast<std::ptrdiff_t>(i));
    // A button still in reach is released as if the finger were over it; one that became covered
    // or disabled gets a release outside.
    if (b) b->PointerUp(press.pointer, Reachable(*b));
  }
  for (auto& [b, want] : wanted) {
    if (!want) continue;
    // A button has at most one key press. Holding a second key of its actions does not press it
    // again, and letting go of one of the two keeps it down.
    bool held = false;
    for (auto& p : keyPresses_) held = held || p.button.get() == b;
    if (held) continue;
    int id = nextKeyPointer_++;
    keyPresses_.push_back({Ref<Button>(b), id});
    b->PointerDown(id);
  }
}

// Buttons in reach that do something on a click. Those with only down or up bindings are left out.
// The list is in draw order, and its first button is where the focus starts.
std::vector<Button*> UiSystem::FocusCandidates() {
  std::vector<Button*> out;
  for (const Element& e : drawOrder_) {
    Button* b = Live<Button>(*e.object);
    if (b && (!b->onClick.empty() || b->clickListener) && Reachable(*b)) out.push_back(b);
  }
  return out;
}

void UiSystem::Navigate() {
  // Keys that a reachable ActionButton uses drive it, not the focus.
  auto claimed = [&](Key k) {
    for (ActionButton* a : FindAll<ActionButton>()) {
      Button* b = Live<Button>(a->object());
      if (!b || !a->isActiveAndEnabled() || !Reachable(*b)) continue;
      for (auto& action : a->actions)
        for (Key bound : InputMap::Keys(action))
          if (bound == k) return true;
    }
    return false;
  };
  auto pressed = [&](std::initializer_list<Key> keys) {
    for (Key k : keys)
      if (Keyboard::Pressed(k) && !claimed(k)) return true;
    return false;
  };
  // The key that pressed the focused button lets it go.
  if (Button* held = focusPressed_.get()) {
    bool still = false;
    for (Key k : kActivate) still = still || Keyboard::Held(k);
    if (!still) {
      focusPressed_ = {};
      held->PointerUp(kFocusPointer, Reachable(*held));
    }
  } else {
    focusPressed_ = {};
  }
  if (InputMap::capturing) return;
  std::vector<Button*> candidates = FocusCandidates();
  Button* current = focus_.get();
  // The focused button may have been hidden, covered or disabled. A visible focus then jumps to
  // the first candidate; a hidden one is forgotten.
  if (current && std::find(candidates.begin(), candidates.end(), current) == candidates.end())
    current = nullptr;
  if (!current) {
    focus_ = {};
    if (focusShown_ && !candidates.empty()) focus_ = Ref<Button>(current = candidates.front());
  }
  // A direction in screen pixels, where y runs down, so up is -1. If several are pressed at once
  // the last test wins, and activation goes before any movement.
  Vec2 dir{0, 0};
  if (pressed({Key::PadUp, Key::PadStickUp, Key::Up})) dir = {0, -1};
  if (pressed({Key::PadDown, Key::PadStickDown, Key::Down, Key::Tab})) dir = {0, 1};
  if (pressed({Key::PadLeft, Key::PadStickLeft})) dir = {-1, 0};
  if (pressed({Key::PadRight, Key::PadStickRight})) dir = {1, 0};
  const bool activate = pressed({Key::PadA, Key::Enter, Key::Space});
  if (dir.x == 0 && dir.y == 0 && !activate) return;
  if (candidates.empty()) return;
  if (!focusShown_ || !current) {
    // The first key shows the focus on the first button of the screen; it moves or presses nothing.
    focus_ = Ref<Button>(candidates.front());
    focusShown_ = true;
    return;
  }
  if (activate) {
    // A second activation key during a press does not press again.
    if (!focusPressed_) {
      focusPressed_ = focus_;
      current->PointerDown(kFocusPointer);
    }
    return;
  }
  // The nearest button in that direction, a sideways step counting twice a straight one.
  const Vec2 from = current->object().Get<RectTransform>()->ScreenCentre();
  Button* best = nullptr;
  float bestScore = 0;
  for (Button* b : candidates) {
    if (b == current) continue;
    const Vec2 d = b->object().Get<RectTransform>()->ScreenCentre() - from;
    const float along = d.x * dir.x + d.y * dir.y;
    // Skips buttons behind or level with the current one.
    if (along <= 1) continue;
    // Example, going right from (100, 100): a button at (200, 100) scores 100, one at (150, 140)
    // scores 50 + 2 * 40 = 130, so the first wins though the other is nearer. On a tie the one
    // drawn first stays. With no button that way the focus does not move; it does not wrap round.
    const float score = along + 2 * std::abs(d.x * dir.y - d.y * dir.x);
    if (!best || score < bestScore) best = b, bestScore = score;
  }
  if (best) focus_ = Ref<Button>(best);
}

// ---- reports and scripts ----

Json UiSystem::ListClickable() {
  Layout();
  Json out = Json::array();
  for (const Element& e : drawOrder_) {
    // Being covered or off screen does not matter here: each live, interactable button is listed.
    Button* b = Live<Button>(*e.object);
    if (!b || !b->interactable) continue;
    Json ops = Json::array(), bindings = Json::array();
    auto add = [&](const char* event, const std::vector<OperationBinding>& list) {
      for (auto& bind : list) {
        // Each operation is named once per button, even if several events run it; the bindings
        // list keeps every one.
        if (std::find(ops.begin(), ops.end(), Json(bind.operation)) == ops.end())
          ops.push_back(bind.operation);
        bindings.push_back({{"event", event},
                            {"target", bind.target ? Json(bind.target->Path()) : Json(nullptr)},
                            {"operation", bind.operation},
                            {"argument", bind.argument}});
      }
    };
    add("click", b->onClick);
    add("down", b->onDown);
    add("up", b->onUp);
    // The registered type of every component on the object, so a script can tell buttons apart by what
    // they are rather than by where they sit.
    Json components = Json::array();
    // typeid of the object gives its actual class, not the Component base. Types that are not
    // registered are left out.
    for (const auto& c : e.object->components())
      if (const TypeInfo* type = TypeRegistry::Get().Find(std::type_index(typeid(*c))))
        components.push_back(type->name);
    out.push_back({{"path", e.object->Path()},
                   {"rect", ScreenBox(*e.rect, e.rect->localMin(), e.rect->localMin() + e.rect->size())},
                   {"components", components},
                   {"operations", ops},
                   {"bindings", bindings}});
  }
  return out;
}

Json UiSystem::ListTexts() {
  Layout();
  Json out = Json::array();
  for (const Element& e : drawOrder_) {
    Text* t = Live<Text>(*e.object);
    if (!t || t->text.empty() || e.rect->canvasScale() <= 0) continue;
    TextLayout layout;
    const Vec2 corner = TextBlockCorner(*t, *e.rect, &layout);
    const Vec2 block = layout.size / e.rect->canvasScale();
    // The ink: the union of the pixels the glyphs cover, placed as the runs are drawn.
    const float ppu = e.rect->canvasScale();
    // Starts inside out, so a text whose runs have no visible pixel fails the test below and
    // reports an all-zero box. Outlines are not counted.
    Vec2 inkMin{1e30f, 1e30f}, inkMax{-1e30f, -1e30f};
    for (const TextRun& run : layout.runs) {
      int box[4];
      if (!run.image || !InkBox(*run.image, box)) continue;
      // Example: corner.x = 10, run offset 4, first inked column 2, ppu 2: the ink starts at 10 +
      // 6 / 2 = 13. Image rows run down, so the box's top row gives the largest y.
      inkMin.x = std::min(inkMin.x, corner.x + (run.offset.x + box[0]) / ppu);
      inkMax.x = std::max(inkMax.x, corner.x + (run.offset.x + box[2]) / ppu);
      inkMax.y = std::max(inkMax.y, corner.y - (run.offset.y + box[1]) / ppu);
      inkMin.y = std::min(inkMin.y, corner.y - (run.offset.y + box[3]) / ppu);
    }
    Json entry = {
        {"path", e.object->Path()},
        {"text", t->text},
        {"rect", ScreenBox(*e.rect, {corner.x, corner.y - block.y}, {corner.x + block.x, corner.y})}};
    entry["ink"] = inkMax.x > inkMin.x ? ScreenBox(*e.rect, inkMin, inkMax) : Json::array({0, 0, 0, 0});
    out.push_back(std::move(entry));
  }
  return out;
}

// The screen point at which a script presses a target: the centre of a UI rect, or a world
// object's position. It throws if the name finds nothing or no main camera can show the object.
Vec2 UiSystem::ScriptPoint(const std::string& target) {
  SceneObject* o = FindByReference(target);
  if (!o) throw std::invalid_argument("no active object \"" + target + "\"");
  RectTransform* rt = o->Get<RectTransform>();
  if (!rt) {
    // A world object (a press-and-hold control in the scene): where the main camera shows it.
    Camera* cam = Camera::main();
    if (!cam) throw std::invalid_argument("\"" + target + "\" is no UI object and no camera shows it");
    const Rect port = GameViewport(screenWidth(), screenHeight());
    // The camera works inside the viewport, so the viewport's corner is added, the reverse of what
    // Handle subtracts.
    return cam->WorldToScreen(o->transform().position().xy(), static_cast<int>(port.size().x),
                              static_cast<int>(port.size().y)) +
           port.min;
  }
  Layout();
  return rt->ScreenCentre();
}

void UiSystem::RegisterInputActions() {
  // The current system is looked up when an action runs, not when it is registered, so the actions
  // work with whichever system is current then.
  auto ui = [] {
    UiSystem* u = UiSystem::Current();
    if (!u) throw std::invalid_argument("no UI to press");
    return u;
  };
  InputScript::RegisterAction("down", 1, 1, [ui](const ScriptLine& l) {
    UiSystem* u = ui();
    Vec2 p = u->ScriptPoint(l.words[0]);
    // Each press gets its own pointer id, kept under the target's name so that "up" can find it.
    // Several targets can thus be held at once.
    int id = u->nextScriptPointer_++;
    u->scriptPointers_[l.words[0]] = id;
    u->QueuePointerDown(id, p);
  });
  InputScript::RegisterAction("up", 1, 1, [ui](const ScriptLine& l) {
    UiSystem* u = ui();
    auto it = u->scriptPointers_.find(l.words[0]);
    if (it == u->scriptPointers_.end()) throw std::invalid_argument("\"" + l.words[0] + "\" was not pressed");
    int id = it->second;
    u->scriptPointers_.erase(it);
    // Released over the object if it is still there; else where the press was.
    Vec2 p{};
    try {
      p = u->ScriptPoint(l.words[0]);
    } catch (const std::invalid_argument&) {
      // The release must still be queued, or the pointer's press would stay open. It goes just off
      // the screen's top-left corner.
      p = {-1, -1};
    }
    u->QueuePointerUp(id, p);
  });
  // A touch screen's finger, as the window system reports one: the event goes into SDL's queue and
  // reaches the UI the way a real finger's does (without a window nothing reads that queue, and the
  // event is handed over at once).
  auto finger = [ui](Uint32 type, const std::string& word, Vec2 at) {
    UiSystem* u = ui();
    std::size_t used = 0;
    long long id = -1;
    try {
      id = std::stoll(word, &used);
    } catch (const std::exception&) {
    }
    // Checks that the whole word was read: "2x" stops after one character and is refused. Where
    // stoll throws, or the word is empty, id is still -1 and is refused as well.
    if (used != word.size() || id < 0)
      throw std::invalid_argument("finger \"" + word + "\": expected a number");
    SDL_Event e{};
    e.type = type;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // Turned into shares of the screen, which HandleSdlEvent multiplies back: pixel 960 of 1920
    // becomes 0.5.
    e.tfinger.x = at.x / static_cast<float>(std::max(1, u->screenWidth()));
    e.tfinger.y = at.y / static_cast<float>(std::max(1, u->screenHeight()));
    e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
    if (u->renderer_ && u->renderer_->window() && SDL_WasInit(SDL_INIT_EVENTS) && SDL_PushEvent(&e) == 1)
      return;
    // Also the way taken when SDL does not accept the event, as SDL_PushEvent returns 1 only for
    // an event it has queued.
    u->HandleSdlEvent(e);
  };
  InputScript::RegisterAction("finger-down", 2, 2, [ui, finger](const ScriptLine& l) {
    UiSystem* u = ui();
    const Vec2 at = u->ScriptPoint(l.words[1]);
    // Kept so that "finger-up" lifts the finger where it went down, even if the target has moved
    // or gone since.
    u->fingerPoints_[l.words[0]] = at;
    finger(SDL_FINGERDOWN, l.words[0], at);
  });
  InputScript::RegisterAction("finger-up", 1, 1, [ui, finger](const ScriptLine& l) {
    UiSystem* u = ui();
    auto it = u->fingerPoints_.find(l.words[0]);
    if (it == u->fingerPoints_.end()) throw std::invalid_argument("finger " + l.words[0] + " is not down");
    const Vec2 at = it->second;
    u->fingerPoints_.erase(it);
    finger(SDL_FINGERUP, l.words[0], at);
  });
  InputScript::RegisterAction("click", 1, 1, [ui](const ScriptLine& l) {
    UiSystem* u = ui();
    Vec2 p = u->ScriptPoint(l.words[0]);
    int id = u->nextScriptPointer_++;
    // Both events are handled in the same OnInput, with a layout between them. The release uses
    // the point found before the press, so if the press moves the button away, the release may no
    // longer be over it.
    u->QueuePointerDown(id, p);
    u->QueuePointerUp(id, p);
  });
}

}  // namespace platform
