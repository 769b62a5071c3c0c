#pragma once
// Draws one sprite at its object's world placement.

#include "platform/render/visual.h"

namespace platform {

/// The sprite is scaled by the object's world scale, rotated by its world rotation and tinted by
/// `color`. With no sprite nothing is drawn.
class SpriteRenderer : public VisualComponent, public Tintable, public SpriteHolder {
 public:
  SpriteRef sprite;
  Color color{};
  bool flipX = false;
  bool flipY = false;

  bool Bounds(Rect& out) const override;
  void Emit(DrawList& list, const WorldView& view) override;

  Color tint() const override { return color; }
  void SetTint(Color c) override { color = c; }
  void SetDisplayedSprite(const SpriteRef& s) override { sprite = s; }

 protected:
  // The sprite is shared and never changes, so its address stands for its bounds.
  std::uint64_t BoundsKey() const override { return reinterpret_cast<std::uintptr_t>(sprite.get()) | 1u; }
};

}  // namespace platform
