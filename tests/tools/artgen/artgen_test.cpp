// The generated art as the game sees it: sheets and sprites.json, built once per test run and
// compared with the files the build wrote.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tools/artgen/atlas.h"
#include "tools/artgen/compare.h"
#include "tools/artgen/image.h"
#include "tools/artgen/src/looks.h"

namespace artgen {
namespace {

// An environment override names the generated tree's root, so `/art` is added to it: with
// SCRAPDRIVE_GENERATED=/tmp/gen the index is read from /tmp/gen/art/sprites.json. The compiled-in
// fallback is already the art directory and is used as it stands.
std::string generatedDir() {
  const char* d = std::getenv("SCRAPDRIVE_GENERATED");
  return d ? std::string(d) + "/art" : std::string(ARTGEN_BUILD_DIR);
}

// googletest makes a new fixture object for each test, so the atlas sits in a static member,
// filled before the first test and shared by the rest. Tests must only read it: a change would
// leak into whichever test runs next.
class GeneratedArt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { atlas_ = new Atlas(buildAtlas(allSprites(), settings())); }
  // Only the art directory is set. Padding keeps its default, and the two padding tests rely on
  // that by reading it from a fresh AtlasSettings; a padding set here would have to reach them
  // too.
  static AtlasSettings settings() {
    AtlasSettings s;
    s.artDir = ARTGEN_ART_DIR;
    return s;
  }
  static void TearDownTestSuite() {
    delete atlas_;
    atlas_ = nullptr;
  }
  // Linear search by id. The pointer refers into `atlas_` and lasts until the suite is torn down;
  // an unknown id gives null, which callers assert against before using the result.
  static const PlacedSprite* find(const std::string& id) {
    for (const auto& s : atlas_->sprites)
      if (s.id == id) return &s;
    return nullptr;
  }
  static Atlas* atlas_;
};
Atlas* GeneratedArt::atlas_ = nullptr;

// Every sprite of map look n: the tiling ground, edge, sky and strips first, then its props.
std::vector<std::string> lookIds(int n, bool tilingOnly = false) {
  // The ground sprite must stay first: the sheet test takes lookIds(n)[0] as the sprite whose
  // sheet the rest of the look has to share.
  std::vector<std::string> ids = {lookSpriteId(n, "ground"), lookSpriteId(n, "ground_edge"),
                                  lookSpriteId(n, "sky")};
  for (int k = 0; k < 3; ++k) ids.push_back(lookSpriteId(n, "parallax", k));
  if (!tilingOnly)
    for (Prop p : look(n).props) ids.push_back("prop_" + std::to_string(n) + "_" + propName(p));
  return ids;
}

// Spelled out by hand rather than taken from allSprites(), so a sprite dropped from the generator
// fails the index test instead of silently shortening the list. The looks' props are the
// exception: they follow look(n).
std::vector<std::string> requiredIds() {
  std::vector<std::string> ids = {"car_gun", "saw",    "trooper_gun", "crate", "plank",
                                  "barrel",  "ground", "ground_edge", "sky"};
  // Both ends are included and the base brings its own underscore: ("car_body_", 1, 3) adds
  // car_body_1, car_body_2 and car_body_3.
  auto series = [&](const std::string& base, int from, int to) {
    for (int i = from; i <= to; ++i) ids.push_back(base + std::to_string(i));
  };
  series("car_body_", 1, 3);
  for (const char* part : {"wheel_", "engine_", "transmission_", "fuel_tank_", "suspension_"})
    series(part, 0, 5);
  series("armor_plate_", 0, 2);
  series("crate_piece_", 0, 3);
  series("stone_", 0, 2);
  series("tower_block_", 0, 2);
  series("parallax_", 0, 2);
  series("ui_map_", 1, kLookCount);
  for (int n = 1; n <= kLookCount; ++n)
    for (const auto& id : lookIds(n)) ids.push_back(id);
  for (const char* who : {"zombie_", "trooper_"})
    for (const char* limb : {"head", "torso", "hip", "upper_arm", "lower_arm", "upper_leg", "lower_leg"})
      ids.push_back(std::string(who) + limb);
  for (const char* p : {"dot", "spark", "dirt", "smoke", "flame", "blood"})
    ids.push_back(std::string("particle_") + p);
  for (const char* u :
       {"button",     "button_round", "panel",      "coin",    "lock",       "sound",       "sound_cross",
        "blood_dark", "blood_red",    "pause",      "gas",     "brake",      "fuel_gauge",  "fuel_needle",
        "health_bar", "health_fill",  "stage_icon", "max",     "arrow_left", "arrow_right", "play",
        "tilt_left",  "tilt_right",   "garage",     "restart", "video",      "close",       "white"})
    ids.push_back(std::string("ui_") + u);
  for (char c = 'A'; c <= 'Z'; ++c) ids.push_back(std::string("letter_") + c);
  return ids;
}

// Two separate questions: a second build in this process must equal the first, then the files on
// disk must equal the first. PNGs are compared as encoded bytes, which is stricter than equal
// pixels, since a change in compression alone would fail too.
TEST_F(GeneratedArt, GenerationIsDeterministicAndMatchesTheBuildOutput) {
  Atlas again = buildAtlas(allSprites(), settings());
  // The loop below indexes both atlases with one counter, so unequal counts have to end the test
  // here.
  ASSERT_EQ(again.sheets.size(), atlas_->sheets.size());
  std::string json = atlasJson(*atlas_);
  EXPECT_EQ(atlasJson(again), json);
  for (size_t i = 0; i < again.sheets.size(); ++i)
    EXPECT_EQ(encodePng(again.sheets[i]), encodePng(atlas_->sheets[i])) << "sheet " << i;

  // The files the build wrote are what the game loads; they must be this same art.
  std::string dir = generatedDir();
  auto file = readFile(dir + "/sprites.json");
  ASSERT_TRUE(file) << dir;
  EXPECT_EQ(std::string(file->begin(), file->end()), json);
  for (size_t i = 0; i < atlas_->sheets.size(); ++i) {
    auto png = readFile(dir + "/sheet_" + std::to_string(i) + ".png");
    ASSERT_TRUE(png) << i;
    EXPECT_EQ(*png, encodePng(atlas_->sheets[i])) << "sheet " << i;
  }
}

// Reads the index from disk, as a consumer would, and uses the atlas in memory only for the number
// and size of the sheets.
TEST_F(GeneratedArt, IndexListsEveryRequiredSpriteWithSaneFields) {
  auto text = readFile(generatedDir() + "/sprites.json");
  ASSERT_TRUE(text);
  nlohmann::json j = nlohmann::json::parse(text->begin(), text->end());
  ASSERT_EQ(j["sheets"].size(), atlas_->sheets.size());
  // Sprites refer to their sheet by position in this list, so the order of the names matters as
  // much as the names.
  for (size_t i = 0; i < j["sheets"].size(); ++i)
    EXPECT_EQ(j["sheets"][i], "sheet_" + std::to_string(i) + ".png");
  for (const auto& id : requiredIds()) {
    // On a non-const json, [] inserts a null for a missing key, and reading fields from it would
    // fail without naming the sprite. Presence is therefore asserted first.
    ASSERT_TRUE(j["sprites"].contains(id)) << id;
    const auto& s = j["sprites"][id];
    int sheet = s["sheet"];
    // These two are ASSERTs because the number indexes the sheets right after; an EXPECT would
    // carry on with a bad index.
    ASSERT_GE(sheet, 0);
    ASSERT_LT(sheet, static_cast<int>(atlas_->sheets.size()));
    const Image& img = atlas_->sheets[sheet];
    int x = s["x"], y = s["y"], w = s["w"], h = s["h"];
    // The right and bottom edges are exclusive: a sprite 64 wide at x = 960 just fits a sheet 1024
    // wide.
    EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= img.w && y + h <= img.h) << id;
    float px = s["pivot"][0], py = s["pivot"][1];
    EXPECT_TRUE(px >= 0 && px <= 1 && py >= 0 && py <= 1) << id;
    float ppu = s["ppu"];
    // rfind starting at position 0 can match only at the front, so this is a prefix test; "ui_"
    // further inside an id does not count.
    bool ui = id.rfind("ui_", 0) == 0;
    // Exact float comparison works here because 64, 100 and 128 are represented without rounding.
    EXPECT_TRUE(ui ? ppu == 100 : (ppu == 64 || ppu == 128)) << id << " ppu " << ppu;
  }
}

