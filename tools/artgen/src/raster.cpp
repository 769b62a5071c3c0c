/*
 * Turns vector shapes into antialiased pixels. Curves are flattened to points as a Path is built,
 * strokePath turns lines into fillable polygons, rasterize turns polygons into a Mask of coverage
 * from 0 to 1, and Canvas blends a Paint through that mask. Masks can be combined before filling,
 * to clip or cut shapes. The canvas keeps premultiplied floats until toImage converts them to
 * straight 8-bit RGBA. Coordinates are canvas pixels with y growing downward.
 */
#include "tools/artgen/raster.h"

#include <algorithm>
#include <cmath>

namespace artgen {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSubSamples = 16;

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// About one segment per 3 units of length, within limits: length 30 gives 12, length 1 gives 4,
// and anything very long stops at 96. Flattening happens at build time, so a path scaled up
// afterwards keeps its old segment count.
int curveSegments(float length) { return std::clamp(static_cast<int>(length / 3.0f) + 2, 4, 96); }

}  // namespace

Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Color rgb(uint32_t hex, float alpha) {
  return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Moves towards white for positive k and towards black otherwise, by |k|: grey 0.5 becomes 0.6 at
// k = 0.2 and 0.4 at k = -0.2. Alpha is kept.
Color shade(Color c, float k) {
  Color target = k > 0 ? Color{1, 1, 1, c.a} : Color{0, 0, 0, c.a};
  Color out = mix(c, target, std::fabs(k));
  out.a = c.a;
  return out;
}

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// ---------------------------------------------------------------- Path

Path::Contour& Path::current() {
  if (contours_.empty() || contours_.back().closed) contours_.push_back({});
  return contours_.back();
}

Path& Path::moveTo(Vec2 p) {
  contours_.push_back({{p}, false});
  return *this;
}

Path& Path::lineTo(Vec2 p) {
  current().pts.push_back(p);
  return *this;
}

Path& Path::quadTo(Vec2 c, Vec2 p) {
  Contour& k = current();
  Vec2 s = k.pts.empty() ? c : k.pts.back();
  // The control polygon is never shorter than the curve, so its length is a cheap upper estimate
  // for choosing the segment count.
  float len = std::hypot(c.x - s.x, c.y - s.y) + std::hypot(p.x - c.x, p.y - c.y);
  int n = curveSegments(len);
  // Starts at 1 because the start point is already in the contour.
  for (int i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / n;
    k.pts.push_back(lerp(lerp(s, c, t), lerp(c, p, t), t));
  }
  return *this;
}

Path& Path::cubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
  Contour& k = current();
  Vec2 s = k.pts.empty() ? c1 : k.pts.back();
  float len = std::hypot(c1.x - s.x, c1.y - s.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
              std::hypot(p.x - c2.x, p.y - c2.y);
  int n = curveSegments(len);
  for (int i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / n;
    Vec2 a = lerp(s, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p, t);
    k.pts.push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
  }
  return *this;
}

// Angles are in radians and, with y downward, grow clockwise on screen. The arc's first point is
// included, so an open contour is joined to it by a straight line.
Path& Path::arcTo(Vec2 c, float rx, float ry, float a0, float a1) {
  Contour& k = current();
  float len = std::fabs(a1 - a0) * std::max(rx, ry);
  int n = curveSegments(len);
  for (int i = 0; i <= n; ++i) {
    float a = a0 + (a1 - a0) * i / n;
    k.pts.push_back({c.x + std::cos(a) * rx, c.y + std::sin(a) * ry});
  }
  return *this;
}

Path& Path::close() {
  // Only sets a flag. The first point is not repeated; strokePath and rasterize wrap round to it
  // by index.
  if (!contours_.empty()) contours_.back().closed = true;
  return *this;
}

Path& Path::polygon(const std::vector<Vec2>& pts) {
  contours_.push_back({pts, true});
  return *this;
}

Path& Path::polyline(const std::vector<Vec2>& pts) {
  contours_.push_back({pts, false});
  return *this;
}

Path& Path::rect(float x, float y, float w, float h) {
  return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

Path& Path::roundRect(float x, float y, float w, float h, float r) {
  // Limits the radius to half the shorter side, so the corners cannot overlap: a 20 by 10 box
  // asked for 8 gets 5.
  r = std::min(r, std::min(w, h) * 0.5f);
  if (r <= 0.01f) return rect(x, y, w, h);
  // A fresh contour keeps the arcs from joining onto one left open. The straight sides come from
  // the lines linking one arc to the next.
  contours_.push_back({});
  arcTo({x + w - r, y + r}, r, r, -kPi / 2, 0);
  arcTo({x + w - r, y + h - r}, r, r, 0, kPi / 2);
  arcTo({x + r, y + h - r}, r, r, kPi / 2, kPi);
  arcTo({x + r, y + r}, r, r, kPi, kPi * 1.5f);
  return close();
}

Path& Path::ellipse(Vec2 c, float rx, float ry) {
  contours_.push_back({});
  Contour& k = contours_.back();
  int n = std::clamp(static_cast<int>(2 * kPi * std::max(rx, ry) / 2.5f), 12, 160);
  // Stops before n, since the last point would repeat the first and close() supplies the final
  // edge.
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * i / n;
    k.pts.push_back({c.x + std::cos(a) * rx, c.y + std::sin(a) * ry});
  }
  return close();
}

Path& Path::append(const Path& other) {
  contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
  return *this;
}

Path Path::mapped(const std::function<Vec2(Vec2)>& fn) const {
  Path out = *this;
  for (auto& k : out.contours_)
    for (auto& p : k.pts) p = fn(p);
  return out;
}

Path Path::translated(float dx, float dy) const {
  return mapped([=](Vec2 p) { return Vec2{p.x + dx, p.y + dy}; });
}

Path Path::scaled(Vec2 o, float sx, float sy) const {
  return mapped([=](Vec2 p) { return Vec2{o.x + (p.x - o.x) * sx, o.y + (p.y - o.y) * sy}; });
}

Path Path::rotated(Vec2 o, float a) const {
  float c = std::cos(a), s = std::sin(a);
  return mapped([=](Vec2 p) {
    float dx = p.x - o.x, dy = p.y - o.y;
    return Vec2{o.x + dx * c - dy * s, o.y + dx * s + dy * c};
  });
}

Rect Path::bounds() const {
  // Starts inside out so that the first point sets all four sides. With no points it stays that
  // way, which the test below turns into a default Rect.
  Rect r{1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& k : contours_)
    for (const auto& p : k.pts) {
      r.x0 = std::min(r.x0, p.x);
      r.y0 = std::min(r.y0, p.y);
      r.x1 = std::max(r.x1, p.x);
      r.y1 = std::max(r.y1, p.y);
    }
  if (r.x0 > r.x1) return {};
  return r;
}

// ---------------------------------------------------------------- Stroke

namespace {

// Shoelace formula: the sign tells which way the points turn, and addOriented uses it.
float signedArea(const std::vector<Vec2>& pts) {
  float a = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec2& p = pts[i];
    const Vec2& q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

// Gives every stroke piece the same turning direction. Overlapping pieces then add up under the
// NonZero rule; opposite ones would cancel (+1 - 1 = 0) and leave holes.
void addOriented(Path& out, std::vector<Vec2> pts) {
  if (signedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
  out.polygon(pts);
}

void addDisc(Path& out, Vec2 c, float r) {
  int n = std::clamp(static_cast<int>(2 * kPi * r / 2.0f), 8, 64);
  std::vector<Vec2> pts;
  pts.reserve(n);
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * i / n;
    pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  addOriented(out, std::move(pts));
}

}  // namespace

// Builds the stroke as one quad per segment plus discs at joins and ends. The pieces overlap, so
// the result must be filled with NonZero; EvenOdd would punch out the overlaps. A single point
// becomes a round dot.
Path strokePath(const Path& path, float width) {
  Path out;
  float hw = width * 0.5f;
  for (const auto& k : path.contours()) {
    const auto& pts = k.pts;
    if (pts.empty()) continue;
    size_t n = pts.size();
    size_t segs = k.closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
      Vec2 p = pts[i], q = pts[(i + 1) % n];
      float dx = q.x - p.x, dy = q.y - p.y;
      float len = std::hypot(dx, dy);
      if (len < 1e-4f) continue;
      // The perpendicular, scaled to half the width: a segment from (0,0) to (10,0) at width 4
      // gets (0,2), so its quad spans y from -2 to 2.
      Vec2 nrm{-dy / len * hw, dx / len * hw};
      addOriented(out, {p + nrm, q + nrm, q - nrm, p - nrm});
    }
    // Round joins only where the direction turns enough to show; caps always.
    for (size_t i = 0; i < n; ++i) {
      bool end = !k.closed && (i == 0 || i == n - 1);
      if (!end) {
        Vec2 a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
        float d1x = b.x - a.x, d1y = b.y - a.y, d2x = c.x - b.x, d2y = c.y - b.y;
        float l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
        if (l1 > 1e-4f && l2 > 1e-4f) {
          float cosTurn = (d1x * d2x + d1y * d2y) / (l1 * l2);
          // The limit is a turn of about 1.8 degrees, which spares flattened curves a disc at
          // nearly every point. If a neighbouring segment has almost no length, the direction is
          // unknown and the disc is drawn.
          if (cosTurn > 0.9995f) continue;
        }
      }
      addDisc(out, pts[i], hw);
    }
  }
  return out;
}

// ---------------------------------------------------------------- Rasterize

namespace {

struct Edge {
  float x0, y0, x1, y1;  // y0 < y1
  float dxdy;
  int dir;
};

}  // namespace

// Scan conversion: each pixel row is crossed by 16 sample lines, and on each line the horizontal
// extent of the inside spans is measured exactly. The mask covers only the path's box clipped to
// cw by ch, and is left empty if nothing remains.
Mask rasterize(const Path& path, int cw, int ch, FillRule rule) {
  Mask m;
  Rect b = path.bounds();
  if (path.empty() || b.width() <= 0 || b.height() <= 0) return m;
  int bx0 = std::max(0, static_cast<int>(std::floor(b.x0)));
  int by0 = std::max(0, static_cast<int>(std::floor(b.y0)));
  int bx1 = std::min(cw, static_cast<int>(std::ceil(b.x1)) + 1);
  int by1 = std::min(ch, static_cast<int>(std::ceil(b.y1)) + 1);
  if (bx1 <= bx0 || by1 <= by0) return m;
  m.x0 = bx0;
  m.y0 = by0;
  m.w = bx1 - bx0;
  m.h = by1 - by0;
  m.a.assign(static_cast<size_t>(m.w) * m.h, 0.0f);

  std::vector<Edge> edges;
  for (const auto& k : path.contours()) {
    size_t n = k.pts.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      // The last point always links back to the first, so open contours are filled as if closed.
      Vec2 p = k.pts[i], q = k.pts[(i + 1) % n];
      // Horizontal edges cannot cross a sample line, and would divide by zero in the slope.
      if (p.y == q.y) continue;
      int dir = 1;
      // Edges are stored top to bottom for the sweep; dir remembers the original direction for the
      // winding count.
      if (p.y > q.y) {
        std::swap(p, q);
        dir = -1;
      }
      edges.push_back({p.x, p.y, q.x, q.y, (q.x - p.x) / (q.y - p.y), dir});
    }
  }
  // The sweep adds edges in order of y0 through `next`, so this sort is required. The other keys
  // only settle ties.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    if (a.y0 != b.y0) return a.y0 < b.y0;
    if (a.x0 != b.x0) return a.x0 < b.x0;
    return a.y1 < b.y1;
  });

  // A span reaching the right border uses index m.w, one past the last pixel, so the arrays need
  // spare room.
  std::vector<float> cover(m.w + 2), run(m.w + 2);
  // Holds pointers into edges, so that vector must not grow from here on.
  std::vector<const Edge*> active;
  std::vector<std::pair<float, int>> xs;
  size_t next = 0;
  const float weight = 1.0f / kSubSamples;
  const float fw = static_cast<float>(m.w);

  for (int row = 0; row < m.h; ++row) {
    std::fill(cover.begin(), cover.end(), 0.0f);
    std::fill(run.begin(), run.end(), 0.0f);
    bool any = false;
    for (int s = 0; s < kSubSamples; ++s) {
      // Sample lines lie in the middle of their slices: 1/32, 3/32 and so on down the row.
      float y = static_cast<float>(by0 + row) + (s + 0.5f) / kSubSamples;
      while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
      // An edge counts from y0 up to but not including y1, so a vertex shared by two edges of a
      // descending outline is crossed once, not twice.
      active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
                   active.end());
      xs.clear();
      for (const Edge* e : active)
        if (e->y0 <= y) xs.push_back({e->x0 + (y - e->y0) * e->dxdy - bx0, e->dir});
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end());
      int wind = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += xs[i].second;
        bool inside = rule == FillRule::NonZero ? wind != 0 : (wind & 1) != 0;
        if (!inside) continue;
        // Clamped only after the winding count, so crossings left of the mask still decide what is
        // inside.
        float xa = std::clamp(xs[i].first, 0.0f, fw), xb = std::clamp(xs[i + 1].first, 0.0f, fw);
        if (xb <= xa) continue;
        any = true;
        int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
        if (ia == ib) {
          cover[ia] += (xb - xa) * weight;
        } else {
          // Partial pixels go to cover, whole ones to run as a start and a stop. A span from 1.25
          // to 3.5 adds 0.75 to pixel 1 and 0.5 to pixel 3, and run marks +1 at 2 and -1 at 3, all
          // times 1/16. Long spans thus cost no more than short ones.
          cover[ia] += (ia + 1 - xa) * weight;
          run[ia + 1] += weight;
          run[ib] -= weight;
          cover[ib] += (xb - ib) * weight;
        }
      }
    }
    if (!any) continue;
    float acc = 0;
    float* out = &m.a[static_cast<size_t>(row) * m.w];
    for (int x = 0; x < m.w; ++x) {
      // The running sum turns the start and stop marks into full coverage for the pixels between
      // them.
      acc += run[x];
      out[x] = clamp01(acc + cover[x]);
    }
  }
  return m;
}

