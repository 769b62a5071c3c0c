#pragma once
// A fading ribbon behind a moving object.

#include <deque>

#include "platform/render/visual.h"

namespace platform {

/// Records the object's world position every frame; points older than `time` seconds (game time)
/// drop off. Drawn as a strip `width` units wide at the head, narrowing to zero and fading to
/// transparent at the tail.
class Trail : public VisualComponent {
 public:
  float time = 0.5f;
  float width = 0.2f;
  Color color{};
  /// A new point is added once the head moved this far.
  float minVertexDistance = 0.05f;

  void Clear() { points_.clear(); }
  int pointCount() const { return static_cast<int>(points_.size()); }

  void OnEnable() override;
  void OnLateFrame() override;
  bool Bounds(Rect& out) const override;
  void Emit(DrawList& list, const WorldView& view) override;

 private:
  struct Point {
    Vec2 p;
    double t;
  };
  std::deque<Point> points_;
};

}  // namespace platform
