#pragma once
// The base of everything the renderer draws in the world, and the small interfaces animators use
// to reach colours and sprites without knowing the concrete component.

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"

namespace platform {

/// What a visual needs to turn world units into screen pixels.
struct WorldView {
  Vec2 centre;          // camera position
  float pixelsPerUnit;  // screen pixels per world unit
  Vec2 screenCentre;    // pixels
  Rect rect;            // the visible world rectangle
  Vec2 ToScreen(Vec2 w) const {
    return {screenCentre.x + (w.x - centre.x) * pixelsPerUnit,
            screenCentre.y - (w.y - centre.y) * pixelsPerUnit};
  }
};

/// A component drawn in the world. Order of drawing: sortingLayer, then sortingOrder (both
/// ascending: larger draws later, on top), then depth z (larger z is farther and drawn first),
/// then the order renderers were enabled.
///
/// Visibility is computed every frame against the main camera's view (headless too). An active
/// renderer whose bounds leave the view gets every component of its object an OnInvisible call,
/// once per visible-to-invisible change; being deactivated or disabled never counts as one.
class VisualComponent : public Behaviour {
 public:
  int sortingLayer = 0;
  int sortingOrder = 0;

  /// World-space bounds of what this draws now; false when there is nothing to draw.
  virtual bool Bounds(Rect& out) const = 0;
  /// Bounds() as the renderer reads them: kept from the last call while BoundsKey() is non-zero and
  /// unchanged and neither this object's transform nor an ancestor's has changed.
  bool CurrentBounds(Rect& out);
  /// Appends this renderer's triangles to the list.
  virtual void Emit(DrawList& list, const WorldView& view) = 0;

  /// Was inside the view at the last visibility pass.
  bool isVisible() const { return visible_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  /// What Bounds() depends on besides the transforms, as a key (the sprite shown, say); 0, the
  /// default, for bounds that change by themselves (particles, trails), computed at every call.
  /// A subclass that makes Bounds() read more must fold that into its key too.
  virtual std::uint64_t BoundsKey() const { return 0; }

 public:
  /// Every enabled visual on an active object, in the order they were enabled.
  static const std::vector<VisualComponent*>& All();
  unsigned long long enableSequence() const { return sequence_; }

 private:
  friend class Renderer;
  bool visible_ = false;
  unsigned long long sequence_ = 0;
  // The last Bounds() and what it was computed from.
  bool boundsKept_ = false;
  bool boundsOk_ = false;
  std::uint64_t boundsChain_ = 0;
  std::uint64_t boundsKey_ = 0;
  Rect bounds_{};
};

/// A component with a colour an animator can drive (sprite renderers, texts, UI images).
class Tintable {
 public:
  virtual ~Tintable() = default;
  virtual Color tint() const = 0;
  virtual void SetTint(Color c) = 0;
};

/// A component showing a sprite an animator can swap.
class SpriteHolder {
 public:
  virtual ~SpriteHolder() = default;
  virtual void SetDisplayedSprite(const SpriteRef& s) = 0;
};

}  // namespace platform
