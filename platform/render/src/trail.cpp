/*
 * Turns the recent path of a moving object into a ribbon of triangles. OnLateFrame() keeps points_
 * ordered from the oldest at the front to the head at the back, and Bounds() and Emit() read that
 * queue; fewer than two points draw nothing.
 */
#include "platform/render/trail.h"

#include <algorithm>

#include "platform/core/time.h"

namespace platform {

void Trail::OnEnable() {
  VisualComponent::OnEnable();
  // Old points would draw a streak from where the object was disabled to where it is now.
  points_.clear();
  points_.push_back({transform().position().xy(), Time::now});
}

void Trail::OnLateFrame() {
  Vec2 head = transform().position().xy();
  // The last point is the moving head, so the distance is measured from the one before it. With
  // 0.05, a head 0.03 away is just moved; at 0.06 a new point is added and the previous head stays
  // as recorded.
  if (points_.size() < 2 || Distance(points_[points_.size() - 2].p, head) >= minVertexDistance) {
    points_.push_back({head, Time::now});
  } else {
    points_.back() = {head, Time::now};  // the head follows the object between recorded points
  }
  while (points_.size() > 1 && Time::now - points_.front().t > time) points_.pop_front();
}

bool Trail::Bounds(Rect& out) const {
  if (points_.size() < 2) return false;
  out.min = out.max = points_[0].p;
  for (auto& pt : points_) {
    out.min = {std::min(out.min.x, pt.p.x), std::min(out.min.y, pt.p.y)};
    out.max = {std::max(out.max.x, pt.p.x), std::max(out.max.y, pt.p.y)};
  }
  float h = width * 0.5f;
  out.min -= Vec2{h, h};
  out.max += Vec2{h, h};
  return true;
}

void Trail::Emit(DrawList& list, const WorldView& view) {
  const std::size_t n = points_.size();
  if (n < 2 || time <= 0) return;
  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
  verts.reserve(n * 2);
  const double now = points_.back().t;
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = points_[i > 0 ? i - 1 : 0].p, b = points_[i + 1 < n ? i + 1 : n - 1].p;
    Vec2 dir = (b - a).Normalized();
    Vec2 normal{-dir.y, dir.x};
    float life = 1.0f - static_cast<float>(std::clamp((now - points_[i].t) / time, 0.0, 1.0));
    float half = width * 0.5f * life;
    Color c = color;
    c.a *= life;
    SDL_Color sc = ToSdlColor(c);
    Vec2 l = view.ToScreen(points_[i].p + normal * half), r = view.ToScreen(points_[i].p - normal * half);
    verts.push_back(SDL_Vertex{{l.x, l.y}, sc, {0.375f, 0.375f}});
    verts.push_back(SDL_Vertex{{r.x, r.y}, sc, {0.375f, 0.375f}});
    if (i + 1 < n) {
      int k = static_cast<int>(i * 2);
      // Two triangles join this vertex pair to the next: for i = 1, k = 2 gives 2,3,5 and 2,5,4.
      idx.insert(idx.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
  }
  list.Triangles(*TextureImage::White(), verts.data(), static_cast<int>(verts.size()), idx.data(),
                 static_cast<int>(idx.size()));
}

}  // namespace platform
