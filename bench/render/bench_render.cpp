// Render benchmark at 1280x720: 2,000 rotated 32-pixel sprites of one sheet, 1,000 particles of 8
// pixels and a full HUD-like UI. Measures building the draw lists alone, the software renderer and
// SDL's accelerated renderer in a window (under Xvfb when there is no display: this program starts
// one itself). Prints the figures and the budgets; exits 1 when one is missed.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bench/budget.h"
#include "platform/core/class_state.h"
#include "platform/core/random.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/ui_system.h"
#include "tests/support/virtual_display.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 1280, kH = 720;

// Appending, because `"s" + std::to_string(i)` trips GCC 12's -Wrestrict false positive.
std::string Name(const char* prefix, int i) {
  std::string s = prefix;
  s += std::to_string(i);
  return s;
}

// Fills a w by h image with four bytes per pixel from arithmetic alone, so the same arguments give
// the same pixels on each run. The casts keep the low byte: with seed 1, x = 40 gives 281, stored
// as 25. Different seeds shift the first two channels, which makes the sheets differ.
std::shared_ptr<TextureImage> Sheet(int w, int h, std::uint8_t seed) {
  // Widening before the multiplication makes the size and the pixel offsets below size_t
  // arithmetic instead of int.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + seed);
      p[1] = static_cast<std::uint8_t>(y * 5 + seed * 3);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 3);
      // Columns 0 to 2 and rows 0 to 2 of each 32-pixel cell get alpha 0, leaving 29 by 29 opaque
      // pixels in a cell.
      p[3] = ((x % 32) > 2 && (y % 32) > 2) ? 255 : 0;  // sprite outlines transparent
    }
  return TextureImage::FromPixels(w, h, px.data());
}

struct Stats {
  double median, p90, mean;
};
// Calls fn n times, timing each call on its own, and takes the percentiles from a sorted copy. n
// must be at least 1, because the median reads an element and the mean divides by the count.
Stats Measure(int n, const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::vector<double> s = ms;
  std::sort(s.begin(), s.end());
  double sum = 0;
  for (double v : ms) sum += v;
  // Integer indices, with no interpolation: 300 samples give entries 150 and 270, 30 samples give
  // 15 and 27. Multiplying by 9 before dividing by 10 keeps the p90 index from collapsing to 0.
  return {s[s.size() / 2], s[s.size() * 9 / 10], sum / ms.size()};
}

// Times `n` frames after `warm` unmeasured ones and closes the run with `finish` (a draw with
// read-back), so that every frame's pixels are done inside the timing; returns the mean in ms, and
// each frame's own time in `each`.
double TimeFrames(int warm, int n, const std::function<void()>& frame, const std::function<void()>& finish,
                  Stats* each = nullptr) {
  for (int i = 0; i < warm; ++i) frame();
  auto t0 = Clock::now();
  // These per-call times leave out the closing finish, so work a frame merely queued shows up only
  // in the returned mean.
  Stats s = Measure(n, frame);
  finish();
  if (each) *each = s;
  // finish draws a frame too, hence the extra one in the divisor: 100 frames are averaged over
  // 101.
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / (n + 1);
}

