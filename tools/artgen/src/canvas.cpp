/*
 * Turns vector shapes into pixels with cairo. A Path gathers contours of line and cubic segments,
 * plus strokes that carry their own width. The mask functions combine paths into a list of
 * regions, each a base shape cut down by the shapes in `with` and `without`, and the regions
 * together form a union. Canvas::fill joins a mask with a Paint and draws onto a premultiplied
 * ARGB surface, while erase takes coverage away again. toImage finally copies that surface out as
 * straight RGBA.
 */
#include "tools/artgen/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace artgen {
namespace {

constexpr float kPi = 3.14159265358979f;

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Evaluates the cubic by repeated interpolation; `s` is the end point of the previous segment,
// because a segment stores only its own end.
Vec2 cubicAt(Vec2 s, const Path::Segment& g, float t) {
  Vec2 a = lerp(s, g.c1, t), b = lerp(g.c1, g.c2, t), c = lerp(g.c2, g.p, t);
  return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

}  // namespace

Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// 0x3f6fa0 splits into 63, 111 and 160, giving about 0.25, 0.44 and 0.63.
Color rgb(uint32_t hex, float alpha) {
  return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The sign of `k` picks white or black and its size is the share mixed in: grey 0.5 becomes 0.6 at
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
  // A closed contour is never extended, so drawing after close() begins a new one. The reference
  // lasts only until contours_ grows again.
  if (contours_.empty() || contours_.back().closed) contours_.push_back({});
  return contours_.back();
}

Path& Path::moveTo(Vec2 p) {
  // The first segment of a contour is only its start point; drawing and bounds() both rely on
  // that.
  contours_.push_back({{Segment{false, {}, {}, p}}, false});
  return *this;
}

Path& Path::lineTo(Vec2 p) {
  current().segs.push_back({false, {}, {}, p});
  return *this;
}

Path& Path::quadTo(Vec2 c, Vec2 p) {
  Contour& k = current();
  // With no start point yet, the control point doubles as one, so the segment below always has a
  // predecessor.
  if (k.segs.empty()) k.segs.push_back({false, {}, {}, c});
  Vec2 s = k.segs.back().p;
  // Raises the quadratic to an equal cubic by putting each control point two thirds of the way to
  // `c`. From (0,0) through (3,3) to (6,0) they become (2,2) and (4,2).
  k.segs.push_back({true, s + (c - s) * (2.0f / 3), p + (c - p) * (2.0f / 3), p});
  return *this;
}

Path& Path::cubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
  Contour& k = current();
  if (k.segs.empty()) k.segs.push_back({false, {}, {}, c1});
  k.segs.push_back({true, c1, c2, p});
  return *this;
}

Path& Path::arcTo(Vec2 c, float rx, float ry, float a0, float a1) {
  Contour& k = current();
  auto at = [&](float a) { return Vec2{c.x + std::cos(a) * rx, c.y + std::sin(a) * ry}; };
  // The derivative of `at`, already scaled by both radii, so one handle length `h` serves circles
  // and ellipses alike.
  auto tangent = [&](float a) { return Vec2{-std::sin(a) * rx, std::cos(a) * ry}; };
  // Joins the arc to an open contour with a straight line, or supplies the start point of an empty
  // one.
  k.segs.push_back({false, {}, {}, at(a0)});
  // Quarter turns or less per cubic keep the error under 0.03% of the radius.
  int n = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-4f)));
  // For a quarter turn `h` is about 0.552. A negative step makes `h` negative too, so arcs can run
  // either way. The small amount subtracted in `n` stops rounding from splitting a full circle
  // into five pieces instead of four.
  float step = (a1 - a0) / n, h = 4.0f / 3.0f * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    float s = a0 + step * i, e = s + step;
    k.segs.push_back({true, at(s) + tangent(s) * h, at(e) - tangent(e) * h, at(e)});
  }
  return *this;
}

