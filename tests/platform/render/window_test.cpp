// The real window under a private Xvfb display: SDL's accelerated renderer (Mesa's GL there) draws
// what the software renderer draws, also when the frame is handed over in flushed slices and when
// a texture is uploaded after earlier frames, and the window's resize, focus and fullscreen events
// reach the game.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/render/backend.h"
#include "platform/render/draw_list.h"
#include "tests/support/virtual_display.h"

namespace platform {
namespace {

std::shared_ptr<TextureImage> Solid(Color c) {
  std::vector<std::uint8_t> px(8 * 8 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<std::uint8_t>(c.r * 255);
    px[i + 1] = static_cast<std::uint8_t>(c.g * 255);
    px[i + 2] = static_cast<std::uint8_t>(c.b * 255);
    px[i + 3] = static_cast<std::uint8_t>(c.a * 255);
  }
  return TextureImage::FromPixels(8, 8, px.data());
}

void Rect(DrawList& list, const TextureImage& t, float x0, float y0, float x1, float y1,
          Color tint = {1, 1, 1, 1}) {
  const Vec2 corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  list.Quad(t, corners, 1, 1, 7, 7, tint);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One display and one start of SDL's video for the whole program: SDL keeps its connection to
    // the X server from window to window. Held to the end, the GL driver also stays loaded, so that
    // the leak checker can tell its allocations for the process's lifetime from ours (lsan.supp).
    static scrapdrive::testing::VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started (./dev test installs it)";
    static const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ASSERT_TRUE(video) << SDL_GetError();
  }
  std::unique_ptr<WindowBackend> Open(int slice = 0) {
    WindowSettings s;
    s.width = 320;
    s.height = 200;
    s.vsync = false;
    s.flushSliceTriangles = slice;
    auto win = WindowBackend::Open(s);
    EXPECT_NE(win, nullptr);
    return win;
  }
  // Pumps until `done` holds or two seconds pass: the X server answers asynchronously.
  bool PumpUntil(WindowBackend& win, const std::function<bool()>& done,
                 const std::function<void(const SDL_Event&)>& forward = {}) {
    for (int i = 0; i < 400; ++i) {
      win.PumpEvents(forward);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(WindowTest, AcceleratedFrameMatchesTheSoftwareFrameWholeOrInSlices) {
  // Three batches (red, blue, red sheet again) whose order decides what shows: a grid of red cells,
  // a half-transparent blue band over them, and red squares over the band. With slices of 5
  // triangles the batches are cut mid-way and small ones ride along with the next.
  auto red = Solid({1, 0, 0, 1});
  auto blue = Solid({0, 0, 1, 1});
  DrawList list;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x)
      Rect(list, *red, x * 20.0f + 2, y * 20.0f + 2, x * 20.0f + 18, y * 20.0f + 18);
  Rect(list, *blue, 0, 60, 320, 140, {1, 1, 1, 0.5f});
  for (int x = 0; x < 8; ++x) Rect(list, *red, x * 40.0f + 10, 90, x * 40.0f + 30, 110);
  ASSERT_EQ(list.batches().size(), 3u);
  const Color clear{0.1f, 0.2f, 0.3f, 1};

  auto software = MakeSoftwareBackend(320, 200);
  Pixels expected = software->Draw(list, clear, true);
  ASSERT_FALSE(expected.empty());

  // Asked-for slice -> what the window uses on Mesa's llvmpipe, and the geometry calls it makes.
  struct Case {
    int asked, used, calls;
  };
  for (Case c : {Case{-1, 0, 3}, Case{0, 1024, 3}, Case{5, 5, 69}}) {
    SCOPED_TRACE("slice " + std::to_string(c.asked));
    auto win = Open(c.asked);
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(win->rendererName(), "opengl");
    EXPECT_NE(win->driverName().find("llvmpipe"), std::string::npos) << win->driverName();
    ASSERT_EQ(win->width(), 320);
    EXPECT_EQ(win->flushSliceTriangles(), c.used);
    // A frame of the red sheet alone first: the blue one is then uploaded in a later frame, after
    // the driver has drawn with textures.
    DrawList redOnly;
    Rect(redOnly, *red, 0, 0, 10, 10);
    win->Draw(redOnly, clear, false);
    Pixels got = win->Draw(list, clear, true);
    ASSERT_EQ(got.width, 320);
    ASSERT_EQ(got.height, 200);
    // Batches of 320, 2 and 16 triangles; in slices of 5: 64 calls, then 2 triangles that ride
    // along with the first 3 of the last batch, then 5, 5 and 3.
    EXPECT_EQ(win->lastGeometryCalls(), c.calls);
    // Rasterization rules may differ on edge pixels; everything else is the same colour.
    int differing = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        Color a = got.At(x, y), b = expected.At(x, y);
        if (std::fabs(a.r - b.r) > 0.1f || std::fabs(a.g - b.g) > 0.1f || std::fabs(a.b - b.b) > 0.1f)
          ++differing;
      }
    EXPECT_LT(differing, 320 * 200 / 50) << "of " << 320 * 200 << " pixels";
    // And the order held: red cell, blue band over a cell, red square over the band, background.
    EXPECT_GT(got.At(10, 10).r, 0.9f);
    Color band = got.At(10, 70);
    EXPECT_NEAR(band.r, 0.5f, 0.06f);
    EXPECT_NEAR(band.b, 0.5f, 0.06f);
    EXPECT_GT(got.At(20, 100).r, 0.9f);
    EXPECT_LT(got.At(20, 100).b, 0.1f);
    EXPECT_NEAR(got.At(0, 0).b, 0.3f, 0.03f);
  }
}

TEST_F(WindowTest, ResizeAndFocusEventsReachTheGame) {
  auto win = Open();
  ASSERT_NE(win, nullptr);
  int resizedW = 0, resizedH = 0;
  std::vector<bool> focus;
  Uint32 windowId = 0;
  win->events.onResize = [&](int w, int h) {
    resizedW = w;
    resizedH = h;
  };
  win->events.onFocus = [&](bool f) { focus.push_back(f); };
  auto remember = [&](const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) windowId = e.window.windowID;
  };
  ASSERT_TRUE(PumpUntil(
      *win, [&] { return !focus.empty() && focus.back(); }, remember));
  EXPECT_TRUE(win->focused());

