// The art generator's drawing layer: paths, masks and paints drawn through cairo.
//
// Coordinates are pixels with y pointing down (image space). Paths keep their curves (lines and
// cubic Béziers; quadratics, arcs and ellipses become cubics) and cairo flattens and fills them.
// A mask is a recipe (shapes intersected and cut away), not pixels: the canvas turns it into
// cairo groups when it is used, so its edges stay anti-aliased exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/artgen/image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace artgen {

struct Vec2 {
  float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
Vec2 lerp(Vec2 a, Vec2 b, float t);

// Straight (not premultiplied) colour, channels 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};
// 0xRRGGBB with alpha.
Color rgb(uint32_t hex, float alpha = 1.0f);
Color mix(Color a, Color b, float t);
// k > 0 mixes towards white, k < 0 towards black; alpha kept.
Color shade(Color c, float k);
Color withAlpha(Color c, float a);

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};

// A set of contours, plus strokes (contours drawn with a round pen of a width). Filling treats
// every contour as closed and adds the strokes' area; stroking honours `closed`.
class Path {
 public:
  struct Segment {
    bool curve = false;  // cubic from the previous point through c1, c2 to p; else a line to p
    Vec2 c1, c2, p;
  };
  struct Contour {
    std::vector<Segment> segs;  // segs[0].p is the start point
    bool closed = false;
  };
  struct Stroke {
    std::vector<Contour> contours;
    float width = 0;
  };

  Path& moveTo(Vec2 p);
  Path& lineTo(Vec2 p);
  Path& quadTo(Vec2 c, Vec2 p);
  Path& cubicTo(Vec2 c1, Vec2 c2, Vec2 p);
  // Arc around `c` from angle a0 to a1 (radians, y down so positive angles turn clockwise on
  // screen); joined to the contour by a line from its last point.
  Path& arcTo(Vec2 c, float rx, float ry, float a0, float a1);
  Path& close();

  Path& polygon(const std::vector<Vec2>& pts);
  Path& polyline(const std::vector<Vec2>& pts);
  Path& rect(float x, float y, float w, float h);
  Path& roundRect(float x, float y, float w, float h, float r);
  Path& ellipse(Vec2 c, float rx, float ry);
  Path& circle(Vec2 c, float r) { return ellipse(c, r, r); }
  Path& append(const Path& other);

  Path translated(float dx, float dy) const;
  Path scaled(Vec2 origin, float sx, float sy) const;
  Path rotated(Vec2 origin, float radians) const;
  // Moves every point and control point through `fn` (exact for affine maps); stroke widths stay.
  Path mapped(const std::function<Vec2(Vec2)>& fn) const;

  // Tight bounds of the drawn area (curves sampled, strokes widened by half their pen).
  Rect bounds() const;
  bool empty() const { return contours_.empty() && strokes_.empty(); }
  const std::vector<Contour>& contours() const { return contours_; }
  const std::vector<Stroke>& strokes() const { return strokes_; }

 private:
  friend Path strokePath(const Path& path, float width);
  Contour& current();
  std::vector<Contour> contours_;
  std::vector<Stroke> strokes_;
};

// The area `path`'s outline covers with a pen of `width` (round joins and caps), as a path to be
// filled. Strokes already in `path` come back widened by `width`, which is that outline united
// with the stroke itself.
Path strokePath(const Path& path, float width);

enum class FillRule { NonZero, EvenOdd };

// Coverage as a recipe: the union of regions, each a shape multiplied by the shapes it is
// intersected with and by one minus those cut from it.
struct Mask {
  struct Shape {
    Path path;
    FillRule rule = FillRule::NonZero;
  };
  struct Region {
    Shape base;
    std::vector<Shape> with, without;
  };
  std::vector<Region> regions;
  bool empty() const { return regions.empty(); }
};

Mask maskOf(const Path& path, FillRule rule = FillRule::NonZero);
Mask maskIntersect(const Mask& a, const Mask& b);  // a * b
// a * (1 - b); `b` must be plain shapes (no intersections or cuts of its own).
Mask maskSubtract(const Mask& a, const Mask& b);
Mask maskUnite(const Mask& a, const Mask& b);  // a or b

struct GradientStop {
  float t;
  Color c;
};

// What colour a fill puts at a pixel.
struct Paint {
  enum class Kind { Solid, Linear, Radial, Func } kind = Kind::Solid;
  Color color;
  Vec2 p0, p1;  // linear: from p0 (t=0) to p1 (t=1); radial: centre p0, radius p1.x
  std::vector<GradientStop> stops;
  std::function<Color(float x, float y)> fn;  // sampled at pixel centres
};
Paint solid(Color c);
Paint linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops);
Paint radial(Vec2 centre, float radius, std::vector<GradientStop> stops);
Paint func(std::function<Color(float, float)> fn);

// A cairo image surface (premultiplied 8-bit ARGB) that composites with source-over.
class Canvas {
 public:
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  int width() const { return w_; }
  int height() const { return h_; }

  void fill(const Mask& mask, const Paint& paint, float opacity = 1.0f);
  void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero, float opacity = 1.0f);
  void stroke(const Path& path, float width, const Paint& paint, float opacity = 1.0f);
  // Scales the alpha of every pixel by one minus the mask's coverage (cuts holes).
  void erase(const Mask& mask);

  Mask mask(const Path& path, FillRule rule = FillRule::NonZero) const { return maskOf(path, rule); }
  // The cairo context, for drawing that reads better in cairo's own terms. Leave its state
  // (source, operator, clip, transform) as it was found.
  cairo_t* cairo() { return cr_; }
  // Straight-alpha pixels.
  Image toImage() const;

  // Sees every fill (erase = false) and erase (erase = true) before it is drawn; used to write a
  // drawing out as SVG. Null for none.
  using Recorder = std::function<void(const Mask& mask, const Paint& paint, float opacity, bool erase)>;
  void setRecorder(Recorder r) { recorder_ = std::move(r); }

 private:
  Recorder recorder_;
  int w_, h_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace artgen