// Pixels divided by pixels per unit give metres: a car body 224 px long at 64 ppu would be 3.5 m,
// inside its 3 to 4.2 m range. Changing a sprite's resolution without its ppu moves it out of
// range.
TEST_F(GeneratedArt, WorldSpritesHaveRealWorldSizes) {
  struct Case {
    const char* id;
    float minM, maxM;  // the longer side in metres
  };
  const Case cases[] = {{"car_body_1", 3, 4.2f},         {"car_body_2", 3, 4.2f},
                        {"car_body_3", 3, 4.2f},         {"wheel_0", 0.8f, 1.0f},
                        {"wheel_5", 0.8f, 1.0f},         {"zombie_head", 0.25f, 0.45f},
                        {"trooper_torso", 0.45f, 0.75f}, {"crate", 0.6f, 1.2f}};
  for (const auto& c : cases) {
    const PlacedSprite* s = find(c.id);
    ASSERT_NE(s, nullptr) << c.id;
    float metres = std::max(s->w, s->h) / s->ppu;
    EXPECT_TRUE(metres >= c.minM && metres <= c.maxM) << c.id << ": " << metres << " m";
  }
}

TEST_F(GeneratedArt, SheetsArePowerOfTwoRgbaAndReadableBySdlImage) {
  for (size_t i = 0; i < atlas_->sheets.size(); ++i) {
    std::string path = generatedDir() + "/sheet_" + std::to_string(i) + ".png";
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr) << path << ": " << IMG_GetError();
    // Checked before the conversion below, which yields a format with alpha whatever the file
    // held.
    EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(raw->format->format)) << path;
    // v & (v - 1) clears the lowest set bit, leaving zero only for a single bit: 1024 & 1023 is 0,
    // 1000 & 999 is 992. Zero would pass that test as well, hence v > 0.
    auto pow2 = [](int v) { return v > 0 && v <= 2048 && (v & (v - 1)) == 0; };
    EXPECT_TRUE(pow2(raw->w) && pow2(raw->h)) << raw->w << "x" << raw->h;
    // RGBA32 means the bytes R, G, B, A in memory order on any endianness, the layout the memcmp
    // below needs.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(s, nullptr);
    const Image& img = atlas_->sheets[i];
    ASSERT_EQ(s->w, img.w);
    ASSERT_EQ(s->h, img.h);
    // Compared row by row because SDL may pad its rows: pitch can be larger than w * 4, and one
    // memcmp over the whole surface would drift out of step.
    for (int y = 0; y < img.h; ++y)
      ASSERT_EQ(0, std::memcmp(static_cast<uint8_t*>(s->pixels) + y * s->pitch, img.px(0, y), img.w * 4))
          << y;
    SDL_FreeSurface(s);
  }
}

