// The shipped levels against the real Tiled editor: each map, re-exported by Tiled's own command line,
// loads to the same scene, and tmxrasterizer renders each one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../level_run_fixture.h"
#include "platform/content/content.h"

namespace {

using platform::Json;

std::vector<std::string> Levels(const platform::ContentLibrary& content) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the start of the name, so this is a prefix test; the
  // project's scene order is kept.
  for (const std::string& s : content.project().scenes)
    if (s.rfind("Map_", 0) == 0) out.push_back(s);
  return out;
}

// A file that can't be opened gives an empty string, so a missing log leaves the failure message
// blank instead of throwing.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a Tiled program headless: Qt's offscreen platform and a private runtime folder.
int RunTiledTool(const std::string& command, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "runtime");
  // owner_all is mode 0700, the access Qt expects of a runtime folder.
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
  // The command goes through the shell, so callers put their own quotes around paths. Both output
  // streams go to tool.log, which each run overwrites; it has to be read before the next run in
  // the same folder.
  const std::string line = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + (dir / "runtime").string() +
                           "' HOME='" + dir.string() + "' " + command + " >'" + (dir / "tool.log").string() +
                           "' 2>&1";
  // This is the raw status from system(), not a plain exit code, so callers only compare it with
  // 0.
  return std::system(line.c_str());
}

// Two object dumps agree: the same names, components and fields, numbers within rounding.
void ExpectSame(const Json& a, const Json& b, const std::string& where, int& differences) {
  // The counter is shared by the whole recursion, so once it passes 20 the remaining calls return
  // at once.
  if (differences > 20) return;  // enough to see what went wrong
  // Numbers are handled before the type check because an integer and a float are different JSON
  // types, yet 3 and 3.0 must count as equal.
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.5 may be off by
    // 0.0001, 500 by 0.05.
    if (std::fabs(x - y) > 1e-4 * std::max(1.0, std::fabs(x))) {
      ADD_FAILURE() << where << ": " << x << " against " << y;
      ++differences;
    }
    return;
  }
  if (a.type() != b.type() || (a.is_array() && a.size() != b.size()) ||
      (a.is_object() && a.size() != b.size())) {
    ADD_FAILURE() << where << ": " << a.dump().substr(0, 200) << " against " << b.dump().substr(0, 200);
    ++differences;
    return;
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      ExpectSame(a[i], b[i], where + "/" + std::to_string(i), differences);
  } else if (a.is_object()) {
    // Walking the keys of one side is enough: the sizes are already equal, so a key found only in
    // b means that one of a's is missing there.
    for (auto& [k, v] : a.items()) {
      if (!b.contains(k)) {
        ADD_FAILURE() << where << ": no " << k;
        ++differences;
        continue;
      }
      ExpectSame(v, b[k], where + "/" + k, differences);
    }
  } else if (a != b) {
    ADD_FAILURE() << where << ": " << a.dump() << " against " << b.dump();
    ++differences;
  }
}

// Roots are dumped in scene order, so two scenes with the same objects in a different order
// compare as different.
Json DumpScene(platform::Scene& scene) {
  Json out = Json::array();
  for (auto& root : scene.roots()) out.push_back(platform::DumpObject(*root));
  return out;
}

class TiledMapsTest : public test::LevelRunFixture {
 protected:
  // Gives an empty folder, deleting what an earlier call with the same tag left behind. The
  // process id keeps test processes running in parallel out of each other's folders.
  std::filesystem::path Dir(const std::string& tag) {
    auto dir =
        std::filesystem::path(::testing::TempDir()) / ("tiled_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
};

TEST_F(TiledMapsTest, EveryShippedMapReExportedByTiledLoadsToTheSameScene) {
  const auto dir = Dir("export");
  for (const std::string& level : Levels(*content_)) {
    SCOPED_TRACE(level);
    const std::string map = std::string(SCRAPDRIVE_SOURCE_DIR) + "/content/maps/" + level + ".tmj";
    const auto exported = dir / (level + ".tmj");
    ASSERT_EQ(RunTiledTool("tiled --export-map json '" + map + "' '" + exported.string() + "'", dir), 0)
        << Slurp(dir / "tool.log");
    const Json original = platform::ReadJsonFile(map, map),
               again = platform::ReadJsonFile(exported, exported);
    EXPECT_NE(original.dump(), again.dump()) << "Tiled writes the file its own way (a real re-export)";

    platform::Scene a(level), b(level);
    content_->BuildFromTiled(original, map, a);
    content_->BuildFromTiled(again, exported.string(), b);
    ASSERT_EQ(a.roots().size(), b.roots().size());
    // Starts again for each level, so many differences in one don't silence the next.
    int differences = 0;
    ExpectSame(DumpScene(a), DumpScene(b), level, differences);
    // And the scene is a level's: ground with its chain, the finish, the canvas last.
    EXPECT_NE(a.FindPath("Ground"), nullptr);
    EXPECT_NE(a.FindPath("Finish"), nullptr);
    EXPECT_EQ(a.roots().back()->name, "Canvas");
  }
}

TEST_F(TiledMapsTest, TmxrasterizerRendersEveryShippedMap) {
  const auto dir = Dir("raster");
  for (const std::string& level : Levels(*content_)) {
    SCOPED_TRACE(level);
    const std::string map = std::string(SCRAPDRIVE_SOURCE_DIR) + "/content/maps/" + level + ".tmj";
    const auto png = dir / (level + ".png");
    // Long maps: a twentieth of a map pixel per image pixel.
    ASSERT_EQ(RunTiledTool("tmxrasterizer --scale 0.05 '" + map + "' '" + png.string() + "'", dir), 0)
        << Slurp(dir / "tool.log");
    std::ifstream in(png, std::ios::binary);
    // The first 24 bytes of a PNG are the 8-byte signature, the length and type of the header
    // chunk, then the width at byte 16 and the height at byte 20.
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    // A missing file or one shorter than 24 bytes leaves the stream failed, so the bytes below are
    // known to have been read.
    ASSERT_TRUE(in) << "no picture";
    EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
    // PNG stores integers with the high byte first. The buffer is unsigned so that bytes from 0x80
    // up don't turn negative when widened.
    auto be32 = [&](int at) {
      return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    const Json doc = platform::ReadJsonFile(map, map);
    // Tiled gives the width in tiles: 1000 tiles of 32 pixels at a scale of 0.05 make 1600 image
    // pixels, with one pixel allowed for rounding.
    EXPECT_NEAR(be32(16), doc["width"].get<int>() * 32 * 0.05, 1) << "the whole map's width";
    EXPECT_GT(be32(20), 0);
  }
}

}  // namespace
