/*
 * Loads sheet images and the sprites cut from them, and resolves sprite ids. LoadFolder reads
 * sprites.json, turns each sheet into a TextureImage and adds checked regions to its catalog;
 * AddSheet and AddSprite add them from code. A catalog enters itself in a shared list while it
 * lives, and Find searches that list, so a catalog must be filled before fields naming its sprites
 * are loaded through FieldCodec.
 */
#include "platform/render/sprite.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "platform/core/log.h"

namespace platform {

namespace {
std::atomic<std::uint64_t> g_nextImageId{1};
std::vector<SpriteCatalog*>& LiveCatalogs() {
  // Created on first use, so even a global catalog finds it ready and it outlives that catalog.
  static std::vector<SpriteCatalog*> live;
  return live;
}
}  // namespace

// Takes over the surface in each case: it is freed after conversion, even a failed one, or kept by
// the image. Null gives null, so a loader's result can be passed straight in.
std::shared_ptr<TextureImage> TextureImage::FromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  SDL_Surface* converted = surface;
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) return nullptr;
  }
  std::shared_ptr<TextureImage> image(new TextureImage());
  image->surface_ = converted;
  image->width_ = converted->w;
  image->height_ = converted->h;
  image->id_ = g_nextImageId++;
  return image;
}

std::shared_ptr<TextureImage> TextureImage::FromPixels(int width, int height, const std::uint8_t* rgba) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // Copied row by row because SDL may pad rows: pitch can be larger than width * 4.
  for (int y = 0; y < height; ++y)
    std::copy(rgba + y * width * 4, rgba + (y + 1) * width * 4,
              static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
  return FromSurface(s);
}

const std::shared_ptr<TextureImage>& TextureImage::White() {
  static const std::uint8_t px[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  // One shared image: BatchFor compares addresses, so solid quads in a row stay in one batch.
  static const std::shared_ptr<TextureImage> white = FromPixels(4, 4, px);
  return white;
}

TextureImage::~TextureImage() {
  if (surface_) SDL_FreeSurface(surface_);
}

const std::string& SpriteRef::id() const {
  static const std::string none;
  return sprite_ ? sprite_->id : none;
}

SpriteCatalog::SpriteCatalog() { LiveCatalogs().push_back(this); }
SpriteCatalog::~SpriteCatalog() {
  auto& v = LiveCatalogs();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// All or nothing: sheets and sprites gather in local containers and reach the catalog only at the
// end, so a failure leaves it as it was.
bool SpriteCatalog::LoadFolder(const std::string& folder, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = folder + ": " + why;
    Log::Error("sprites: " + folder + ": " + why);
    return false;
  };
  std::ifstream in(folder + "/sprites.json");
  if (!in) return fail("no sprites.json");
  Json doc;
  try {
    doc = Json::parse(in);
  } catch (const std::exception& e) {
    return fail(std::string("sprites.json does not parse: ") + e.what());
  }
  if (!doc.is_object() || !doc.contains("sheets") || !doc["sheets"].is_array() || !doc.contains("sprites") ||
      !doc["sprites"].is_object())
    return fail("sprites.json needs \"sheets\" (array) and \"sprites\" (object)");
  std::vector<std::shared_ptr<TextureImage>> sheets;
  for (const Json& name : doc["sheets"]) {
    if (!name.is_string()) return fail("sheet names must be strings");
    std::string file = name.get<std::string>();
    // Sheet names come from data: plain file names inside the folder only.
    if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos)
      return fail("bad sheet name \"" + file + "\"");
    auto image = TextureImage::FromSurface(IMG_Load((folder + "/" + file).c_str()));
    if (!image) return fail("cannot load " + file + ": " + IMG_GetError());
    sheets.push_back(std::move(image));
  }
  std::map<std::string, SpriteRef> sprites;
  for (auto& [id, s] : doc["sprites"].items()) {
    try {
      int sheet = s.at("sheet").get<int>();
      // An index into this file's own sheets array, not into the catalog's sheets_, which may
      // already hold others.
      if (sheet < 0 || sheet >= static_cast<int>(sheets.size()))
        return fail("sprite " + id + ": no such sheet");
      auto sp = std::make_shared<Sprite>();
      sp->id = id;
      sp->sheet = sheets[sheet];
      sp->x = s.at("x").get<int>();
      sp->y = s.at("y").get<int>();
      sp->w = s.at("w").get<int>();
      sp->h = s.at("h").get<int>();
      if (s.contains("pivot")) sp->pivot = {s["pivot"].at(0).get<float>(), s["pivot"].at(1).get<float>()};
      sp->ppu = s.value("ppu", 100.0f);
      // The far edges may touch the sheet's border: x 48 with w 16 fits a sheet 64 wide. Writing
      // !(ppu > 0) also refuses NaN.
      if (sp->w <= 0 || sp->h <= 0 || sp->x < 0 || sp->y < 0 || sp->x + sp->w > sp->sheet->width() ||
          sp->y + sp->h > sp->sheet->height() || !(sp->ppu > 0))
        return fail("sprite " + id + ": region outside its sheet or bad ppu");
      sprites[id] = SpriteRef(std::move(sp));
    } catch (const Json::exception& e) {
      return fail("sprite " + id + ": " + e.what());
    }
  }
  for (auto& s : sheets) sheets_.push_back(std::move(s));
  // An id already in the catalog is replaced.
  for (auto& [id, s] : sprites) sprites_[id] = s;
  return true;
}

int SpriteCatalog::AddSheet(std::shared_ptr<TextureImage> sheet) {
  sheets_.push_back(std::move(sheet));
  // The index AddSprite expects: with two sheets already present, the next one gets 2.
  return static_cast<int>(sheets_.size()) - 1;
}

SpriteRef SpriteCatalog::AddSprite(const std::string& id, int sheet, int x, int y, int w, int h, Vec2 pivot,
                                   float ppu) {
  auto sp = std::make_shared<Sprite>();
  sp->id = id;
  // An index out of range makes at() throw before the catalog changes.
  sp->sheet = sheets_.at(sheet);
  sp->x = x;
  sp->y = y;
  sp->w = w;
  sp->h = h;
  sp->pivot = pivot;
  sp->ppu = ppu;
  SpriteRef ref(std::move(sp));
  sprites_[id] = ref;
  return ref;
}

SpriteRef SpriteCatalog::Get(const std::string& id) const {
  auto it = sprites_.find(id);
  return it == sprites_.end() ? SpriteRef() : it->second;
}

SpriteRef SpriteCatalog::Find(const std::string& id) {
  auto& live = LiveCatalogs();
  // Goes from the newest catalog to the oldest, so a later one can override an id of an earlier
  // one.
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (SpriteRef s = (*it)->Get(id)) return s;
  return {};
}

void FieldCodec<SpriteRef>::Load(const Json& j, SpriteRef& v, FieldReader& r) {
  // Null and the empty string both mean no sprite. Dump writes null for it, so a missing sprite
  // loads back as missing.
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    v = SpriteRef();
    return;
  }
  if (!j.is_string()) r.Fail("expected a sprite id (a string) or null");
  v = SpriteCatalog::Find(j.get<std::string>());
  if (!v) r.Fail("unknown sprite \"" + j.get<std::string>() + "\"");
}

Json FieldCodec<SpriteRef>::Dump(const SpriteRef& v) { return v ? Json(v.id()) : Json(nullptr); }

}  // namespace platform