namespace {

template <typename F>
Mask combine(const Mask& a, const Mask& b, bool unionBox, F op) {
  Mask m;
  int x0, y0, x1, y1;
  // Uniting needs a box around both masks, and an empty one simply yields the other. Intersecting
  // and subtracting can never add coverage outside a, so a's box is enough.
  if (unionBox) {
    if (a.a.empty()) return b;
    if (b.a.empty()) return a;
    x0 = std::min(a.x0, b.x0);
    y0 = std::min(a.y0, b.y0);
    x1 = std::max(a.x0 + a.w, b.x0 + b.w);
    y1 = std::max(a.y0 + a.h, b.y0 + b.h);
  } else {
    x0 = a.x0;
    y0 = a.y0;
    x1 = a.x0 + a.w;
    y1 = a.y0 + a.h;
  }
  if (x1 <= x0 || y1 <= y0) return m;
  m.x0 = x0;
  m.y0 = y0;
  m.w = x1 - x0;
  m.h = y1 - y0;
  m.a.resize(static_cast<size_t>(m.w) * m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      m.a[static_cast<size_t>(y) * m.w + x] = op(a.at(x0 + x, y0 + y), b.at(x0 + x, y0 + y));
  return m;
}

}  // namespace

// Soft edges multiply: 0.5 and 0.5 give 0.25.
Mask maskIntersect(const Mask& a, const Mask& b) {
  return combine(a, b, false, [](float p, float q) { return p * q; });
}
Mask maskSubtract(const Mask& a, const Mask& b) {
  return combine(a, b, false, [](float p, float q) { return p * (1 - q); });
}
// Takes the larger coverage instead of the sum, so two shapes sharing the same soft edge do not
// thicken it.
Mask maskUnite(const Mask& a, const Mask& b) {
  return combine(a, b, true, [](float p, float q) { return std::max(p, q); });
}

// ---------------------------------------------------------------- Paint

namespace {

// Stops must be in rising order of t; outside their range the end colours hold. Two stops at the
// same t make a hard change: the earlier colour applies at t itself, and blending continues from
// the later one just beyond.
Color sampleStops(const std::vector<GradientStop>& stops, float t) {
  if (stops.empty()) return {};
  t = clamp01(t);
  if (t <= stops.front().t) return stops.front().c;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].t) {
      float span = stops[i].t - stops[i - 1].t;
      float u = span > 0 ? (t - stops[i - 1].t) / span : 1;
      return mix(stops[i - 1].c, stops[i].c, u);
    }
  }
  return stops.back().c;
}

}  // namespace