  win->SetSize(400, 300);
  ASSERT_TRUE(PumpUntil(*win, [&] { return resizedW == 400; }));
  EXPECT_EQ(resizedH, 300);
  EXPECT_EQ(win->width(), 400);
  EXPECT_EQ(win->height(), 300);

  // Another window takes the keyboard, then ours gets it back.
  SDL_Window* other = SDL_CreateWindow("other", 0, 0, 50, 50, SDL_WINDOW_SHOWN);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(PumpUntil(*win, [&] { return !win->focused(); }));
  EXPECT_FALSE(focus.back());
  SDL_SetWindowInputFocus(SDL_GetWindowFromID(windowId));
  ASSERT_TRUE(PumpUntil(*win, [&] { return win->focused(); }));
  EXPECT_TRUE(focus.back());
  SDL_DestroyWindow(other);
}

TEST_F(WindowTest, F11AndAltEnterToggleFullscreenAndKeysStillReachInput) {
  auto win = Open();
  ASSERT_NE(win, nullptr);
  int resizedW = 0;
  win->events.onResize = [&](int w, int) { resizedW = w; };
  int keysSeen = 0;
  auto count = [&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) ++keysSeen;
  };
  auto press = [](SDL_Keycode key, Uint16 mod, Uint8 repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };

  press(SDLK_F11, KMOD_NONE, 0);
  win->PumpEvents(count);
  EXPECT_TRUE(win->fullscreen());
  // The window really covers the 1920x1080 screen.
  ASSERT_TRUE(PumpUntil(
      *win, [&] { return resizedW == 1920; }, count));
  EXPECT_EQ(win->width(), 1920);
  EXPECT_EQ(win->height(), 1080);

  press(SDLK_F11, KMOD_NONE, 1);     // a held key's repeats change nothing
  press(SDLK_RETURN, KMOD_NONE, 0);  // Enter alone neither
  win->PumpEvents(count);
  EXPECT_TRUE(win->fullscreen());

  press(SDLK_RETURN, KMOD_LALT, 0);
  win->PumpEvents(count);
  EXPECT_FALSE(win->fullscreen());
  EXPECT_EQ(keysSeen, 4);
}

}  // namespace
}  // namespace platform
