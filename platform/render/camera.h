#pragma once
// The orthographic camera that the renderer draws through.

#include "platform/core/object.h"

namespace platform {

/// A world rectangle (axis aligned).
struct Rect {
  Vec2 min, max;
  bool Overlaps(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 centre() const { return (min + max) * 0.5f; }
  Vec2 size() const { return max - min; }
};

/// The part of a w x h window the game is drawn in, in window pixels (y down, min the top-left corner):
/// the whole window unless it is taller than wide; a portrait window shows the game at 16:9 across its
/// full width, centred, with bars above and below, so the landscape game is seen whole.
Rect GameViewport(int w, int h);

/// Orthographic camera looking down the depth axis from its object's position (its rotation is
/// not used). The main camera is the first active, enabled camera on an object tagged
/// "MainCamera", else the first active, enabled camera in hierarchy order.
class Camera : public Component {
 public:
  /// Half the view height in world units.
  float orthographicSize = 5;
  Color background{0.2f, 0.3f, 0.45f, 1};

  static Camera* main();

  /// The world rectangle seen on a screen of this many pixels.
  Rect ViewRect(int screenW, int screenH) const;
  /// Screen pixels per world unit on a screen of this height.
  float PixelsPerUnit(int screenH) const { return screenH / (2 * orthographicSize); }
  /// World point to screen pixel (y down) and back.
  Vec2 WorldToScreen(Vec2 world, int screenW, int screenH) const;
  Vec2 ScreenToWorld(Vec2 screen, int screenW, int screenH) const;
};

}  // namespace platform