Color Paint::at(float x, float y) const {
  switch (kind) {
    case Kind::Solid:
      return color;
    case Kind::Linear: {
      float dx = p1.x - p0.x, dy = p1.y - p0.y;
      float len2 = dx * dx + dy * dy;
      // Projects the point onto the line from p0 to p1, so colour is constant across it. From
      // (0,0) to (10,0), x = 2.5 gives t = 0.25 at any y. A line of no length gives 0.
      float t = len2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / len2 : 0;
      return sampleStops(stops, t);
    }
    case Kind::Radial: {
      // For a radial paint p1.x holds the radius, as radial() stores it.
      float t = p1.x > 0 ? std::hypot(x - p0.x, y - p0.y) / p1.x : 0;
      return sampleStops(stops, t);
    }
    case Kind::Func:
      return fn(x, y);
  }
  return color;
}

Paint solid(Color c) {
  Paint p;
  p.color = c;
  return p;
}

Paint linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Paint::Kind::Linear;
  p.p0 = from;
  p.p1 = to;
  p.stops = std::move(stops);
  return p;
}

Paint radial(Vec2 centre, float radius, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = Paint::Kind::Radial;
  p.p0 = centre;
  p.p1 = {radius, 0};
  p.stops = std::move(stops);
  return p;
}