// Builds the whole tree under a canvas this function still owns and hands it to the runtime as the
// last step. The catalog must already hold the sprites ui0 to ui7, which are looked up by name
// here.
void BuildUi(Runtime& rt, SpriteCatalog& cat) {
  auto canvas = std::make_unique<SceneObject>("HUD");
  canvas->Add<Canvas>();
  canvas->Add<RectTransform>();
  auto image = [&](SceneObject* parent, const char* name, Vec2 amin, Vec2 amax, Vec2 pos, Vec2 size,
                   const char* sprite) {
    SceneObject* o = parent->CreateChild(name);
    auto* r = o->Add<RectTransform>();
    r->anchorMin = amin;
    r->anchorMax = amax;
    r->sizeDelta = size;
    r->SetAnchoredPosition(pos);
    o->Add<Image>()->sprite = cat.Get(sprite);
    return o;
  };
  auto text = [&](SceneObject* parent, const char* s, float size) {
    SceneObject* o = parent->CreateChild("Label");
    auto* r = o->Add<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    auto* t = o->Add<Text>();
    t->text = s;
    t->fontSize = size;
    // Some of the strings passed in carry b and color tags, so the labels are set to rich text.
    t->rich = true;
    t->align = TextAlign::Center;
  };
  SceneObject* root = canvas.get();
  SceneObject* top = image(root, "TopBar", {0, 1}, {1, 1}, {0, -60}, {0, 120}, "ui0");
  text(top, "Уровень 3 — <b>1250</b> <color=#ffd000>монет</color>", 48);
  image(root, "Gas", {1, 0}, {1, 0}, {-180, 180}, {260, 260}, "ui1");
  image(root, "Brake", {0, 0}, {0, 0}, {180, 180}, {260, 260}, "ui2");
  SceneObject* fuel = image(root, "Fuel", {0, 1}, {0, 1}, {200, -250}, {300, 300}, "ui3");
  image(fuel, "Needle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 140}, "ui4")
      ->transform()
      .SetLocalRotation(40);
  SceneObject* health = image(root, "Health", {0.5f, 1}, {0.5f, 1}, {0, -200}, {600, 40}, "ui5");
  health->Add<Slider>()->SetValue(0.7f);
  SceneObject* stages = image(root, "Stages", {0.5f, 0}, {0.5f, 0}, {0, 100}, {900, 120}, "ui6");
  stages->Add<LayoutGroup>()->align = LayoutAlign::Center;
  // The eight stages share one anchor, position and size, under a parent that carries the
  // LayoutGroup. The first three take ui7 and the other five ui0.
  for (int i = 0; i < 8; ++i) image(stages, "Stage", {0, 0}, {0, 0}, {0, 0}, {90, 90}, i < 3 ? "ui7" : "ui0");
  SceneObject* pause = image(root, "Pause", {1, 1}, {1, 1}, {-90, -200}, {120, 120}, "ui1");
  text(pause, "II", 60);
  SceneObject* coins = image(root, "Coins", {1, 1}, {1, 1}, {-300, -200}, {260, 90}, "ui2");
  text(coins, "x 1250", 40);
  SceneObject* hint = image(root, "Hint", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 250}, {800, 100}, "ui3");
  text(hint, "Hold <b>GAS</b> to drive", 44);
  rt.AddToScene(std::move(canvas));
}

}  // namespace