// Each sprite owns a border of `pad` pixels, so neighbours stand at least twice that apart. With a
// pad of 2, a sprite at x = 2 and 10 wide lets the next one start at x = 16 at the earliest: 2 +
// 10 + 2 <= 16 - 2.
TEST_F(GeneratedArt, SpritesDoNotOverlapEvenWithTheirPadding) {
  const int pad = AtlasSettings{}.padding;
  const auto& sp = atlas_->sprites;
  for (size_t a = 0; a < sp.size(); ++a) {
    const Image& sheet = atlas_->sheets[sp[a].sheet];
    // The border has to lie on the sheet too; the test after this one reads those pixels around
    // every sprite.
    EXPECT_TRUE(sp[a].x >= pad && sp[a].y >= pad && sp[a].x + sp[a].w + pad <= sheet.w &&
                sp[a].y + sp[a].h + pad <= sheet.h)
        << sp[a].id;
    // Starting at a + 1 visits each pair once and never compares a sprite with itself.
    for (size_t b = a + 1; b < sp.size(); ++b) {
      if (sp[a].sheet != sp[b].sheet) continue;
      // Two rectangles are apart when one lies wholly left of, right of, above or below the other;
      // one of the four is enough.
      bool apart = sp[a].x + sp[a].w + pad <= sp[b].x - pad || sp[b].x + sp[b].w + pad <= sp[a].x - pad ||
                   sp[a].y + sp[a].h + pad <= sp[b].y - pad || sp[b].y + sp[b].h + pad <= sp[a].y - pad;
      EXPECT_TRUE(apart) << sp[a].id << " overlaps " << sp[b].id;
    }
  }
}

