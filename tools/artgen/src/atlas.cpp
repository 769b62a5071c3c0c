/*
 * Turns sprite definitions into packed sheets and writes them with a JSON index. buildAtlas first
 * checks that each definition has exactly one drawing source, then draws the pictures on worker
 * threads, and packs them on the calling thread once the workers have joined. Until the final sort
 * by id, pictures and placements are addressed by the definition's index, which is what ties the
 * drawing, packing and copying steps together. writeAtlas then saves the sheets under the same
 * numbered names that atlasJson lists.
 */
#include "tools/artgen/atlas.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "tools/artgen/image.h"
#include "tools/artgen/src/svg.h"

namespace artgen {
namespace {

// Gives fully transparent pixels the colour of their nearest painted neighbours, so linear
// filtering at a sprite's edge blends towards its own colour instead of black.
void bleedColour(Image& img) {
  std::vector<uint8_t> known(static_cast<size_t>(img.w) * img.h);
  // Any alpha above zero counts as painted. Alpha itself is never changed here, so the filled
  // pixels stay invisible.
  for (size_t i = 0; i < known.size(); ++i) known[i] = img.rgba[i * 4 + 3] > 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Pixels filled in this pass are marked in a copy, so they do not feed their neighbours until
    // the next one. Colour therefore spreads one pixel per pass, four at most, whatever the scan
    // direction.
    std::vector<uint8_t> next = known;
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
        size_t i = static_cast<size_t>(y) * img.w + x;
        if (known[i]) continue;
        int sum[3] = {0, 0, 0}, n = 0;
        const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) {
          int nx = x + dx[k], ny = y + dy[k];
          if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
          size_t j = static_cast<size_t>(ny) * img.w + nx;
          if (!known[j]) continue;
          for (int c = 0; c < 3; ++c) sum[c] += img.rgba[j * 4 + c];
          ++n;
        }
        if (n == 0) continue;
        for (int c = 0; c < 3; ++c) img.rgba[i * 4 + c] = static_cast<uint8_t>(sum[c] / n);
        next[i] = 1;
      }
    known.swap(next);
  }
}

struct Item {
  size_t index;  // into the definitions
  int w, h;      // with padding
};

// Shelf packing of `items` (already sorted tallest first) into a W x H sheet. Returns the placed
// positions; items that do not fit are left out when `partial`, otherwise packing fails.
bool shelfPack(const std::vector<Item>& items, int W, int H, bool partial,
               std::vector<std::pair<size_t, Vec2>>& out, std::vector<Item>& rest) {
  out.clear();
  rest.clear();
  // `x` is the next free column on the shelf; `y` and `h` are fixed by the item that opened it.
  struct Shelf {
    int y, h, x;
  };
  std::vector<Shelf> shelves;
  int top = 0;
  for (const Item& it : items) {
    bool placed = false;
    for (Shelf& s : shelves) {
      // First shelf with room wins. With W = 64 and items 40x20, 30x16 and 20x10, the second opens
      // a new shelf (40 + 30 > 64), but the third returns to the first at x = 40.
      if (it.h <= s.h && s.x + it.w <= W) {
        out.push_back({it.index, {static_cast<float>(s.x), static_cast<float>(s.y)}});
        s.x += it.w;
        placed = true;
        break;
      }
    }
    if (!placed && top + it.h <= H && it.w <= W) {
      shelves.push_back({top, it.h, it.w});
      out.push_back({it.index, {0, static_cast<float>(top)}});
      top += it.h;
      placed = true;
    }
    if (!placed) {
      // Failing here leaves `out` half filled; the next call clears it.
      if (!partial) return false;
      rest.push_back(it);
    }
  }
  return true;
}

