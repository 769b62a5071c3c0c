// Sheets by scene: a scene holds the sheets its content names (its objects' and its templates'), and a
// sheet no later scene names is released with its texture. Real PNG files, a real content library and
// SDL's software renderer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/content/content.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A 64 x 64 sheet of one colour.
void WriteSheet(const fs::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  fs::create_directories(path.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

std::string Object(const std::string& sprite) {
  return R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": ")" + sprite + R"("}]})";
}

class SheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassState::ResetAll();
    RegisterRenderTypes();
    dir = fs::temp_directory_path() / ("scrapdrive_sheets_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // Three sheets: red (scene A's own), green (A's template's), blue (B's).
    WriteSheet(dir / "art/sheet_0.png", 255, 0, 0);
    WriteSheet(dir / "art/sheet_1.png", 0, 255, 0);
    WriteSheet(dir / "art/sheet_2.png", 0, 0, 255);
    Write(dir / "art/sprites.json", R"({"sheets": ["sheet_0.png", "sheet_1.png", "sheet_2.png"], "sprites": {
      "red": {"sheet": 0, "x": 0, "y": 0, "w": 64, "h": 64, "ppu": 32},
      "green": {"sheet": 1, "x": 0, "y": 0, "w": 64, "h": 64, "ppu": 32},
      "blue": {"sheet": 2, "x": 0, "y": 0, "w": 64, "h": 64, "ppu": 32}}})");
    Write(dir / "content/project.json", R"({"name": "sheets", "scenes": ["A", "B"]})");
    const std::string camera =
        R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
            "components": [{"type": "Camera", "orthographicSize": 2, "background": [0, 0, 0, 1]}]})";
    Write(dir / "content/scenes/A.json", R"({"objects": [)" + camera + "," + Object("red") +
                                             R"(, {"template": "Lamp", "position": [1, 0]}]})");
    Write(dir / "content/scenes/B.json", R"({"objects": [)" + camera + "," + Object("blue") + "]}");
    Write(dir / "content/templates/Lamp.json",
          R"({"components": [{"type": "SpriteRenderer", "sprite": "green"}]})");

    std::string error;
    ASSERT_TRUE(catalog.LoadFolder((dir / "art").string(), &error)) << error;
    content = std::make_unique<ContentLibrary>(dir / "content");
    RendererSettings s;
    s.width = 128;
    s.height = 128;
    renderer = std::make_unique<Renderer>(s);  // headless screenshots: the software renderer
    runtime = std::make_unique<Runtime>();
    runtime->SetSceneSource(content.get());
    runtime->AddSubsystem(renderer.get());
  }
  void TearDown() override {
    runtime.reset();
    renderer.reset();
    content.reset();
    fs::remove_all(dir);
  }
  // Whether the sheet has its texture (and so whether its pixels are anywhere in memory).
  bool Held(int sheet) { return renderer->backend().HasTexture(*catalog.sheets()[sheet]); }
  bool Decoded(int sheet) { return catalog.sheets()[sheet]->decoded(); }

  fs::path dir;
  SpriteCatalog catalog;
  std::unique_ptr<ContentLibrary> content;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Runtime> runtime;
};

TEST_F(SheetsTest, ASceneHoldsTheSheetsItsContentNamesAndReleasesTheRest) {
  // Listed, not decoded: nothing is in memory before a scene names it.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Decoded(i) || Held(i)) << "sheet " << i;

  runtime->LoadSceneNow("A");
  EXPECT_TRUE(Held(0));   // its own object's
  EXPECT_TRUE(Held(1));   // its template's
  EXPECT_FALSE(Held(2));  // B's
  EXPECT_FALSE(Decoded(0) || Decoded(1) || Decoded(2)) << "pixels kept beside their textures";

  runtime->LoadSceneNow("B");
  EXPECT_FALSE(Held(0));
  EXPECT_FALSE(Held(1));
  EXPECT_TRUE(Held(2));
  Pixels frame = renderer->Capture();
  ASSERT_FALSE(frame.empty());
  EXPECT_NEAR(frame.At(64, 64).b, 1.0f, 0.02f);

  // Back in A: the template comes from the library's cache this time and still brings its sheet.
  runtime->LoadSceneNow("A");
  EXPECT_TRUE(Held(0));
  EXPECT_TRUE(Held(1));
  EXPECT_FALSE(Held(2));
  frame = renderer->Capture();
  ASSERT_FALSE(frame.empty());
  EXPECT_NEAR(frame.At(40, 64).r, 1.0f, 0.02f) << "the released red sheet drawn again";
  EXPECT_NEAR(frame.At(100, 64).g, 1.0f, 0.02f) << "the template's green sheet drawn again";

  // A again: the sheets it kept are not read a second time.
  runtime->LoadSceneNow("A");
  EXPECT_TRUE(Held(0) && Held(1));
  EXPECT_FALSE(Decoded(0) || Decoded(1)) << "pixels decoded again for a texture already held";
}

TEST_F(SheetsTest, ASheetDrawnOutsideItsScenesListIsDecodedWhenDrawn) {
  runtime->LoadSceneNow("B");
  ASSERT_FALSE(Held(0));
  // Code puts a red sprite into B after its load: drawn all the same, its sheet read then.
  auto o = std::make_unique<SceneObject>("Late");
  o->Add<SpriteRenderer>()->sprite = catalog.Get("red");
  runtime->AddToScene(std::move(o));
  Pixels frame = renderer->Capture();
  ASSERT_FALSE(frame.empty());
  EXPECT_NEAR(frame.At(64, 64).r, 1.0f, 0.02f);
  EXPECT_TRUE(Held(0));
}

TEST(SheetFiles, AFileThatIsNoPngFailsTheCatalogLoad) {
  const fs::path dir = fs::temp_directory_path() / ("scrapdrive_sheets_bad_" + std::to_string(getpid()));
  fs::remove_all(dir);
  Write(dir / "sheet_0.png", "not a picture");
  Write(dir / "sprites.json", R"({"sheets": ["sheet_0.png"], "sprites": {}})");
  SpriteCatalog catalog;
  std::string error;
  EXPECT_FALSE(catalog.LoadFolder(dir.string(), &error));
  EXPECT_NE(error.find("sheet_0.png"), std::string::npos) << error;
  EXPECT_TRUE(catalog.sheets().empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