TEST_F(GeneratedArt, EverySpriteIsPaintedAndItsPaddingRepeatsItsEdges) {
  const int pad = AtlasSettings{}.padding;
  for (const auto& s : atlas_->sprites) {
    const Image& sheet = atlas_->sheets[s.sheet];
    // Counts pixels with alpha above 16, so a faint haze does not pass for a drawing. More than a
    // fiftieth must be painted: 64 x 64 gives 4096 / 50 = 81, so 82 pixels are needed.
    int painted = 0;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) painted += sheet.px(s.x + x, s.y + y)[3] > 16;
    EXPECT_GT(painted, s.w * s.h / 50) << s.id << " is (almost) empty";
    // Padding pixels copy the nearest edge pixel (or wrap around for horizontally tiling strips).
    for (int y = -pad; y < s.h + pad; ++y)
      for (int x = -pad; x < s.w + pad; ++x) {
        if (x >= 0 && y >= 0 && x < s.w && y < s.h) continue;
        // Adding the width first keeps the remainder from going negative: at width 256, x = -1
        // maps to 255 and x = 256 to 0. This holds while the padding is no wider than the sprite.
        int sx = s.tileX ? (x + s.w) % s.w : std::clamp(x, 0, s.w - 1);
        // Rows are clamped even for tiling strips, so their corner padding wraps in x and repeats
        // the edge in y.
        int sy = std::clamp(y, 0, s.h - 1);
        // An ASSERT, so a wrong border reports its first pixel instead of every one.
        ASSERT_EQ(0, std::memcmp(sheet.px(s.x + x, s.y + y), sheet.px(s.x + sx, s.y + sy), 4))
            << s.id << " padding at " << x << "," << y;
      }
  }
}

TEST_F(GeneratedArt, GroundSkyAndParallaxStripsTileHorizontally) {
  std::vector<std::string> ids;
  for (int n = 1; n <= kLookCount; ++n)
    for (const auto& id : lookIds(n, true)) ids.push_back(id);
  for (const auto& id : ids) {
    const PlacedSprite* s = find(id);
    ASSERT_NE(s, nullptr) << id;
    // The flag decides how the padding is filled, so a strip that lost it would get clamped
    // borders and show a seam when filtered, even if its picture tiles.
    EXPECT_TRUE(s->tileX) << id;
    const Image& sheet = atlas_->sheets[s->sheet];
    // Mean difference between the last and the first column (neighbours when tiled), against the
    // mean difference between two neighbouring columns in the middle.
    auto columnDiff = [&](int a, int b) {
      // The bytes are promoted to int before subtracting, so 10 - 250 is -240 and counts as 240.
      // The result is a mean over rows and all four channels, from 0 to 255.
      double sum = 0;
      for (int y = 0; y < s->h; ++y)
        for (int c = 0; c < 4; ++c)
          sum += std::abs(sheet.px(s->x + a, s->y + y)[c] - sheet.px(s->x + b, s->y + y)[c]);
      return sum / (s->h * 4.0);
    };
    double seam = columnDiff(s->w - 1, 0);
    double inside = columnDiff(s->w / 2, s->w / 2 + 1);
    // The allowance grows with the picture's own detail: an inside difference of 10 permits 25 at
    // the seam. The floor of 6 takes over below 2.4, where a nearly flat middle would make the
    // limit too tight.
    EXPECT_LE(seam, std::max(6.0, inside * 2.5)) << id << ": seam " << seam << " vs inside " << inside;
  }
}

