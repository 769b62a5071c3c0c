// artgen: draws every sprite of the game into sprite sheets and writes sprites.json.
//
//   artgen --out DIR [--sheets N] [--art DIR]   sheets and index into DIR (N: the sheet count the
//                                                build expects; --art: where the SVG drawings are)
//   artgen --contact-sheet FILE                 one PNG of every sprite with its id beneath
//   artgen --pictures DIR                       every sprite's own picture as DIR/<id>.png
//   artgen --compare DIR                        per-sprite differences from the sheets in DIR
//   artgen --export-svg ID                      a code-drawn sprite as SVG on stdout (to move it
//                                                to art/ID.svg; then delete its drawing code)
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "tools/artgen/atlas.h"
#include "tools/artgen/compare.h"
#include "tools/artgen/image.h"
#include "tools/artgen/src/svg.h"

// Picks one of three routes in a fixed order: the icon, the SVG export, then the jobs that need an
// atlas. The first two return by themselves and ignore the other options. Exit status is 0 for
// success, 1 for a failed job and 2 when no job was asked for.
int main(int argc, char** argv) {
  CLI::App app{"Scrapdrive art generator: draws every sprite into sheets and writes sprites.json"};
  std::string out, contact, pictures, compare, exportId;
  artgen::AtlasSettings settings;
  // The build supplies this default as a macro. It is set before parsing so that --art can replace
  // it.
  settings.artDir = ARTGEN_DEFAULT_ART_DIR;
  // 0 means the sheet count is not checked.
  int sheets = 0;
  app.add_option("--out", out, "directory for sheet_<n>.png and sprites.json");
  app.add_option("--sheets", sheets, "fail unless the art packs into exactly this many sheets");
  app.add_option("--art", settings.artDir,
                 "directory of the SVG drawings (<sprite id>.svg); default: this checkout's art/");
  app.add_option("--contact-sheet", contact, "write one PNG showing every sprite with its id");
  app.add_option("--pictures", pictures, "write every sprite's picture as <dir>/<id>.png");
  app.add_option("--compare", compare,
                 "compare every sprite with another generator's output in this directory");
  app.add_option("--export-svg", exportId, "print the SVG of a sprite drawn by code");
  std::string icon, iconOut;
  std::vector<int> iconSizes;
  app.add_option("--icon", icon, "render this SVG as the application icon (with --icon-out)");
  app.add_option("--icon-out", iconOut, "directory for the icon's <N>x<N>.png");
  // One flag takes between 1 and 16 values, as in --icon-sizes 16 32 48.
  app.add_option("--icon-sizes", iconSizes, "the icon's sizes in pixels")->expected(1, 16);
  // This macro returns from main itself on --help or a parse error, so nothing below runs in those
  // cases.
  CLI11_PARSE(app, argc, argv);
  if (!icon.empty()) {
    try {
      if (iconOut.empty() || iconSizes.empty())
        throw std::runtime_error("--icon needs --icon-out and --icon-sizes");
      std::filesystem::create_directories(iconOut);
      for (int n : iconSizes) {
        // Sizes are checked as they come up, so a bad one stops the run after the earlier sizes
        // have already been written.
        if (n < 8 || n > 1024)
          throw std::runtime_error("icon size " + std::to_string(n) + " is not 8 to 1024");
        // Each size is drawn afresh from the SVG on its own canvas, not scaled from a larger
        // picture, so edges are antialiased for that size.
        artgen::Canvas canvas(n, n);
        artgen::drawSvg(canvas, icon);
        const std::string path = iconOut + "/" + std::to_string(n) + "x" + std::to_string(n) + ".png";
        if (!artgen::writeFile(path, artgen::encodePng(canvas.toImage())))
          throw std::runtime_error("cannot write " + path);
      }
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "artgen: %s\n", e.what());
      return 1;
    }
  }
  // Only the SVG goes to stdout and messages go to stderr, so the output can be redirected
  // straight into a file. No atlas is packed for this.
  if (!exportId.empty()) {
    try {
      for (const auto& d : artgen::allSprites())
        if (d.id == exportId) {
          std::fputs(artgen::exportSvg(d).c_str(), stdout);
          return 0;
        }
      std::fprintf(stderr, "artgen: no sprite %s\n", exportId.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "artgen: %s\n", e.what());
    }
    // Both an unknown id and an exception end here.
    return 1;
  }
  if (out.empty() && contact.empty() && pictures.empty() && compare.empty()) {
    std::fprintf(stderr,
                 "artgen: nothing to do (give --out DIR, --contact-sheet FILE, --pictures DIR, --compare DIR "
                 "or --export-svg ID)\n");
    return 2;
  }
  try {
    // The atlas is built once and shared by the jobs below, so --out, --contact-sheet, --pictures
    // and --compare can be combined in one run.
    artgen::Atlas atlas = artgen::buildAtlas(artgen::allSprites(), settings);
    // The count is tested before anything is written, so a mismatch leaves the output directory
    // untouched.
    if (sheets > 0 && static_cast<int>(atlas.sheets.size()) != sheets) {
      std::fprintf(stderr,
                   "artgen: the art packs into %zu sheets but the build expects %d; update ARTGEN_SHEETS in "
                   "tools/artgen/CMakeLists.txt\n",
                   atlas.sheets.size(), sheets);
      return 1;
    }
    if (!out.empty()) {
      std::filesystem::create_directories(out);
      artgen::writeAtlas(atlas, out);
      std::printf("artgen: %zu sprites on %zu sheets in %s\n", atlas.sprites.size(), atlas.sheets.size(),
                  out.c_str());
    }
    if (!contact.empty()) {
      if (!artgen::writeFile(contact, artgen::encodePng(artgen::contactSheet(atlas))))
        throw std::runtime_error("cannot write " + contact);
      std::printf("artgen: contact sheet of %zu sprites in %s\n", atlas.sprites.size(), contact.c_str());
    }
    if (!pictures.empty()) {
      std::filesystem::create_directories(pictures);
      // pictures[i] belongs to sprites[i]: the two lists run in parallel, so neither may be
      // reordered alone.
      for (size_t i = 0; i < atlas.sprites.size(); ++i) {
        std::string path = pictures + "/" + atlas.sprites[i].id + ".png";
        if (!artgen::writeFile(path, artgen::encodePng(atlas.pictures[i])))
          throw std::runtime_error("cannot write " + path);
      }
    }
    // Differences are only printed. They do not affect the exit status, so a script must read the
    // text to learn of them.
    if (!compare.empty()) std::fputs(artgen::compareWithOutput(atlas, compare).c_str(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
