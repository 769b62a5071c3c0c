/*
 * Turns pictures and a folder's sprites.json into shared images and named sprites. An image made
 * from a file starts with only its path and size; surface() decodes it on demand, Prefetch()
 * starts that on a worker, and Release() drops the pixels so that a later surface() decodes them
 * again. A mutex per file image guards its pixels and the pending decode. Catalogs enter
 * themselves in one process-wide list, through which Find() resolves ids and LiveSheets() gathers
 * sheets; that list has no lock, so its users must stay on one thread.
 */
#include "platform/render/sprite.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <mutex>

#include "platform/core/content_use.h"
#include "platform/core/log.h"

namespace platform {

namespace {
// Each image takes the next number, so an id is not used again after its image is gone, as an
// address could be.
std::atomic<std::uint64_t> g_nextImageId{1};
// A function-local static, so the list exists when the first catalog registers, even a static one
// in another file, and outlives it.
std::vector<SpriteCatalog*>& LiveCatalogs() {
  static std::vector<SpriteCatalog*> live;
  return live;
}

// Takes the surface; the same picture as RGBA32, or nullptr.
SDL_Surface* ToRgba32(SDL_Surface* surface) {
  // nullptr passes through, so a loader's result can be wrapped directly. When a conversion is
  // needed the source is freed even if the conversion fails.
  if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  return converted;
}

// A sheet file's pixels as RGBA32, or nullptr and why. Runs on worker threads too, so it logs nothing.
struct Decoded {
  // Owned by whoever receives the result; when it is nullptr, error says why.
  SDL_Surface* pixels = nullptr;
  std::string error;
};
Decoded DecodeFile(const std::string& path, int width, int height) {
  SDL_Surface* s = ToRgba32(IMG_Load(path.c_str()));
  if (!s) return {nullptr, "sprites: cannot decode " + path + ": " + IMG_GetError()};
  // Sprite regions were checked against the size read from the header, and width() and height()
  // already report it, so pixels of another size must not be let in.
  if (s->w != width || s->h != height) {
    SDL_FreeSurface(s);
    return {nullptr, "sprites: " + path + " changed its size since it was listed"};
  }
  return {s, {}};
}

// The size a PNG file's header gives, without decoding it.
bool PngSize(const std::string& path, int& width, int& height) {
  // The 24 bytes are the 8-byte signature, the length and type of the first chunk (4 bytes each),
  // then width at 16 and height at 20.
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature, kSignature + 8, h) || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR")
    return false;
  // PNG stores numbers with the high byte first: 00 00 04 00 gives 4 * 256 = 1024.
  auto be32 = [&](int at) {
    return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) | (std::uint32_t{h[at + 2]} << 8) |
           h[at + 3];
  };
  std::uint32_t w = be32(16), hh = be32(20);
  if (w == 0 || hh == 0 || w > 16384 || hh > 16384) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(hh);
  return true;
}
}  // namespace

// Present only in images made from a file, so a null lazy_ means the pixels cannot be decoded
// again and must be kept. The lock covers both pending and the image's surface_.
struct TextureImage::Lazy {
  std::mutex lock;
  std::future<Decoded> pending;
};