// A level draws its backdrop from one sheet: each look's sprites share a sheet no other sprite is
// on. And the looks are not copies of each other: the mean colours of their ground, sky and far
// strip differ.
TEST_F(GeneratedArt, EachMapLookHasASheetOfItsOwnAndColoursOfItsOwn) {
  // `pictures` runs parallel to `sprites`, so the index found in one serves for the other. ASSERT
  // cannot be used in a lambda that returns a value; an unknown id is recorded by EXPECT and then
  // at() throws.
  auto picture = [&](const std::string& id) -> const Image& {
    size_t k = 0;
    while (k < atlas_->sprites.size() && atlas_->sprites[k].id != id) ++k;
    EXPECT_LT(k, atlas_->sprites.size()) << id;
    return atlas_->pictures.at(k);
  };
  // Weighted by alpha, so colour hidden in transparent pixels does not count: an opaque 200 beside
  // a transparent 0 averages 200, not 100. The lower bound on the weight avoids dividing by zero
  // for an empty picture.
  auto mean = [](const Image& img) {
    std::array<double, 3> m{};
    double weight = 0;
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
        const uint8_t* p = img.px(x, y);
        for (int c = 0; c < 3; ++c) m[c] += p[c] * (p[3] / 255.0);
        weight += p[3] / 255.0;
      }
    for (double& v : m) v /= std::max(weight, 1.0);
    return m;
  };
  std::map<int, int> sheetOfLook;
  for (int n = 1; n <= kLookCount; ++n) {
    const PlacedSprite* first = find(lookIds(n)[0]);
    ASSERT_NE(first, nullptr) << "look " << n;
    sheetOfLook[n] = first->sheet;
    for (const auto& id : lookIds(n)) {
      const PlacedSprite* s = find(id);
      ASSERT_NE(s, nullptr) << id;
      EXPECT_EQ(s->sheet, first->sheet) << id << " is not on look " << n << "'s sheet";
    }
    // The loop above put all of the look's sprites on this sheet, so an equal count leaves no room
    // for a foreign one.
    int onSheet = 0;
    for (const auto& s : atlas_->sprites) onSheet += s.sheet == first->sheet;
    EXPECT_EQ(onSheet, static_cast<int>(lookIds(n).size())) << "look " << n << "'s sheet holds other sprites";
  }
  for (int a = 1; a <= kLookCount; ++a)
    for (int b = a + 1; b <= kLookCount; ++b) {
      EXPECT_NE(sheetOfLook[a], sheetOfLook[b]) << "looks " << a << " and " << b;
      for (const char* base : {"ground", "sky"}) {
        auto ma = mean(picture(lookSpriteId(a, base))), mb = mean(picture(lookSpriteId(b, base)));
        // One clearly different channel is enough: means of (100, 120, 90) and (102, 121, 98) are
        // 8 apart and pass.
        double apart = std::max({std::abs(ma[0] - mb[0]), std::abs(ma[1] - mb[1]), std::abs(ma[2] - mb[2])});
        EXPECT_GT(apart, 6) << base << " of looks " << a << " and " << b << " look the same";
      }
    }
}

