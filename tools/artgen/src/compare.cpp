/*
 * Measures how far freshly drawn sprites differ from a reference set on disk. compareWithOutput
 * loads the JSON index and its sheets, cuts out the rectangle recorded for each atlas sprite and
 * passes it with the new picture to comparePictures. The result is a text table with one line per
 * atlas sprite; sprites found only in the reference are not listed.
 */
#include "tools/artgen/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace artgen {

double PictureDiff::maxChannel() const { return std::max({r, g, b, a}); }

double PictureDiff::coverageChange() const {
  // With nothing to divide by, any new coverage counts as a full change. Otherwise the change is
  // relative: 0.25 to 0.30 gives 0.2.
  if (refCoverage <= 0) return coverage > 0 ? 1 : 0;
  return std::fabs(coverage - refCoverage) / refCoverage;
}

PictureDiff comparePictures(const Image& now, const Image& ref) {
  PictureDiff d;
  if (now.w != ref.w || now.h != ref.h) {
    // The other figures are not computed here, so callers must look at sizeMatches first.
    d.sizeMatches = false;
    return d;
  }
  double sum[4] = {0, 0, 0, 0}, cov = 0, refCov = 0;
  for (size_t i = 0; i < now.rgba.size(); i += 4) {
    double an = now.rgba[i + 3], ar = ref.rgba[i + 3];
    // Weighting by alpha keeps colour hidden in transparent pixels from counting, and dividing by
    // 255 returns to the 0 to 255 scale.
    for (int c = 0; c < 3; ++c) sum[c] += std::fabs(now.rgba[i + c] * an - ref.rgba[i + c] * ar) / 255;
    sum[3] += std::fabs(an - ar);
    cov += an / 255;
    refCov += ar / 255;
  }
  double n = static_cast<double>(now.w) * now.h;
  if (n <= 0) return d;
  d.r = sum[0] / n;
  d.g = sum[1] / n;
  d.b = sum[2] / n;
  d.a = sum[3] / n;
  d.coverage = cov / n;
  d.refCoverage = refCov / n;
  return d;
}

std::string compareWithOutput(const Atlas& atlas, const std::string& refDir) {
  auto text = readFile(refDir + "/sprites.json");
  if (!text) throw std::runtime_error("cannot read " + refDir + "/sprites.json");
  nlohmann::json j = nlohmann::json::parse(text->begin(), text->end());
  std::vector<Image> sheets;
  for (const auto& name : j["sheets"]) {
    std::string path = refDir + "/" + name.get<std::string>();
    auto bytes = readFile(path);
    // A missing file and a failed decode end in the same error.
    auto img = bytes ? decodePng(*bytes) : std::nullopt;
    if (!img) throw std::runtime_error("cannot read " + path);
    // Order matters, since sprites refer to their sheet by index.
    sheets.push_back(std::move(*img));
  }
  std::string out =
      "sprite                      mean |diff| R     G     B     A   coverage ref -> now   change\n";
  char line[256];
  for (size_t k = 0; k < atlas.sprites.size(); ++k) {
    const auto& s = atlas.sprites[k];
    if (!j["sprites"].contains(s.id)) {
      std::snprintf(line, sizeof line, "%-28s new (not in the reference)\n", s.id.c_str());
      out += line;
      continue;
    }
    const auto& r = j["sprites"][s.id];
    Image ref;
    ref.w = r["w"];
    ref.h = r["h"];
    // at() throws if the index names no loaded sheet.
    const Image& sheet = sheets.at(r["sheet"].get<size_t>());
    int x0 = r["x"], y0 = r["y"];
    ref.rgba.resize(static_cast<size_t>(ref.w) * ref.h * 4);
    // Copied row by row because a sheet row is usually longer than the sprite's. The recorded
    // rectangle must lie inside the sheet.
    for (int y = 0; y < ref.h; ++y)
      std::copy(sheet.px(x0, y0 + y), sheet.px(x0, y0 + y) + ref.w * 4, ref.px(0, y));
    PictureDiff d = comparePictures(atlas.pictures[k], ref);
    if (!d.sizeMatches) {
      std::snprintf(line, sizeof line, "%-28s size changed\n", s.id.c_str());
    } else {
      std::snprintf(line, sizeof line, "%-28s %11.2f %5.2f %5.2f %5.2f   %6.1f%% -> %6.1f%%   %5.2f%%\n",
                    s.id.c_str(), d.r, d.g, d.b, d.a, d.refCoverage * 100, d.coverage * 100,
                    d.coverageChange() * 100);
    }
    out += line;
  }
  return out;
}

}  // namespace artgen
