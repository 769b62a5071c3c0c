// A small anti-aliased vector rasterizer for the art generator.
//
// Coordinates are pixels with y pointing down (image space). Paths are flattened into polygons;
// filling computes exact horizontal coverage on 16 sub-scanlines per pixel row, which gives smooth
// edges at any angle. Everything is plain float maths with no randomness, so the same input always
// gives the same pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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

// A set of contours. Filling treats every contour as closed; stroking honours `closed`.
class Path {
 public:
  struct Contour {
    std::vector<Vec2> pts;
    bool closed = false;
  };

  Path& moveTo(Vec2 p);
  Path& lineTo(Vec2 p);
  Path& quadTo(Vec2 c, Vec2 p);
  Path& cubicTo(Vec2 c1, Vec2 c2, Vec2 p);
  // Arc around `c` from angle a0 to a1 (radians, y down so positive angles turn clockwise on screen).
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
  Path mapped(const std::function<Vec2(Vec2)>& fn) const;

  Rect bounds() const;
  bool empty() const { return contours_.empty(); }
  const std::vector<Contour>& contours() const { return contours_; }

 private:
  Contour& current();
  std::vector<Contour> contours_;
};

// The outline of `path` drawn with a pen of `width`, with round joins and caps, as a path to be
// filled with the non-zero rule.
Path strokePath(const Path& path, float width);

enum class FillRule { NonZero, EvenOdd };

// Coverage 0..1 over a pixel box (x0, y0, w, h) inside a canvas; zero outside the box.
struct Mask {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> a;
  float at(int x, int y) const {
    int lx = x - x0, ly = y - y0;
    if (lx < 0 || ly < 0 || lx >= w || ly >= h) return 0.0f;
    return a[static_cast<size_t>(ly) * w + lx];
  }
};

Mask rasterize(const Path& path, int canvasW, int canvasH, FillRule rule = FillRule::NonZero);
Mask maskIntersect(const Mask& a, const Mask& b);  // a * b
Mask maskSubtract(const Mask& a, const Mask& b);   // a * (1 - b)
Mask maskUnite(const Mask& a, const Mask& b);      // max(a, b)

struct GradientStop {
  float t;
  Color c;
};

// What colour a fill puts at a pixel centre.
struct Paint {
  enum class Kind { Solid, Linear, Radial, Func } kind = Kind::Solid;
  Color color;
  Vec2 p0, p1;  // linear: from p0 (t=0) to p1 (t=1); radial: centre p0, radius p1.x
  std::vector<GradientStop> stops;
  std::function<Color(float x, float y)> fn;

  Color at(float x, float y) const;
};
Paint solid(Color c);
Paint linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops);
Paint radial(Vec2 centre, float radius, std::vector<GradientStop> stops);
Paint func(std::function<Color(float, float)> fn);

// 8-bit straight-alpha RGBA pixels, rows top to bottom.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  uint8_t* px(int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
  const uint8_t* px(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// A premultiplied float RGBA drawing surface that composites with source-over.
class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  void fill(const Mask& mask, const Paint& paint, float opacity = 1.0f);
  void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero, float opacity = 1.0f);
  void stroke(const Path& path, float width, const Paint& paint, float opacity = 1.0f);
  // Scales the alpha of every pixel by `keep` (used to cut holes: keep = 1 - coverage).
  void erase(const Mask& mask);

  Mask mask(const Path& path, FillRule rule = FillRule::NonZero) const {
    return rasterize(path, w_, h_, rule);
  }
  Image toImage() const;

 private:
  int w_, h_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

}  // namespace artgen