Path& Path::close() {
  // Marks only the last contour; on an empty path this does nothing.
  if (!contours_.empty()) contours_.back().closed = true;
  return *this;
}

Path& Path::polygon(const std::vector<Vec2>& pts) {
  polyline(pts);
  return close();
}

// Starts its own contour instead of continuing an open one, which lets polygon() close exactly
// these points. An empty list leaves an empty contour that drawing skips.
Path& Path::polyline(const std::vector<Vec2>& pts) {
  Contour k;
  for (Vec2 p : pts) k.segs.push_back({false, {}, {}, p});
  contours_.push_back(std::move(k));
  return *this;
}

Path& Path::rect(float x, float y, float w, float h) {
  return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

Path& Path::roundRect(float x, float y, float w, float h, float r) {
  // Limits the radius to half the shorter side, so opposite corners cannot overlap: a 10 x 4 box
  // asked for radius 5 gets 2.
  r = std::min(r, std::min(w, h) * 0.5f);
  if (r <= 0.01f) return rect(x, y, w, h);
  // A fresh contour keeps the first arc from being joined to whatever was open. The line that each
  // later arc starts with draws a straight side, and close() supplies the top one.
  contours_.push_back({});
  arcTo({x + w - r, y + r}, r, r, -kPi / 2, 0);
  arcTo({x + w - r, y + h - r}, r, r, 0, kPi / 2);
  arcTo({x + r, y + h - r}, r, r, kPi / 2, kPi);
  arcTo({x + r, y + r}, r, r, kPi, kPi * 1.5f);
  return close();
}

Path& Path::ellipse(Vec2 c, float rx, float ry) {
  contours_.push_back({});
  arcTo(c, rx, ry, 0, 2 * kPi);
  return close();
}

Path& Path::append(const Path& other) {
  // Closed flags come along, so if the last contour of `other` is open, later segments continue
  // it.
  contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
  strokes_.insert(strokes_.end(), other.strokes_.begin(), other.strokes_.end());
  return *this;
}

Path Path::mapped(const std::function<Vec2(Vec2)>& fn) const {
  // Works on a copy and moves points only; stroke widths stay as they are, even under scaled().
  // Mapping control points is exact for affine functions, but only approximates the true image of
  // a curve for others.
  Path out = *this;
  auto move = [&](std::vector<Contour>& ks) {
    for (auto& k : ks)
      for (auto& g : k.segs) {
        g.p = fn(g.p);
        if (g.curve) {
          g.c1 = fn(g.c1);
          g.c2 = fn(g.c2);
        }
      }
  };
  move(out.contours_);
  for (auto& s : out.strokes_) move(s.contours);
  return out;
}

Path Path::translated(float dx, float dy) const {
  return mapped([=](Vec2 p) { return Vec2{p.x + dx, p.y + dy}; });
}

Path Path::scaled(Vec2 o, float sx, float sy) const {
  return mapped([=](Vec2 p) { return Vec2{o.x + (p.x - o.x) * sx, o.y + (p.y - o.y) * sy}; });
}

Path Path::rotated(Vec2 o, float a) const {
  // Positive angles turn the x axis towards the y axis, which looks clockwise with y pointing
  // down.
  float c = std::cos(a), s = std::sin(a);
  return mapped([=](Vec2 p) {
    float dx = p.x - o.x, dy = p.y - o.y;
    return Vec2{o.x + dx * c - dy * s, o.y + dx * s + dy * c};
  });
}

Rect Path::bounds() const {
  // Starts inside out so that the first point sets all four sides; if no point arrives, x0 stays
  // above x1 and the empty result is returned.
  Rect r{1e9f, 1e9f, -1e9f, -1e9f};
  auto add = [&](Vec2 p, float grow) {
    r.x0 = std::min(r.x0, p.x - grow);
    r.y0 = std::min(r.y0, p.y - grow);
    r.x1 = std::max(r.x1, p.x + grow);
    r.y1 = std::max(r.y1, p.y + grow);
  };
  auto addAll = [&](const std::vector<Contour>& ks, float grow) {
    for (const auto& k : ks)
      for (size_t i = 0; i < k.segs.size(); ++i) {
        const Segment& g = k.segs[i];
        // Samples 15 points inside each curve rather than using its control points, which may lie
        // far outside. The box is therefore close but not exact, and code that clips to it needs a
        // margin, as in maskPattern.
        if (g.curve && i > 0)
          for (int j = 1; j < 16; ++j) add(cubicAt(k.segs[i - 1].p, g, j / 16.0f), grow);
        add(g.p, grow);
      }
  };
  addAll(contours_, 0);
  // A stroke reaches half its width to each side, and round caps and joins go no further.
  for (const auto& s : strokes_) addAll(s.contours, s.width / 2);
  if (r.x0 > r.x1) return {};
  return r;
}

// Outlines a path: filled contours become one stroke, and existing strokes grow wider by `width`,
// half on each side. A stroke of 4 outlined with 2 becomes 6. The result has no filled contours.
Path strokePath(const Path& path, float width) {
  Path out;
  if (!path.contours_.empty()) out.strokes_.push_back({path.contours_, width});
  for (const auto& s : path.strokes_) out.strokes_.push_back({s.contours, s.width + width});
  return out;
}

// ---------------------------------------------------------------- Mask

Mask maskOf(const Path& path, FillRule rule) {
  Mask m;
  if (!path.empty()) m.regions.push_back({{path, rule}, {}, {}});
  return m;
}

// Intersection distributes over the unions, so every region of `a` is paired with every region of
// `b`: two regions and three give six. If either mask is empty, so is the result.
Mask maskIntersect(const Mask& a, const Mask& b) {
  Mask m;
  for (const auto& ra : a.regions)
    for (const auto& rb : b.regions) {
      Mask::Region r = ra;
      r.with.push_back(rb.base);
      r.with.insert(r.with.end(), rb.with.begin(), rb.with.end());
      r.without.insert(r.without.end(), rb.without.begin(), rb.without.end());
      m.regions.push_back(std::move(r));
    }
  return m;
}

Mask maskSubtract(const Mask& a, const Mask& b) {
  Mask m = a;
  for (const auto& rb : b.regions) {
    // Taking away a region that has its own cuts would give back part of `a`, which a plain
    // `without` list cannot express.
    if (!rb.with.empty() || !rb.without.empty())
      throw std::logic_error("maskSubtract: the mask taken away must be plain shapes");
    // Each region must lose every shape, since the regions are united later.
    for (auto& r : m.regions) r.without.push_back(rb.base);
  }
  return m;
}

Mask maskUnite(const Mask& a, const Mask& b) {
  Mask m = a;
  m.regions.insert(m.regions.end(), b.regions.begin(), b.regions.end());
  return m;
}

// ---------------------------------------------------------------- Paint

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
  // The radius travels in p1.x, where Canvas::fill reads it back.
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

namespace {

void addContours(cairo_t* cr, const std::vector<Path::Contour>& ks) {
  for (const auto& k : ks) {
    if (k.segs.empty()) continue;
    cairo_move_to(cr, k.segs[0].p.x, k.segs[0].p.y);
    for (size_t i = 1; i < k.segs.size(); ++i) {
      const auto& g = k.segs[i];
      if (g.curve)
        cairo_curve_to(cr, g.c1.x, g.c1.y, g.c2.x, g.c2.y, g.p.x, g.p.y);
      else
        cairo_line_to(cr, g.p.x, g.p.y);
    }
    if (k.closed) cairo_close_path(cr);
  }
}

// Draws a shape's coverage with the current source and operator. A shape with strokes is several
// cairo operations, so an operator other than OVER needs it gathered into one group first.
void drawShape(cairo_t* cr, const Mask::Shape& s) {
  bool single = s.path.strokes().empty() || (s.path.contours().empty() && s.path.strokes().size() == 1);
  // Under DEST_IN, for example, the fill and then the stroke would each clear what only the other
  // covers. Grouping applies the operator once to their union.
  bool group = !single && cairo_get_operator(cr) != CAIRO_OPERATOR_OVER;
  cairo_operator_t op = cairo_get_operator(cr);
  if (group) {
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
  }
  if (!s.path.contours().empty()) {
    cairo_new_path(cr);
    addContours(cr, s.path.contours());
    cairo_set_fill_rule(cr, s.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  for (const auto& st : s.path.strokes()) {
    cairo_new_path(cr);
    addContours(cr, st.contours);
    cairo_set_line_width(cr, st.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
  }
}

// The mask's coverage (times `opacity`) as an alpha-only pattern the caller destroys.
cairo_pattern_t* maskPattern(cairo_t* cr, const Mask& m, float opacity) {
  // The matching restore undoes the clip, source and operator changes made here, so the caller's
  // context is unchanged.
  cairo_save(cr);
  // Nothing lies outside the regions' own shapes: clipping to them keeps the groups small.
  Rect b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& r : m.regions) {
    // The base alone is enough, as `with` and `without` can only shrink a region.
    Rect rb = r.base.path.bounds();
    b = {std::min(b.x0, rb.x0), std::min(b.y0, rb.y0), std::max(b.x1, rb.x1), std::max(b.y1, rb.y1)};
  }
  // Rounds outwards to whole pixels with two spare, leaving room for antialiased edges and the
  // sampled curve bounds.
  float x0 = std::floor(b.x0) - 2, y0 = std::floor(b.y0) - 2;
  cairo_rectangle(cr, x0, y0, std::ceil(b.x1) + 2 - x0, std::ceil(b.y1) + 2 - y0);
  cairo_clip(cr);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  for (const auto& r : m.regions) {
    bool plain = r.with.empty() && r.without.empty();
    // A region with cuts gets its own group, otherwise DEST_IN and DEST_OUT would also remove
    // regions drawn before it.
    if (!plain) cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    drawShape(cr, r.base);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);  // unbounded: clears what the shape misses
    for (const auto& s : r.with) {
      // Set again for each shape because drawShape may leave its popped group as the source.
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      drawShape(cr, s);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    for (const auto& s : r.without) {
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      drawShape(cr, s);
    }
    if (!plain) {
      cairo_pop_group_to_source(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_paint(cr);
    }
  }
  cairo_pattern_t* p = cairo_pop_group(cr);
  // Opacity is applied to the finished union, so two overlapping regions at 0.5 stay at 0.5
  // instead of building up to 0.75.
  if (opacity < 1) {
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, clamp01(opacity));
    cairo_pattern_destroy(p);
    p = cairo_pop_group(cr);
  }
  cairo_restore(cr);
  return p;
}

void addStops(cairo_pattern_t* p, const std::vector<GradientStop>& stops) {
  for (const auto& s : stops) cairo_pattern_add_color_stop_rgba(p, s.t, s.c.r, s.c.g, s.c.b, s.c.a);
}

}  // namespace

Canvas::Canvas(int w, int h)
    : w_(w),
      h_(h),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
      cr_(cairo_create(surface_)) {
  // cairo_create on a failed surface returns a context in an error state, so this one check covers
  // both. surface_ must be declared before cr_, which is built from it.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(cairo_status(cr_)));
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::fill(const Mask& mask, const Paint& paint, float opacity) {
  // Recorded before the early return, so the recorder also sees fills that draw nothing.
  if (recorder_) recorder_(mask, paint, opacity, false);
  if (mask.empty() || opacity <= 0) return;
  cairo_pattern_t* source = nullptr;
  cairo_surface_t* pixels = nullptr;
  switch (paint.kind) {
    case Paint::Kind::Solid:
      source = cairo_pattern_create_rgba(paint.color.r, paint.color.g, paint.color.b, paint.color.a);
      break;
    case Paint::Kind::Linear:
      source = cairo_pattern_create_linear(paint.p0.x, paint.p0.y, paint.p1.x, paint.p1.y);
      addStops(source, paint.stops);
      cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
      break;
    case Paint::Kind::Radial:
      source = cairo_pattern_create_radial(paint.p0.x, paint.p0.y, 0, paint.p0.x, paint.p0.y,
                                           std::max(paint.p1.x, 1e-3f));
      addStops(source, paint.stops);
      cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
      break;
    case Paint::Kind::Func: {
      pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w_, h_);
      auto* data = cairo_image_surface_get_data(pixels);
      int stride = cairo_image_surface_get_stride(pixels);
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
          // Called for every canvas pixel at its centre, whatever the mask covers.
          Color c = paint.fn(x + 0.5f, y + 0.5f);
          float a = clamp01(c.a);
          auto q = [](float v) { return static_cast<uint32_t>(std::lround(clamp01(v) * 255)); };
          // ARGB32 wants colour multiplied by alpha in one native-endian word: pure red at alpha
          // 0.5 becomes 0x80800000.
          uint32_t px = q(a) << 24 | q(c.r * a) << 16 | q(c.g * a) << 8 | q(c.b * a);
          reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] = px;
        }
      // Cairo must be told that the pixels were written directly.
      cairo_surface_mark_dirty(pixels);
      source = cairo_pattern_create_for_surface(pixels);
      cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
      break;
    }
  }
  // One plain filled shape is drawn straight; everything else through a coverage group.
  const Mask::Region& r0 = mask.regions[0];
  bool direct = mask.regions.size() == 1 && r0.with.empty() && r0.without.empty() &&
                r0.base.path.strokes().empty() && opacity >= 1;
  cairo_set_source(cr_, source);
  if (direct) {
    drawShape(cr_, r0.base);
  } else {
    cairo_pattern_t* m = maskPattern(cr_, mask, opacity);
    cairo_set_source(cr_, source);
    cairo_mask(cr_, m);
    cairo_pattern_destroy(m);
  }
  // The context holds its own references, so this gives up only ours.
  cairo_pattern_destroy(source);
  if (pixels) cairo_surface_destroy(pixels);
}

void Canvas::fill(const Path& path, const Paint& paint, FillRule rule, float opacity) {
  fill(maskOf(path, rule), paint, opacity);
}

void Canvas::stroke(const Path& path, float width, const Paint& paint, float opacity) {
  fill(maskOf(strokePath(path, width)), paint, opacity);
}

void Canvas::erase(const Mask& mask) {
  if (recorder_) recorder_(mask, Paint{}, 1, true);
  if (mask.empty()) return;
  cairo_pattern_t* m = maskPattern(cr_, mask, 1);
  cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
  cairo_set_source_rgba(cr_, 0, 0, 0, 1);
  cairo_mask(cr_, m);
  // The operator persists on the context, and fill() relies on it being OVER.
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_pattern_destroy(m);
}

Image Canvas::toImage() const {
  // Pending drawing must reach memory before the pixels are read.
  cairo_surface_flush(surface_);
  const auto* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  Image img;
  img.w = w_;
  img.h = h_;
  img.rgba.assign(static_cast<size_t>(w_) * h_ * 4, 0);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      uint32_t px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
      uint32_t a = px >> 24;
      // Avoids dividing by zero; the pixel stays at the zeros set above.
      if (a == 0) continue;
      uint8_t* d = img.px(x, y);
      // Cairo keeps colour premultiplied; the sheets hold it straight.
      for (int c = 0; c < 3; ++c) {
        uint32_t v = (px >> (16 - 8 * c)) & 0xff;
        // Divides by alpha with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        d[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
      }
      d[3] = static_cast<uint8_t>(a);
    }
  return img;
}

}  // namespace artgen