Paint func(std::function<Color(float, float)> fn) {
  Paint p;
  p.kind = Paint::Kind::Func;
  p.fn = std::move(fn);
  return p;
}

// ---------------------------------------------------------------- Canvas

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Canvas::fill(const Mask& mask, const Paint& paint, float opacity) {
  for (int y = 0; y < mask.h; ++y) {
    int cy = mask.y0 + y;
    if (cy < 0 || cy >= h_) continue;
    for (int x = 0; x < mask.w; ++x) {
      float cov = mask.a[static_cast<size_t>(y) * mask.w + x];
      if (cov <= 0) continue;
      int cx = mask.x0 + x;
      if (cx < 0 || cx >= w_) continue;
      // The paint is sampled at the pixel's centre, in canvas coordinates, so a gradient does not
      // move with the shape's box.
      Color c = paint.at(cx + 0.5f, cy + 0.5f);
      float a = clamp01(c.a * cov * opacity);
      if (a <= 0) continue;
      float* d = &px_[(static_cast<size_t>(cy) * w_ + cx) * 4];
      float k = 1 - a;
      // Source-over blending with premultiplied colour: red at alpha 0.5 on an empty pixel stores
      // 0.5, 0, 0, 0.5. The order of fills therefore matters.
      d[0] = c.r * a + d[0] * k;
      d[1] = c.g * a + d[1] * k;
      d[2] = c.b * a + d[2] * k;
      d[3] = a + d[3] * k;
    }
  }
}

