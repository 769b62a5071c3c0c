#pragma once
// Sprite sheets and sprites. A sheet is an RGBA picture in memory; a sprite is a region of one with
// a pivot and a pixels-per-unit scale. Renderer backends make their own GPU textures from sheets on
// first use, so sheets do not depend on any window or renderer.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/types.h"

struct SDL_Surface;

namespace platform {

/// An RGBA picture that can be drawn (a sprite sheet, a rendered text). Always held by shared_ptr;
/// backends keep their textures keyed by it and drop them when it is gone or released.
///
/// A picture made in code keeps its pixels for its whole life. A sheet read from a file keeps only
/// its size until its pixels are asked for: they are decoded then (or ahead, on a worker thread, by
/// Prefetch), handed to a backend to make its texture, and dropped again, since the file can always
/// give them back (a texture lost with its GL context is made again from it).
class TextureImage : public std::enable_shared_from_this<TextureImage> {
 public:
  /// Takes ownership of the surface, converting it to RGBA32 (byte order R, G, B, A).
  static std::shared_ptr<TextureImage> FromSurface(SDL_Surface* surface);
  /// A picture from RGBA bytes, rows top to bottom.
  static std::shared_ptr<TextureImage> FromPixels(int width, int height, const std::uint8_t* rgba);
  /// A picture of `width` x `height` in an image file, decoded when first needed.
  static std::shared_ptr<TextureImage> FromFile(const std::string& path, int width, int height);
  /// A single white pixel (untextured quads: solid UI panels, particles without a sprite).
  static const std::shared_ptr<TextureImage>& White();

  ~TextureImage();
  TextureImage(const TextureImage&) = delete;
  TextureImage& operator=(const TextureImage&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  /// The pixels, decoding a file's picture first when they are not in memory (waiting for a decode
  /// Prefetch started). nullptr when the file cannot be decoded (logged once per attempt).
  SDL_Surface* surface() const;
  /// Unique for the process lifetime (never reused), so a backend cache cannot mistake a new
  /// image for a dead one at the same address.
  std::uint64_t id() const { return id_; }

  /// Whether the picture comes from a file (and may drop its pixels).
  bool fromFile() const { return !path_.empty(); }
  /// Whether the pixels are in memory now or being decoded (always for a picture made in code).
  bool decoded() const;
  /// Starts decoding a file's picture on a worker thread, unless its pixels are in memory or on the way.
  void Prefetch() const;
  /// A file's picture drops its decoded pixels (a backend holds them as a texture now). No effect on
  /// a picture made in code.
  void DropPixels() const;
  /// A file's picture is not needed for now: its pixels go, and so do the textures backends made
  /// of it (their next sweep). It is decoded again when next drawn.
  void Release();
  /// Counts the releases: a texture made at an earlier count is stale.
  std::uint64_t generation() const { return generation_; }

 private:
  TextureImage() = default;
  struct Lazy;
  mutable SDL_Surface* surface_ = nullptr;
  int width_ = 0, height_ = 0;
  std::uint64_t id_ = 0;
  std::uint64_t generation_ = 0;
  std::string path_;
  std::unique_ptr<Lazy> lazy_;  // file pictures: the decode in flight and its lock
};

/// A region of a sheet. Pivot is 0..1 from the bottom-left of the region; `ppu` pixels make one
/// world unit.
struct Sprite {
  std::string id;
  std::shared_ptr<TextureImage> sheet;
  int x = 0, y = 0, w = 0, h = 0;  // pixels, y from the top of the sheet
  Vec2 pivot{0.5f, 0.5f};
  float ppu = 100;

  /// Size in world units.
  Vec2 size() const { return {w / ppu, h / ppu}; }
  /// The region's corners relative to the pivot, in world units: min (bottom-left) and max.
  Vec2 boundsMin() const { return {-pivot.x * size().x, -pivot.y * size().y}; }
  Vec2 boundsMax() const { return boundsMin() + size(); }
};

/// A designer reference to a sprite; empty means "none" (renderers then draw a plain quad or
/// nothing, as each documents).
class SpriteRef {
 public:
  SpriteRef() = default;
  explicit SpriteRef(std::shared_ptr<const Sprite> s) : sprite_(std::move(s)) {}
  const Sprite* get() const { return sprite_.get(); }
  const Sprite* operator->() const { return sprite_.get(); }
  explicit operator bool() const { return sprite_ != nullptr; }
  bool operator==(const SpriteRef& o) const { return sprite_ == o.sprite_; }
  const std::string& id() const;

 private:
  std::shared_ptr<const Sprite> sprite_;
};

/// Sprites by id. Catalogs register themselves while they live; `SpriteCatalog::Find` searches
/// every live catalog (newest first), which is how content refers to sprites by id.
class SpriteCatalog {
 public:
  SpriteCatalog();
  ~SpriteCatalog();
  SpriteCatalog(const SpriteCatalog&) = delete;
  SpriteCatalog& operator=(const SpriteCatalog&) = delete;

  /// Loads a folder written by the art generator: sprites.json and its PNG sheets (their sizes only:
  /// each sheet's pixels are decoded when first drawn or prefetched). Returns false and sets `error` on
  /// a missing or malformed file (nothing is added then).
  bool LoadFolder(const std::string& folder, std::string* error = nullptr);
  /// Adds a sheet made in code; returns its index for AddSprite.
  int AddSheet(std::shared_ptr<TextureImage> sheet);
  /// Adds (or replaces) a sprite on a sheet added before.
  SpriteRef AddSprite(const std::string& id, int sheet, int x, int y, int w, int h, Vec2 pivot, float ppu);

  /// This catalog's sprite, or an empty ref.
  SpriteRef Get(const std::string& id) const;
  const std::map<std::string, SpriteRef>& sprites() const { return sprites_; }
  const std::vector<std::shared_ptr<TextureImage>>& sheets() const { return sheets_; }

  /// The sprite with this id in any live catalog, or an empty ref.
  static SpriteRef Find(const std::string& id);
  /// Every sheet of every live catalog.
  static std::vector<std::shared_ptr<TextureImage>> LiveSheets();

 private:
  std::vector<std::shared_ptr<TextureImage>> sheets_;
  std::map<std::string, SpriteRef> sprites_;
};

/// Content names sprites by id ("car_body_1"); null or "" is no sprite. An unknown id fails the load.
/// Each sprite read notes its sheet as used (ContentUse), so a scene learns which sheets it needs.
template <>
struct FieldCodec<SpriteRef> : PlainCodec<SpriteRef> {
  static void Load(const Json& j, SpriteRef& v, FieldReader& r);
  static Json Dump(const SpriteRef& v);
};

}  // namespace platform
