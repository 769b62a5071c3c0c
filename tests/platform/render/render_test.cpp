#include <SDL2/SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/render/text.h"
#include "render_fixture.h"

namespace platform::test {
namespace {

struct Placement {
  float cameraSize;
  Vec2 cameraAt;
  Vec2 spriteAt;
  // Expected square on screen, pixels: left, top, side.
  float left, top, side;
};

TEST_F(RenderTest, SpriteLandsOnExpectedPixelsForCameraSizes) {
  // 1280x720; a 1x1 unit sprite. Size 5: 72 px per unit; size 2.5: 144 px per unit.
  const Placement cases[] = {
      {5, {0, 0}, {2, 1}, 640 + 144 - 36, 360 - 72 - 36, 72},
      {2.5f, {0, 0}, {2, 1}, 640 + 288 - 72, 360 - 144 - 72, 144},
      {2.5f, {1, -1}, {2, 1}, 640 + 144 - 72, 360 - 288 - 72, 144},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE("camera size " + std::to_string(c.cameraSize));
    Start(1280, 720);
    MakeCamera(c.cameraSize, c.cameraAt);
    MakeSprite("c0", {c.spriteAt, 0});
    Pixels p = renderer->Capture();
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    int l = static_cast<int>(c.left), t = static_cast<int>(c.top), s = static_cast<int>(c.side);
    // Inside, two pixels in from every edge: red. Outside, two pixels out: background.
    for (auto [x, y] : {std::pair{l + 2, t + 2},
                        {l + s - 3, t + 2},
                        {l + 2, t + s - 3},
                        {l + s - 3, t + s - 3},
                        {l + s / 2, t + s / 2}})
      EXPECT_TRUE(Near(p.At(x, y), kRed)) << x << "," << y;
    for (auto [x, y] :
         {std::pair{l - 2, t + s / 2}, {l + s + 1, t + s / 2}, {l + s / 2, t - 2}, {l + s / 2, t + s + 1}})
      EXPECT_TRUE(Near(p.At(x, y), kBackground)) << x << "," << y;
  }
}

TEST_F(RenderTest, SortingOrderWinsOverDepthAndDepthBreaksTies) {
  MakeCamera(5);
  // Red is far behind (z = 5) but in a higher sorting order: it covers the near blue one.
  MakeSprite("c0", {0, 0, 5}, 1);
  MakeSprite("c1", {0, 0, -5}, 0);
  // Same order: the nearer (smaller z) draws on top, whatever the order of creation.
  MakeSprite("c1", {3, 0, -1}, 0);
  MakeSprite("c2", {3, 0, 2}, 0);
  Pixels p = renderer->Capture();
  EXPECT_TRUE(Near(p.At(640, 360), kRed));
  EXPECT_TRUE(Near(p.At(640 + 216, 360), kBlue));
}

TEST_F(RenderTest, SpritesOfOneSheetGoOutInOneBatch) {
  MakeCamera(5);
  for (int i = 0; i < 30; ++i) MakeSprite("c" + std::to_string(i % 3), {(i % 10) - 5.0f, (i / 10) - 1.0f}, 0);
  const DrawList& list = renderer->BuildDrawList();
  EXPECT_EQ(list.batches().size(), 1u);
  EXPECT_EQ(list.indices().size(), 30u * 6);
  renderer->Capture();
  EXPECT_EQ(renderer->lastGeometryCalls(), 1);

  // A sprite of another sheet sorted in between splits the run: three batches.
  SpriteCatalog other;
  AddSolidSprites(other, {kGreen}, 16, 16, "other");
  auto* s = MakeSprite("c0", {0, 0}, 5);
  s->sprite = other.Get("other0");
  MakeSprite("c0", {1, 0}, 6);
  EXPECT_EQ(renderer->BuildDrawList().batches().size(), 3u);
}

TEST_F(RenderTest, FlipAndColourTint) {
  MakeCamera(5);
  // A sprite whose left half is red and right half blue; flipped, the halves swap.
  std::vector<std::uint8_t> rgba(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      std::uint8_t* q = &rgba[(y * 32 + x) * 4];
      q[0] = x < 16 ? 255 : 0, q[1] = 0, q[2] = x < 16 ? 0 : 255, q[3] = 255;
    }
  int sheet = catalog.AddSheet(TextureImage::FromPixels(32, 32, rgba.data()));
  catalog.AddSprite("halves", sheet, 0, 0, 32, 32, {0.5f, 0.5f}, 32);
  auto* plain = MakeSprite("halves", {-3, 0});
  auto* flipped = MakeSprite("halves", {3, 0});
  flipped->flipX = true;
  auto* tinted = MakeSprite("c2", {0, 3});
  tinted->color = {1, 1, 1, 0.5f};  // half transparent green over black
  (void)plain;
  Pixels p = renderer->Capture();
  const int y = 360;
  EXPECT_TRUE(Near(p.At(640 - 216 - 20, y), kRed));
  EXPECT_TRUE(Near(p.At(640 - 216 + 20, y), kBlue));
  EXPECT_TRUE(Near(p.At(640 + 216 - 20, y), kBlue));
  EXPECT_TRUE(Near(p.At(640 + 216 + 20, y), kRed));
  EXPECT_TRUE(Near(p.At(640, 360 - 216), {0, 0.5f, 0, 1}, 0.08f));
}

TEST_F(RenderTest, ScreenshotWritesThePng) {
  MakeCamera(5);
  MakeSprite("c0", {0, 0});
  auto path = std::filesystem::temp_directory_path() / "scrapdrive_render_shot.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(renderer->Screenshot(path.string()));
  SDL_Surface* s = IMG_Load(path.string().c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 1280);
  EXPECT_EQ(s->h, 720);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  const std::uint8_t* px = static_cast<const std::uint8_t*>(rgba->pixels) + 360 * rgba->pitch + 640 * 4;
  EXPECT_GT(px[0], 240);
  EXPECT_LT(px[2], 15);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(s);
  std::filesystem::remove(path);
}

TEST_F(RenderTest, HeadlessFramesDrawOnlyForAScreenshot) {
  MakeCamera(5);
  MakeSprite("c0", {0, 0});
  Frames(3);
  EXPECT_EQ(renderer->lastBatchCount(), 0);  // nothing rasterized yet
  auto path = std::filesystem::temp_directory_path() / "scrapdrive_render_requested.png";
  std::filesystem::remove(path);
  renderer->RequestScreenshot(path.string());
  Frames(1);
  EXPECT_EQ(renderer->lastBatchCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

class InvisibleCounter : public Behaviour {
 public:
  int calls = 0;
  void OnInvisible() override { ++calls; }
};

TEST_F(RenderTest, OnInvisibleOncePerLeavingTheViewNotOnDeactivation) {
  MakeCamera(5);  // sees x in [-8.9, 8.9]
  auto* r = MakeSprite("c0", {0, 0});
  auto* counter = r->object().Add<InvisibleCounter>();
  Frames(2);
  EXPECT_TRUE(r->isVisible());
  r->transform().SetLocalPosition({20, 0, 0});
  Frames(3);
  EXPECT_FALSE(r->isVisible());
  EXPECT_EQ(counter->calls, 1);
  // Back in view and out again: a second transition.
  r->transform().SetLocalPosition({0, 0, 0});
  Frames(1);
  r->transform().SetLocalPosition({0, -30, 0});
  Frames(2);
  EXPECT_EQ(counter->calls, 2);
  // Switched off while visible, moved out, switched on out of view: no call.
  r->transform().SetLocalPosition({0, 0, 0});
  Frames(1);
  r->object().SetActive(false);
  Frames(1);
  r->transform().SetLocalPosition({40, 0, 0});
  r->object().SetActive(true);
  Frames(2);
  EXPECT_EQ(counter->calls, 2);
}

TEST_F(RenderTest, ScreenSizeParsing) {
  int w = 0, h = 0;
  EXPECT_TRUE(ParseScreenSize("800x600", w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  for (const char* bad : {"800", "800x", "x600", "800x600x2", "-5x10", "800*600", "8x6", ""})
    EXPECT_FALSE(ParseScreenSize(bad, w, h)) << bad;
}

TEST_F(RenderTest, CatalogLoadsTheGeneratorsFolderAndContentRefersById) {
  auto dir = std::filesystem::temp_directory_path() / "scrapdrive_sprites_test";
  std::filesystem::create_directories(dir);
  std::vector<std::uint8_t> rgba(64 * 32 * 4, 255);
  auto image = TextureImage::FromPixels(64, 32, rgba.data());
  ASSERT_EQ(IMG_SavePNG(image->surface(), (dir / "sheet_0.png").string().c_str()), 0);
  std::ofstream(dir / "sprites.json") << R"({"sheets": ["sheet_0.png"], "sprites": {
      "wheel": {"sheet": 0, "x": 32, "y": 0, "w": 32, "h": 32, "pivot": [0.5, 0.25], "ppu": 64}}})";
  SpriteCatalog art;
  std::string error;
  ASSERT_TRUE(art.LoadFolder(dir.string(), &error)) << error;
  SpriteRef wheel = SpriteCatalog::Find("wheel");
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->x, 32);
  EXPECT_FLOAT_EQ(wheel->size().x, 0.5f);
  EXPECT_FLOAT_EQ(wheel->boundsMin().y, -0.125f);

  // The registered field loads by id; an unknown id fails the load with a reason.
  struct Reader : FieldReader {
    std::string failure;
    [[noreturn]] void Fail(const std::string& reason) override { throw std::runtime_error(reason); }
    void Defer(std::function<void()> fn) override { fn(); }
    SceneObject* ResolveObject(const Json&) override { return nullptr; }
  } reader;
  const TypeInfo* type = TypeRegistry::Get().Find("SpriteRenderer");
  ASSERT_NE(type, nullptr);
  SpriteRenderer sr;
  type->FindField("sprite")->load(sr, Json("wheel"), reader);
  EXPECT_EQ(sr.sprite.get(), wheel.get());
  EXPECT_EQ(type->FindField("sprite")->dump(sr), Json("wheel"));
  EXPECT_THROW(type->FindField("sprite")->load(sr, Json("no_such_sprite"), reader), std::runtime_error);

  std::ofstream(dir / "sprites.json") << R"({"sheets": ["../etc.png"], "sprites": {}})";
  SpriteCatalog bad;
  EXPECT_FALSE(bad.LoadFolder(dir.string(), &error));
  std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, WorldTextPaintsCyrillicAroundItsPosition) {
  MakeCamera(5);
  auto o = std::make_unique<SceneObject>("Label");
  auto* t = o->Add<WorldText>();
  t->text = "Привет";
  t->fontSize = 1;
  t->color = kGreen;
  runtime->AddToScene(std::move(o));
  Pixels p = renderer->Capture();
  int green = 0, outside = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      if (p.At(x, y).g < 0.5f) continue;
      bool inside = std::abs(x - 640) < 4 * 72 && std::abs(y - 360) < 72;
      (inside ? green : outside)++;
    }
  EXPECT_GT(green, 500);
  EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, LargeSpritesReachingOffScreenKeepTheirTexture) {
  // A sprite far larger than the screen, with a red left half and a blue right half: SDL's software
  // rasterizer alone maps such triangles wrongly, so every sampled pixel checks the texture mapping.
  // On a full-size sheet (the art's are 2048 x 1024), in its right half; the rest is green.
  const int w = 2048, h = 1024;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      bool sprite = x >= 1024 && y >= 512;
      p[0] = sprite && x < 1536 ? 255 : 0;
      p[1] = sprite ? 0 : 255;
      p[2] = sprite && x >= 1536 ? 255 : 0;
      p[3] = 255;
    }
  int sheet = catalog.AddSheet(TextureImage::FromPixels(w, h, rgba.data()));
  catalog.AddSprite("halves", sheet, 1024, 512, 1024, 512, {0.5f, 0.5f}, 64);  // 16 x 8 units
  MakeCamera(2);  // 4 units tall: 180 px a unit, the sprite is 2880 x 1440 px
  MakeSprite("halves", {1, 0.5f, 0});
  Pixels p = renderer->Capture();
  // The split between the halves lies at world x = 1, screen x = 640 + 180.
  for (int y : {5, 200, 360, 600, 715})
    for (int x : {5, 300, 760, 880, 1000, 1275}) {
      Color expected = x < 820 ? kRed : kBlue;
      EXPECT_TRUE(Near(p.At(x, y), expected)) << x << "," << y;
    }
}

}  // namespace
}  // namespace platform::test