void Canvas::fill(const Path& path, const Paint& paint, FillRule rule, float opacity) {
  fill(rasterize(path, w_, h_, rule), paint, opacity);
}

void Canvas::stroke(const Path& path, float width, const Paint& paint, float opacity) {
  fill(rasterize(strokePath(path, width), w_, h_, FillRule::NonZero), paint, opacity);
}

void Canvas::erase(const Mask& mask) {
  for (int y = 0; y < mask.h; ++y)
    for (int x = 0; x < mask.w; ++x) {
      float cov = mask.a[static_cast<size_t>(y) * mask.w + x];
      int cx = mask.x0 + x, cy = mask.y0 + y;
      if (cov <= 0 || cx < 0 || cy < 0 || cx >= w_ || cy >= h_) continue;
      float* d = &px_[(static_cast<size_t>(cy) * w_ + cx) * 4];
      // Scaling colour and alpha together keeps the pixel premultiplied, so what remains has the
      // same hue, only fainter.
      for (int i = 0; i < 4; ++i) d[i] *= 1 - cov;
    }
}

Image Canvas::toImage() const {
  Image img;
  img.w = w_;
  img.h = h_;
  img.rgba.resize(static_cast<size_t>(w_) * h_ * 4);
  for (size_t i = 0; i < static_cast<size_t>(w_) * h_; ++i) {
    const float* s = &px_[i * 4];
    float a = clamp01(s[3]);
    uint8_t* d = &img.rgba[i * 4];
    // Alpha that would round to 0 becomes a fully clear pixel, which also keeps the division below
    // away from zero.
    if (a <= 0.5f / 255) {
      d[0] = d[1] = d[2] = d[3] = 0;
      continue;
    }
    // Undoes the premultiplication, as PNG expects straight colour: a stored 0.5 at alpha 0.5
    // comes out as 255. The clamp absorbs small float overshoot.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::lround(clamp01(s[c] / a) * 255));
    d[3] = static_cast<uint8_t>(std::lround(a * 255));
  }
  return img;
}

}  // namespace artgen