// (x, y) is where the picture itself starts; the border is written outside it, so the caller must
// leave `pad` free pixels on each side.
void blit(Image& sheet, const Image& pic, int x, int y, int pad, bool tileX) {
  for (int yy = -pad; yy < pic.h + pad; ++yy)
    for (int xx = -pad; xx < pic.w + pad; ++xx) {
      // The remainder of a negative number is negative in C++, hence the second modulo: for width
      // 10, xx = -1 gives -1 + 10 = 9, the last column.
      int sx = tileX ? ((xx % pic.w) + pic.w) % pic.w : std::clamp(xx, 0, pic.w - 1);
      int sy = std::clamp(yy, 0, pic.h - 1);
      const uint8_t* s = pic.px(sx, sy);
      uint8_t* d = sheet.px(x + xx, y + yy);
      std::copy(s, s + 4, d);
    }
}

}  // namespace

Atlas buildAtlas(const std::vector<SpriteDef>& defs, const AtlasSettings& settings) {
  std::map<std::string, int> seen;
  for (const auto& d : defs)
    if (seen[d.id]++) throw std::runtime_error("sprite id defined twice: " + d.id);
  std::map<std::string, std::string> svgs = findSvgs(settings.artDir);
  std::vector<std::string> files(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    auto it = svgs.find(defs[i].id);
    if (it != svgs.end() && defs[i].draw)
      throw std::runtime_error("sprite " + defs[i].id + " is drawn both by code and by " + it->second +
                               "; keep one");
    if (it == svgs.end() && !defs[i].draw)
      throw std::runtime_error("sprite " + defs[i].id + " has no drawing: no code and no " + defs[i].id +
                               ".svg in " + (settings.artDir.empty() ? "(no art folder)" : settings.artDir));
    if (it != svgs.end()) files[i] = it->second;
  }
  for (const auto& [id, path] : svgs)
    if (!seen.count(id))
      throw std::runtime_error(path +
                               " has no sprite definition (its size, pivot and ppu) in tools/artgen/src");
  // Drawing is the slow part and each sprite is independent: share it out over the cores. The
  // pictures do not depend on which thread drew them.
  std::vector<Image> pics(defs.size());
  // hardware_concurrency may return 0 when the count is unknown, so the lower bound keeps at least
  // one worker.
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::string> errors(workers);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < workers; ++t)
    pool.emplace_back([&, t] {
      try {
        // Workers take interleaved indices: with four, worker 1 draws 1, 5, 9 and so on. Each
        // writes just its own `pics` elements and error slot, so no lock is needed, but draw
        // functions run concurrently and must not share mutable state.
        for (size_t i = t; i < defs.size(); i += workers) {
          Canvas c(defs[i].w, defs[i].h);
          if (defs[i].draw)
            defs[i].draw(c);
          else
            drawSvg(c, files[i]);
          pics[i] = c.toImage();
          bleedColour(pics[i]);
        }
      } catch (const std::exception& e) {
        // An exception leaving a thread would end the program, so its text is kept and rethrown
        // after the join. The worker skips its remaining sprites.
        errors[t] = e.what();
      }
    });
  for (auto& th : pool) th.join();
  for (const auto& e : errors)
    if (!e.empty()) throw std::runtime_error(e);

  const int pad = settings.padding;
  Atlas atlas;
  std::vector<PlacedSprite> placed(defs.size());
  // Sheets in order of group, then of set within the group.
  std::vector<std::pair<Group, int>> packs;
  for (Group g : {Group::World, Group::Backdrop, Group::Ui}) {
    std::vector<int> sets;
    for (const auto& d : defs)
      if (d.group == g) sets.push_back(d.sheetSet);
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    for (int s : sets) packs.push_back({g, s});
  }
  for (auto [g, set] : packs) {
    std::vector<Item> items;
    for (size_t i = 0; i < defs.size(); ++i)
      if (defs[i].group == g && defs[i].sheetSet == set) {
        // Padding counts towards the limit: with the defaults, 2044 pixels is the longest side
        // allowed. This also ensures that an item always fits on an empty full-size sheet.
        if (defs[i].w + 2 * pad > settings.maxSize || defs[i].h + 2 * pad > settings.maxSize)
          throw std::runtime_error("sprite too large for a sheet: " + defs[i].id);
        items.push_back({i, defs[i].w + 2 * pad, defs[i].h + 2 * pad});
      }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
      if (a.h != b.h) return a.h > b.h;
      if (a.w != b.w) return a.w > b.w;
      // Ids are unique, so this tie-break gives a total order and the layout does not depend on
      // how std::sort treats equal items.
      return defs[a.index].id < defs[b.index].id;
    });
    while (!items.empty()) {
      std::vector<std::pair<size_t, Vec2>> pos;
      std::vector<Item> rest;
      int W = 0, H = 0;
      // The smallest power-of-two sheet (wide before tall) that takes everything left...
      for (int side = 64; side <= settings.maxSize && W == 0; side *= 2)
        for (int h : {side / 2, side})
          if (h >= 64 && shelfPack(items, side, h, false, pos, rest)) {
            W = side;
            H = h;
            break;
          }
      // ...or a full sheet and the rest on the next one.
      if (W == 0) {
        W = H = settings.maxSize;
        shelfPack(items, W, H, true, pos, rest);
        if (pos.empty()) throw std::runtime_error("packing made no progress");
      }
      Image sheet;
      sheet.w = W;
      sheet.h = H;
      // Zero bytes leave the unused space fully transparent.
      sheet.rgba.assign(static_cast<size_t>(W) * H * 4, 0);
      int sheetIndex = static_cast<int>(atlas.sheets.size());
      for (auto& [i, p] : pos) {
        // Packed positions refer to the padded box, so the stored rectangle is moved inwards to
        // exclude the border.
        int x = static_cast<int>(p.x) + pad, y = static_cast<int>(p.y) + pad;
        blit(sheet, pics[i], x, y, pad, defs[i].tileX);
        placed[i] = {defs[i].id,  sheetIndex,   x, y, defs[i].w, defs[i].h, defs[i].pivot,
                     defs[i].ppu, defs[i].tileX};
      }
      atlas.sheets.push_back(std::move(sheet));
      // Empty after a complete fit, which ends the loop.
      items = rest;
    }
  }
  // Sorting indices instead of sprites lets `sprites` and `pictures` be filled in the same order.
  std::vector<size_t> order(defs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return defs[a].id < defs[b].id; });
  for (size_t i : order) {
    atlas.sprites.push_back(placed[i]);
    atlas.pictures.push_back(std::move(pics[i]));
  }
  return atlas;
}