// Takes ownership of the surface, whether or not it succeeds.
std::shared_ptr<TextureImage> TextureImage::FromSurface(SDL_Surface* surface) {
  SDL_Surface* converted = ToRgba32(surface);
  if (!converted) return nullptr;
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
  // Copied row by row: source rows are packed at width * 4 bytes, while the surface may pad its
  // rows up to pitch.
  for (int y = 0; y < height; ++y)
    std::copy(rgba + y * width * 4, rgba + (y + 1) * width * 4,
              static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
  return FromSurface(s);
}

// Does not touch the file. The caller supplies the size, and DecodeFile() holds the file to it
// later.
std::shared_ptr<TextureImage> TextureImage::FromFile(const std::string& path, int width, int height) {
  std::shared_ptr<TextureImage> image(new TextureImage());
  image->path_ = path;
  image->width_ = width;
  image->height_ = height;
  image->id_ = g_nextImageId++;
  image->lazy_ = std::make_unique<Lazy>();
  return image;
}

// The image keeps ownership; the pointer holds until the pixels are dropped. The lock is held
// through the decode, so a second caller waits and gets the same surface. After a failure surface_
// stays nullptr and the next call tries the file again.
SDL_Surface* TextureImage::surface() const {
  if (!lazy_) return surface_;
  std::lock_guard<std::mutex> hold(lazy_->lock);
  if (surface_) return surface_;
  // get() waits for the worker and leaves the future invalid, so its result is taken once.
  Decoded d = lazy_->pending.valid() ? lazy_->pending.get() : DecodeFile(path_, width_, height_);
  if (!d.pixels) Log::Error(d.error);
  surface_ = d.pixels;
  return surface_;
}

// A decode that was started counts too, so surface() may still have to wait after this returns
// true, or may report a failure.
bool TextureImage::decoded() const {
  if (!lazy_) return surface_ != nullptr;
  std::lock_guard<std::mutex> hold(lazy_->lock);
  return surface_ != nullptr || lazy_->pending.valid();
}

void TextureImage::Prefetch() const {
  if (!lazy_) return;
  // SDL_image starts its PNG decoder on first use; start it here, on one thread, before any worker.
  static const bool started = (IMG_Init(IMG_INIT_PNG), true);
  (void)started;
  std::lock_guard<std::mutex> hold(lazy_->lock);
  if (surface_ || lazy_->pending.valid()) return;
  // launch::async starts the work now instead of deferring it to get(). The arguments are copied,
  // so the worker never touches the image itself.
  lazy_->pending = std::async(std::launch::async, DecodeFile, path_, width_, height_);
}

void TextureImage::DropPixels() const {
  if (!lazy_) return;
  std::lock_guard<std::mutex> hold(lazy_->lock);
  // Nobody else owns the surface of an uncollected decode, so it has to be waited for and freed
  // here.
  if (lazy_->pending.valid()) {
    if (SDL_Surface* s = lazy_->pending.get().pixels) SDL_FreeSurface(s);
  }
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
}

// Path, size and id stay, so sprites on this sheet remain usable. The generation rises even if no
// pixels were in memory; images without a file are left alone.
void TextureImage::Release() {
  if (!lazy_) return;
  DropPixels();
  ++generation_;
}

const std::shared_ptr<TextureImage>& TextureImage::White() {
  static const std::uint8_t px[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  static const std::shared_ptr<TextureImage> white = FromPixels(4, 4, px);
  return white;
}

// DropPixels() frees a file image's surface and clears the pointer, so the second step frees only
// the surface of an image without Lazy.
TextureImage::~TextureImage() {
  DropPixels();
  if (surface_) SDL_FreeSurface(surface_);
}

// Returns a reference, so the empty case needs a string that outlives the call.
const std::string& SpriteRef::id() const {
  static const std::string none;
  return sprite_ ? sprite_->id : none;
}

// Registration order matters: Find() searches from the newest catalog back.
SpriteCatalog::SpriteCatalog() { LiveCatalogs().push_back(this); }
SpriteCatalog::~SpriteCatalog() {
  auto& v = LiveCatalogs();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Everything is read into local containers and checked first; the catalog changes only at the end,
// so a failed load leaves it as it was.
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
    int w = 0, h = 0;
    // Only the header is read here, which makes listing a large folder cheap; the pixels wait for
    // surface() or Prefetch().
    if (!PngSize(folder + "/" + file, w, h)) return fail("cannot read " + file + " (not a PNG file)");
    sheets.push_back(TextureImage::FromFile(folder + "/" + file, w, h));
  }
  std::map<std::string, SpriteRef> sprites;
  for (auto& [id, s] : doc["sprites"].items()) {
    try {
      // The index counts within this file's "sheets" array, not within sheets_, which may already
      // hold sheets of other folders.
      int sheet = s.at("sheet").get<int>();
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
      // On a sheet 64 wide, x = 48 with w = 16 ends at 64 and passes; w = 17 fails. Writing !(ppu
      // > 0) also rejects NaN.
      if (sp->w <= 0 || sp->h <= 0 || sp->x < 0 || sp->y < 0 || sp->x + sp->w > sp->sheet->width() ||
          sp->y + sp->h > sp->sheet->height() || !(sp->ppu > 0))
        return fail("sprite " + id + ": region outside its sheet or bad ppu");
      sprites[id] = SpriteRef(std::move(sp));
    } catch (const Json::exception& e) {
      // at() and get() throw on missing or mistyped fields; catching per sprite lets the message
      // name the sprite.
      return fail("sprite " + id + ": " + e.what());
    }
  }
  for (auto& s : sheets) sheets_.push_back(std::move(s));
  // An id the catalog already has now leads to the new sprite.
  for (auto& [id, s] : sprites) sprites_[id] = s;
  return true;
}

// The index returned is the one AddSprite() expects, and counts sheets from LoadFolder() as well.
int SpriteCatalog::AddSheet(std::shared_ptr<TextureImage> sheet) {
  sheets_.push_back(std::move(sheet));
  return static_cast<int>(sheets_.size()) - 1;
}

// An unknown sheet index throws from at(). Region and ppu are taken as given, so the caller
// answers for them.
SpriteRef SpriteCatalog::AddSprite(const std::string& id, int sheet, int x, int y, int w, int h, Vec2 pivot,
                                   float ppu) {
  auto sp = std::make_shared<Sprite>();
  sp->id = id;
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

// With the same id in two catalogs, the one created last wins. An unknown id gives an empty
// reference.
SpriteRef SpriteCatalog::Find(const std::string& id) {
  auto& live = LiveCatalogs();
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (SpriteRef s = (*it)->Get(id)) return s;
  return {};
}

// Returns shared pointers, so the sheets stay alive while the caller walks them. A sheet held by
// two catalogs appears twice.
std::vector<std::shared_ptr<TextureImage>> SpriteCatalog::LiveSheets() {
  std::vector<std::shared_ptr<TextureImage>> all;
  for (SpriteCatalog* c : LiveCatalogs()) all.insert(all.end(), c->sheets_.begin(), c->sheets_.end());
  return all;
}

void FieldCodec<SpriteRef>::Load(const Json& j, SpriteRef& v, FieldReader& r) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    v = SpriteRef();
    return;
  }
  // The lines after each Fail() rely on it not returning: they read j as a string and dereference
  // v.
  if (!j.is_string()) r.Fail("expected a sprite id (a string) or null");
  v = SpriteCatalog::Find(j.get<std::string>());
  if (!v) r.Fail("unknown sprite \"" + j.get<std::string>() + "\"");
  // During a scene load this is how the renderer learns that the sheet is in use, so it can
  // prefetch it and keep its pixels afterwards.
  ContentUse::Note(v->sheet);
}

Json FieldCodec<SpriteRef>::Dump(const SpriteRef& v) { return v ? Json(v.id()) : Json(nullptr); }

}  // namespace platform