int main() {
  ClassState::ResetAll();
  RegisterUiTypes();
  // A fixed seed repeats the same sequence of positions and rotations, so runs are compared on the
  // same scene.
  Random::Seed(7);

  SpriteCatalog catalog;
  // The returned value is kept because it later indexes catalog.sheets(), which is how a batch is
  // traced back to its sheet.
  int world = catalog.AddSheet(Sheet(512, 512, 1));
  for (int i = 0; i < 16; ++i)
    catalog.AddSprite(Name("s", i), world, (i % 16) * 32, (i / 16) * 32, 32, 32, {0.5f, 0.5f}, 32);
  int fx = catalog.AddSheet(Sheet(64, 64, 2));
  // The 8 by 8 corner includes the sheet's transparent edge, so 5 by 5 of its 64 pixels are
  // opaque.
  catalog.AddSprite("dot", fx, 0, 0, 8, 8, {0.5f, 0.5f}, 32);
  int ui = catalog.AddSheet(Sheet(256, 256, 3));
  for (int i = 0; i < 8; ++i) catalog.AddSprite(Name("ui", i), ui, (i % 8) * 32, 0, 32, 32, {0.5f, 0.5f}, 32);

  RendererSettings settings;
  settings.width = kW;
  settings.height = kH;
  Renderer renderer(settings);  // software, headless: builds the lists
  UiSystem uiSystem(&renderer);
  // Declared after the catalog, renderer and UI system, so it is destroyed before them and the
  // subsystem pointers given to it stay valid for its whole life.
  Runtime rt;
  rt.AddSubsystem(&renderer);
  rt.AddSubsystem(&uiSystem);

  auto cam = std::make_unique<SceneObject>("Main Camera");
  cam->tag = "MainCamera";
  cam->Add<Camera>()->orthographicSize = kH / (2.0f * 32);  // 32 px per unit: sprites are 32 px
  rt.AddToScene(std::move(cam));
  // Half the view in world units: 1280 / 64 = 20 and 720 / 64 = 11.25, the latter equal to the
  // camera's orthographicSize. Sprite centres are drawn from this range on both sides of the
  // origin.
  const float halfW = kW / 64.0f, halfH = kH / 64.0f;
  for (int i = 0; i < 2000; ++i) {
    auto o = std::make_unique<SceneObject>("Sprite");
    o->transform().SetLocalPosition(
        {Random::Range(-halfW, halfW), Random::Range(-halfH, halfH), Random::Range(-1.0f, 1.0f)});
    o->transform().SetLocalRotation(Random::Range(0.0f, 360.0f));
    auto* r = o->Add<SpriteRenderer>();
    r->sprite = catalog.Get(Name("s", i % 16));
    // Orders 0, 1 and 2 alternate while the sheet stays the same, so a change of order alone must
    // not start a new batch if the one-batch budget is to hold.
    r->sortingOrder = i % 3;
    rt.AddToScene(std::move(o));
  }
  auto fxo = std::make_unique<SceneObject>("Sparks");
  // This raw pointer is used after the object moves into the scene; moving the unique_ptr changes
  // the owner, not the address.
  auto* em = fxo->Add<ParticleEmitter>();
  em->playOnAwake = false;
  // With no automatic start and a zero rate, the particles come from the single Emit call below.
  // The long lifetime and zero speed keep them alive and in place.
  em->rateOverTime = 0;
  em->shape = EmitterShape::Box;
  em->boxSize = {halfW * 2, halfH * 2};
  em->startLifetime = {1000, 1000};
  em->startSpeed = {0, 0};
  em->startSize = {0.25f, 0.25f};  // 8 px
  // Above the sprites' highest order of 2, so particles do not fall between sprites.
  em->sortingOrder = 5;
  em->sprite = catalog.Get("dot");
  rt.AddToScene(std::move(fxo));
  em->Play();
  em->Emit(1000);
  BuildUi(rt, catalog);
  // The only simulated frame. Everything measured afterwards redraws this one state, so the
  // timings do not drift with the scene.
  rt.Frame(1.0f / 60);

  const DrawList& list = renderer.BuildDrawList();
  std::printf("scene: 2000 sprites (1 sheet), %d particles, UI; %zu vertices, %zu batches\n",
              em->particleCount(), list.vertices().size(), list.batches().size());
  int spriteBatches = 0;
  for (auto& b : list.batches())
    if (b.texture == catalog.sheets()[world].get()) ++spriteBatches;

  Stats build = Measure(300, [&] { renderer.BuildDrawList(); });
  std::printf("draw-list build:        median %.3f ms  p90 %.3f ms  mean %.3f ms\n", build.median, build.p90,
              build.mean);

  auto sw = MakeSoftwareBackend(kW, kH);
  const DrawList& l2 = renderer.BuildDrawList();
  // An unmeasured first draw keeps one-time costs of the new backend out of the 30 samples.
  sw->Draw(l2, {0.2f, 0.3f, 0.45f, 1}, false);
  Stats soft = Measure(30, [&] { sw->Draw(renderer.BuildDrawList(), {0.2f, 0.3f, 0.45f, 1}, false); });
  std::printf(
      "software renderer:      median %.3f ms  p90 %.3f ms per frame (lists + raster), %d geometry calls\n",
      soft.median, soft.p90, sw->lastGeometryCalls());

  // A negative value means no accelerated run took place; the budget section at the end turns that
  // into a miss.
  double accel = -1, accelMedian = 0, accelP90 = 0;
  int accelCalls = 0;
  std::optional<scrapdrive::testing::VirtualDisplay> display;
  // An empty DISPLAY counts as none, and the null test comes first so that the dereference is
  // valid.
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    display.emplace();
    if (!display->ok()) std::printf("could not start Xvfb; the accelerated path is skipped\n");
  }
  {
    WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    // Waiting for the display's refresh would hide the real cost of a frame.
    ws.vsync = false;
    ws.title = "bench_render";
    // How the flush slice size plays out on this driver: whole frames (lists + submit + present).
    for (int slice : {-1, 256, 512, 1024, 2048}) {
      WindowSettings sweep = ws;
      sweep.flushSliceTriangles = slice;
      // Each slice size gets a fresh window, closed at the end of its iteration. The first failure
      // to open ends the sweep.
      auto win = WindowBackend::Open(sweep);
      if (!win) break;
      auto draw = [&](bool readBack) {
        win->Draw(renderer.BuildDrawList(), {0.2f, 0.3f, 0.45f, 1}, readBack);
      };
      double ms = TimeFrames(
          20, 100, [&] { draw(false); }, [&] { draw(true); });
      std::printf("  flush slice %-5s %.3f ms per frame, %d geometry calls\n",
                  slice < 0 ? "none" : std::to_string(slice).c_str(), ms, win->lastGeometryCalls());
    }
    // Opened without setting a slice size, so this run uses the backend's own choice, which is
    // printed below.
    if (auto win = WindowBackend::Open(ws)) {
      std::printf("accelerated renderer: %s on %s, %dx%d, flush slice %d triangles\n",
                  win->rendererName().c_str(), win->driverName().c_str(), win->width(), win->height(),
                  win->flushSliceTriangles());
      auto frame = [&] {
        win->PumpEvents({});
        win->Draw(renderer.BuildDrawList(), {0.2f, 0.3f, 0.45f, 1}, false);
      };
      // With a late present each frame's time includes putting the one before on screen; the mean
      // over the run is the budget's figure.
      Stats frames;
      // The mean covers 201 frames, the last one with read-back, while the median and p90 come
      // from the 200 before it.
      accel = TimeFrames(
          20, 200, frame,
          [&] {
            win->Draw(renderer.BuildDrawList(), {0.2f, 0.3f, 0.45f, 1}, true);
          },
          &frames);
      accelMedian = frames.median;
      accelP90 = frames.p90;
      accelCalls = win->lastGeometryCalls();
      {  // where the accelerated frame goes: one list per part, same submit path
        DrawList empty;
        // Takes a finished list, so unlike the main run these figures leave out building it and
        // pumping events.
        auto time = [&](const char* what, const DrawList& l) {
          double ms = TimeFrames(
              10, 100,
              [&] {
                win->Draw(l, {0, 0, 0, 1}, false);
              },
              [&] {
                win->Draw(l, {0, 0, 0, 1}, true);
              });
          std::printf("  accelerated, %-10s %.3f ms per frame\n", what, ms);
        };
        // Nothing to draw: the baseline cost of a frame, to be set against the parts below.
        time("empty", empty);
        // Held as a separate object because the subsets below are cut from its vertex and index
        // arrays.
        DrawList full = renderer.BuildDrawList();
        time("full", full);
        // Copies the batches that satisfy pred into a new list, in their original order.
        auto subset = [&](auto pred) {
          DrawList out;
          for (auto& b : full.batches())
            if (pred(b))
              out.Triangles(*b.texture, full.vertices().data() + b.firstVertex, b.vertexCount,
                            full.indices().data() + b.firstIndex, b.indexCount);
          return out;
        };
        time("sprites",
             subset([&](const DrawBatch& b) { return b.texture == catalog.sheets()[world].get(); }));
        time("particles",
             subset([&](const DrawBatch& b) { return b.texture == catalog.sheets()[fx].get(); }));
        // Chosen by exclusion, so labels are counted here whatever texture their glyphs use.
        time("ui", subset([&](const DrawBatch& b) {
               return b.texture != catalog.sheets()[world].get() && b.texture != catalog.sheets()[fx].get();
             }));
      }
      std::printf(
          "accelerated renderer:   mean %.3f ms  median %.3f ms  p90 %.3f ms per frame (lists + submit + "
          "present), "
          "%d geometry calls\n",
          accel, accelMedian, accelP90, accelCalls);
    } else {
      std::printf("accelerated renderer: no window could be opened; skipped\n");
    }
  }
  // Runs after the block above has closed its windows, so the display outlives them.
  display.reset();

  std::printf("budgets:\n");
  bench::Budgets budgets;
  budgets.AtMost("draw-list build, median", build.median, 1.0, "ms");
  // Exactly one is required: zero batches, meaning the sprites were not drawn, misses it as well.
  budgets.Holds("sprites of one sheet in one batch", spriteBatches == 1,
                std::to_string(spriteBatches) + " batch(es), budget 1");
  // A run without a window fails the benchmark instead of passing with its main figure absent.
  if (accel >= 0)
    budgets.AtMost("accelerated renderer, mean frame", accel, 8.0, "ms");
  else
    budgets.Holds("accelerated renderer measured", false, "no window could be opened");
  return budgets.ExitCode();
}