std::string atlasJson(const Atlas& atlas) {
  // The ordered variant keeps insertion order, so sprites appear in the atlas's id order.
  nlohmann::ordered_json j;
  j["sheets"] = nlohmann::ordered_json::array();
  for (size_t i = 0; i < atlas.sheets.size(); ++i)
    j["sheets"].push_back("sheet_" + std::to_string(i) + ".png");
  auto& sprites = j["sprites"] = nlohmann::ordered_json::object();
  for (const auto& s : atlas.sprites) {
    // Pairs that start with a string become object members, while the two pivot numbers become an
    // array. `tileX` is not exported.
    sprites[s.id] = {{"sheet", s.sheet}, {"x", s.x}, {"y", s.y},
                     {"w", s.w},         {"h", s.h}, {"pivot", {s.pivot.x, s.pivot.y}},
                     {"ppu", s.ppu}};
  }
  return j.dump(1) + "\n";
}

void writeAtlas(const Atlas& atlas, const std::string& dir) {
  for (size_t i = 0; i < atlas.sheets.size(); ++i) {
    std::string path = dir + "/sheet_" + std::to_string(i) + ".png";
    if (!writeFile(path, encodePng(atlas.sheets[i]))) throw std::runtime_error("cannot write " + path);
  }
  // The index is written last, once each sheet it names has been saved.
  std::string json = atlasJson(atlas);
  std::string path = dir + "/sprites.json";
  if (!writeFile(path, std::vector<uint8_t>(json.begin(), json.end())))
    throw std::runtime_error("cannot write " + path);
}

}  // namespace artgen
