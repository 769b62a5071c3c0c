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
/// backends keep their textures keyed by it and drop them when it is gone.
class TextureImage : public std::enable_shared_from_this<TextureImage> {
 public:
  /// Takes ownership of the surface, converting it to RGBA32 (byte order R, G, B, A).
  static std::shared_ptr<TextureImage> FromSurface(SDL_Surface* surface);
  /// A picture from RGBA bytes, rows top to bottom.
  static std::shared_ptr<TextureImage> FromPixels(int width, int height, const std::uint8_t* rgba);
  /// A single white pixel (untextured quads: solid UI panels, particles without a sprite).
  static const std::shared_ptr<TextureImage>& White();

  ~TextureImage();
  TextureImage(const TextureImage&) = delete;
  TextureImage& operator=(const TextureImage&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  SDL_Surface* surface() const { return surface_; }
  /// Unique for the process lifetime (never reused), so a backend cache cannot mistake a new
  /// image for a dead one at the same address.
  std::uint64_t id() const { return id_; }

 private:
  TextureImage() = default;
  SDL_Surface* surface_ = nullptr;
  int width_ = 0, height_ = 0;
  std::uint64_t id_ = 0;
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

  /// Loads a folder written by the art generator: sprites.json and its PNG sheets. Returns false
  /// and sets `error` on a missing or malformed file (nothing is added then).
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

 private:
  std::vector<std::shared_ptr<TextureImage>> sheets_;
  std::map<std::string, SpriteRef> sprites_;
};

/// Content names sprites by id ("car_body_1"); null or "" is no sprite. An unknown id fails the load.
template <>
struct FieldCodec<SpriteRef> : PlainCodec<SpriteRef> {
  static void Load(const Json& j, SpriteRef& v, FieldReader& r);
  static Json Dump(const SpriteRef& v);
};

}  // namespace platform
