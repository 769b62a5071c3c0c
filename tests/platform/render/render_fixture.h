/*
 * Builds a fresh renderer and runtime for each test and offers helpers that put cameras and
 * sprites into the scene. The helpers assemble an object, hand its ownership to the runtime and
 * return a raw component pointer, which is valid only while that object lives. Tests then step
 * time with Frames or capture pixels from the renderer.
 */
#pragma once
// Shared set-up for render tests: a headless software renderer, a runtime, solid-colour sprites.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"

namespace platform::test {

/// A sheet of solid squares (one per colour, `px` pixels each, side by side) with sprites "c0", "c1"...
inline void AddSolidSprites(SpriteCatalog& catalog, const std::vector<Color>& colours, int px, float ppu,
                            const std::string& prefix = "c") {
  int w = px * static_cast<int>(colours.size());
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * px * 4);
  for (int y = 0; y < px; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division picks the square: with 32-pixel squares, x = 40 falls in colour 1.
      const Color& c = colours[x / px];
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // Components must lie in 0 to 1, as nothing clamps them; 0.5 truncates to 127.
      p[0] = static_cast<std::uint8_t>(c.r * 255);
      p[1] = static_cast<std::uint8_t>(c.g * 255);
      p[2] = static_cast<std::uint8_t>(c.b * 255);
      p[3] = static_cast<std::uint8_t>(c.a * 255);
    }
  int sheet = catalog.AddSheet(TextureImage::FromPixels(w, px, rgba.data()));
  // Sprite i starts i * px pixels from the left, with its pivot in the middle. Its side in world
  // units is px / ppu, so 32 and 32 give a unit square.
  for (std::size_t i = 0; i < colours.size(); ++i)
    catalog.AddSprite(prefix + std::to_string(i), sheet, static_cast<int>(i) * px, 0, px, px, {0.5f, 0.5f},
                      ppu);
}

// Alpha is not compared. The default tolerance allows about 15 of 255 levels per channel.
inline bool Near(Color a, Color b, float tol = 0.06f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kBackground{0, 0, 0, 1};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassState::ResetAll();
    RegisterRenderTypes();
    Start(1280, 720);
  }
  // A test may call this again for an empty scene. The old runtime goes before the renderer it was
  // given by raw pointer. The catalog is kept, so the same ids are added again.
  void Start(int w, int h) {
    runtime.reset();
    renderer.reset();
    RendererSettings s;
    s.width = w;
    s.height = h;
    renderer = std::make_unique<Renderer>(s);
    runtime = std::make_unique<Runtime>();
    runtime->AddSubsystem(renderer.get());
    AddSolidSprites(catalog, {kRed, kBlue, kGreen}, 32, 32);
  }
  void TearDown() override {
    runtime.reset();
    renderer.reset();
  }
  // The size is half the view height in units: 5 on a 720-pixel screen gives 72 pixels per unit.
  // Smaller z is nearer, so z = -10 places the camera in front of the sprites.
  Camera* MakeCamera(float size, Vec2 at = {}) {
    auto o = std::make_unique<SceneObject>("Main Camera");
    o->tag = "MainCamera";
    o->transform().SetLocalPosition({at, -10});
    auto* cam = o->Add<Camera>();
    cam->orthographicSize = size;
    cam->background = kBackground;
    runtime->AddToScene(std::move(o));
    return cam;
  }
  SpriteRenderer* MakeSprite(const std::string& id, Vec3 at, int order = 0,
                             const std::string& name = "Sprite") {
    auto o = std::make_unique<SceneObject>(name);
    o->transform().SetLocalPosition(at);
    auto* r = o->Add<SpriteRenderer>();
    r->sprite = catalog.Get(id);
    r->sortingOrder = order;
    runtime->AddToScene(std::move(o));
    return r;
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) runtime->Frame(dt);
  }

  // Declared before the runtime so the runtime (and its objects' OnDestroy) goes first.
  SpriteCatalog catalog;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Runtime> runtime;
};

}  // namespace platform::test
