// artgen: draws every sprite of the game into sprite sheets and writes sprites.json.
//
//   artgen --out DIR [--sheets N]     sheets and index into DIR (N: the sheet count the build expects)
//   artgen --contact-sheet FILE       one PNG of every sprite with its id beneath
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "tools/artgen/atlas.h"
#include "tools/artgen/png.h"

int main(int argc, char** argv) {
  CLI::App app{"Scrapdrive art generator: draws every sprite into sheets and writes sprites.json"};
  std::string out, contact;
  int sheets = 0;
  app.add_option("--out", out, "directory for sheet_<n>.png and sprites.json");
  app.add_option("--sheets", sheets, "fail unless the art packs into exactly this many sheets");
  app.add_option("--contact-sheet", contact, "write one PNG showing every sprite with its id");
  CLI11_PARSE(app, argc, argv);
  if (out.empty() && contact.empty()) {
    std::fprintf(stderr, "artgen: nothing to do (give --out DIR and/or --contact-sheet FILE)\n");
    return 2;
  }
  try {
    artgen::Atlas atlas = artgen::buildAtlas(artgen::allSprites());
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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