// The HUD's fuel gauge as the level template places it: the needle's tip, at every fuel level
// from empty to full, lies on the dial's drawn scale band, red at empty and green at full.
TEST_F(GeneratedArt, FuelNeedleSweepsOverTheDialsScaleFromEmptyToFull) {
  auto text = readFile(std::string(ARTGEN_CONTENT_DIR) + "/templates/LevelCanvas.json");
  ASSERT_TRUE(text);
  nlohmann::json canvas = nlohmann::json::parse(text->begin(), text->end());
  // This and the pointers below refer into `canvas`, which must stay alive and unmodified while
  // they are used.
  const nlohmann::json* fuel = nullptr;
  // Some children are template placements without a name of their own (the settings panel).
  for (const auto& hud : canvas["children"])
    if (hud.value("name", "") == "HUD")
      for (const auto& o : hud["children"])
        if (o.value("name", "") == "Fuel") fuel = &o;
  ASSERT_NE(fuel, nullptr);
  const nlohmann::json* curve = nullptr;
  const nlohmann::json* rect = nullptr;
  // Components are found by type, so their order in the template is free. The needle, by contrast,
  // has to be the Fuel object's first child.
  for (const auto& c : (*fuel)["components"]) {
    if (c["type"] == "FuelDatchick") curve = &c["fuelCurve"]["keys"];
    if (c["type"] == "RectTransform") rect = &c;
  }
  ASSERT_TRUE(curve && rect);
  const auto& needle = (*fuel)["children"][0];
  ASSERT_EQ(needle["name"], "Needle");
  const nlohmann::json* needleRect = nullptr;
  for (const auto& c : needle["components"])
    if (c["type"] == "RectTransform") needleRect = &c;
  ASSERT_TRUE(needleRect);
  ASSERT_EQ((*needleRect)["anchorMin"], nlohmann::json::array({0.5, 0}))
      << "the hub is placed from the bottom middle";

  // The separate picture is used rather than the sheet, so coordinates start at the dial's own
  // corner.
  size_t k = 0;
  while (k < atlas_->sprites.size() && atlas_->sprites[k].id != "ui_fuel_gauge") ++k;
  ASSERT_LT(k, atlas_->sprites.size());
  const Image& dial = atlas_->pictures[k];
  // Equal sizes make one template unit one pixel; the hub and reach below are computed without any
  // scaling.
  ASSERT_EQ(dial.w, (*rect)["sizeDelta"][0].get<int>()) << "the dial is drawn at the size it is shown";
  ASSERT_EQ(dial.h, (*rect)["sizeDelta"][1].get<int>());

  // The hub in the dial's pixels (y down), and the needle's reach from it.
  float hubX = dial.w / 2.0f + needle["position"][0].get<float>();
  // The template measures up from the bottom edge, the picture down from the top: a hub 30 up on a
  // dial 200 high lies at y = 170.
  float hubY = dial.h - needle["position"][1].get<float>();
  // Only the part above the pivot reaches outwards: a needle 80 long with its pivot at 0.25
  // reaches 60.
  float reach = (*needleRect)["sizeDelta"][1].get<float>() * (1 - (*needleRect)["pivot"][1].get<float>());
  // Each key starts with the fuel level and then the angle; the first two keys are taken as the
  // ends of the sweep.
  float empty = (*curve)[0][1], full = (*curve)[1][1];
  EXPECT_FLOAT_EQ(full, 235) << "the full tank's angle is fixed";
  EXPECT_EQ((*curve)[0][0].get<float>(), 0) << "the first key is the empty tank";

  // The needle points up at 0 degrees and turns counter-clockwise.
  auto tip = [&](float degrees, float along) {
    // The added 90 turns "up" into the usual angle from the x axis, and the sine is subtracted
    // because y runs down. 0 degrees lands straight above the hub, 90 degrees straight to its
    // left.
    float a = (90 + degrees) * 3.14159265f / 180;
    int x = static_cast<int>(std::lround(hubX + std::cos(a) * reach * along));
    int y = static_cast<int>(std::lround(hubY - std::sin(a) * reach * along));
    EXPECT_TRUE(x >= 0 && y >= 0 && x < dial.w && y < dial.h) << degrees << " degrees leaves the dial";
    // Static because its address is returned. With alpha 0, bandAt skips it, so a point outside
    // the dial never counts as band.
    static const uint8_t none[4] = {0, 0, 0, 0};
    return x >= 0 && y >= 0 && x < dial.w && y < dial.h ? dial.px(x, y) : none;
  };
  // What lies under the needle's tip: '-' nothing of the band; 'r' its red end, 'g' its green end,
  // 'b' the band in between (the face is grey and the frame steel, the band strongly coloured);
  // an end's colour wins over the in-between.
  auto bandAt = [&](float degrees) {
    char seen = '-';
    // Samples the outer fifth of the needle, so the band may lie a little inside the very tip.
    for (float along = 0.8f; along <= 1.0f; along += 0.02f) {
      const uint8_t* p = tip(degrees, along);
      int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      // Skips soft edges and greys: (120, 125, 130) spreads only 10 between its channels.
      if (p[3] < 250 || hi - lo < 60) continue;
      // By these margins (230, 60, 40) is red, (80, 200, 60) is green, and (230, 200, 40) is
      // neither and counts as in between.
      char here = p[0] > p[1] + 60 ? 'r' : p[1] > p[0] + 40 ? 'g' : 'b';
      if (seen == '-' || seen == 'b') seen = here;
    }
    return seen;
  };
  EXPECT_EQ(bandAt(empty), 'r') << "empty at " << empty << " degrees points at the red end";
  EXPECT_EQ(bandAt(full), 'g') << "full at 235 degrees points at the green end";
  // 21 angles in steps of 5%, both ends included, so a gap in the band partway round is noticed
  // too.
  for (int i = 0; i <= 20; ++i) {
    float angle = empty + (full - empty) * i / 20.0f;
    EXPECT_NE(bandAt(angle), '-') << "at " << i * 5 << "% of a tank the needle (" << angle
                                  << " degrees) points off the scale";
  }
}

// Small pictures of a few sprites (code and SVG, strokes, gradients, holes, soft alpha) kept as
// they were when the drawing layer last changed on purpose. Regenerate them with
//   artgen --art art --pictures DIR   and copy DIR/<id>.png here.
TEST_F(GeneratedArt, SpritesStillLookLikeTheirReferencePictures) {
  // The files in the directory drive the test: adding a PNG named after a sprite adds a check. The
  // count at the end keeps an empty or nearly empty directory from passing.
  int checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(ARTGEN_REFERENCE_DIR)) {
    if (e.path().extension() != ".png") continue;
    std::string id = e.path().stem().string();
    auto bytes = readFile(e.path().string());
    auto ref = bytes ? decodePng(*bytes) : std::nullopt;
    ASSERT_TRUE(ref) << e.path();
    size_t k = 0;
    while (k < atlas_->sprites.size() && atlas_->sprites[k].id != id) ++k;
    ASSERT_LT(k, atlas_->sprites.size()) << "no sprite " << id;
    // The new picture goes first and the reference second; coverageChange is relative to the
    // second.
    PictureDiff d = comparePictures(atlas_->pictures[k], *ref);
    ASSERT_TRUE(d.sizeMatches) << id;
    // The differences are means over the picture, so a small local change is diluted: one pixel of
    // 4096 off by 255 in one channel gives about 0.06.
    EXPECT_LE(d.maxChannel(), 0.25) << id << ": mean difference " << d.r << " " << d.g << " " << d.b << " "
                                    << d.a;
    EXPECT_LE(d.coverageChange(), 0.0025) << id << ": coverage " << d.refCoverage << " -> " << d.coverage;
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

// `a` is the reference, one opaque red and one transparent pixel; `b` fills the second with opaque
// green. Green and alpha each differ by 255 in one pixel of two, hence 127.5. Coverage goes from
// 0.5 to 1.0, a relative change of 1.0.
TEST(Atlas, ComparingPicturesMeasuresColourAndCoverage) {
  Image a, b;
  a.w = b.w = 2;
  a.h = b.h = 1;
  a.rgba = {255, 0, 0, 255, 0, 0, 0, 0};
  b.rgba = {255, 0, 0, 255, 0, 255, 0, 255};
  PictureDiff d = comparePictures(b, a);
  EXPECT_DOUBLE_EQ(d.r, 0);
  EXPECT_DOUBLE_EQ(d.g, 127.5);
  EXPECT_DOUBLE_EQ(d.a, 127.5);
  EXPECT_DOUBLE_EQ(d.refCoverage, 0.5);
  EXPECT_DOUBLE_EQ(d.coverageChange(), 1.0);
  // The colour hidden in a transparent pixel does not count.
  Image c = a;
  // Byte 4 is the red of the second pixel, whose alpha is 0.
  c.rgba[4] = 200;
  EXPECT_DOUBLE_EQ(comparePictures(c, a).maxChannel(), 0);
  b.w = 1;
  EXPECT_FALSE(comparePictures(b, a).sizeMatches);
}

// A sprite is drawn by code or by art/<id>.svg, never both and never neither, and every file
// belongs to a sprite.
TEST(Atlas, EachSpriteHasExactlyOneDrawing) {
  // Cleared first, because a file left by an interrupted run would count as a drawing without a
  // sprite.
  auto dir = std::filesystem::temp_directory_path() / "artgen_one_drawing";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The rectangle has no fill attribute and so is black by SVG's default, while the drawing in
  // code is white. The check further down looks only at alpha, which is opaque for both.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
      "height=\"8\"/></svg>";
  for (const char* name : {"drawn_twice", "from_file"})
    writeFile((dir / (std::string(name) + ".svg")).string(), std::vector<uint8_t>(svg.begin(), svg.end()));
  // Without `code`, `draw` stays empty and the sprite depends on a file of its name.
  auto def = [](const std::string& id, bool code) {
    SpriteDef d;
    d.id = id;
    d.w = d.h = 8;
    if (code) d.draw = [](Canvas& c) { c.fill(maskOf(Path().rect(0, 0, 8, 8)), solid(rgb(0xffffff))); };
    return d;
  };
  AtlasSettings s;
  s.artDir = dir.string();
  struct Case {
    const char* name;
    std::vector<SpriteDef> defs;
    const char* message;  // "" when it builds
  };
  // Both files are present in every case; only the definitions vary, and each rejected case breaks
  // a single rule, so the message shows which check caught it.
  const Case cases[] = {
      {"code and file", {def("drawn_twice", true), def("from_file", false)}, "drawn_twice is drawn both"},
      {"neither",
       {def("drawn_twice", false), def("from_file", false), def("nothing", false)},
       "nothing has no drawing"},
      {"file without a sprite", {def("from_file", false)}, "drawn_twice.svg has no sprite definition"},
      {"one each", {def("drawn_twice", false), def("from_file", false), def("code", true)}, ""},
  };
  for (const auto& c : cases) {
    // Both outcomes are checked: a bad set that builds fails in the try block, and an exception
    // must carry the case's message and is a failure for the good set.
    try {
      Atlas a = buildAtlas(c.defs, s);
      EXPECT_STREQ(c.message, "") << c.name << " was accepted";
      ASSERT_EQ(a.pictures.size(), 3u);
      for (const auto& pic : a.pictures) EXPECT_EQ(pic.px(4, 4)[3], 255) << c.name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_STRNE(c.message, "") << c.name << ": " << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace artgen
