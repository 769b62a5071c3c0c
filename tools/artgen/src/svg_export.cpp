/*
 * Turns a sprite's drawing code into SVG text by running it on a canvas whose fills are reported
 * to a recorder. Each reported fill becomes elements in the body, while the gradients and masks it
 * needs go into a shared list of definitions that later fills can reuse by id. The document is
 * assembled only after the drawing has finished, because definitions keep being added until then.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "tools/artgen/src/svg.h"

namespace artgen {
namespace {

// Two decimals with trailing zeros cut: 0.50 gives "0.5", 3.00 gives "3", and -0.001 first prints
// as "-0.00" and ends as "0". The point stops the trimming, so 100.00 keeps its zeros and gives
// "100".
std::string num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string pt(Vec2 p) { return num(p.x) + " " + num(p.y); }

std::string pathData(const std::vector<Path::Contour>& ks) {
  std::string d;
  for (const auto& k : ks) {
    if (k.segs.empty()) continue;
    // The first segment only supplies the starting point; its curve flag and control points are
    // not read.
    d += "M" + pt(k.segs[0].p);
    for (size_t i = 1; i < k.segs.size(); ++i) {
      const auto& g = k.segs[i];
      if (g.curve)
        d += " C" + pt(g.c1) + " " + pt(g.c2) + " " + pt(g.p);
      else
        d += " L" + pt(g.p);
    }
    if (k.closed) d += "Z";
  }
  return d;
}

std::string hex(Color c) {
  char b[16];
  auto q = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  std::snprintf(b, sizeof b, "#%02x%02x%02x", q(c.r), q(c.g), q(c.b));
  return b;
}

struct Recorder {
  std::string id;
  int w = 0, h = 0;
  std::map<std::string, std::string> defs;  // content -> id
  std::vector<std::string> defOrder;
  std::string body;
  int next = 0;

  // Returns the id of an identical earlier definition or adds a new one. One counter serves both
  // prefixes, giving ids such as g1, m2, g3. A nested mask's content includes the inner mask's id,
  // so equal chains are shared as well.
  std::string def(const std::string& kind, const std::string& attrs, const std::string& inner) {
    std::string key = kind + attrs + inner;
    auto it = defs.find(key);
    if (it != defs.end()) return it->second;
    std::string id = (kind == "mask" ? "m" : "g") + std::to_string(++next);
    defs[key] = id;
    defOrder.push_back("<" + kind + " id=\"" + id + "\"" + attrs + ">" + inner + "</" + kind + ">");
    return id;
  }

  // Paint as an SVG paint value plus an opacity factor (for solid colours' alpha).
  std::string paint(const Paint& p, float& alpha) {
    // Gradients leave this at 1 because their stops carry their own opacity.
    alpha = 1;
    auto stops = [&](const std::vector<GradientStop>& ss) {
      std::string s;
      for (const auto& g : ss) {
        s += "<stop offset=\"" + num(g.t) + "\" stop-color=\"" + hex(g.c) + "\"";
        if (g.c.a < 1) s += " stop-opacity=\"" + num(g.c.a) + "\"";
        s += "/>";
      }
      return s;
    };
    switch (p.kind) {
      case Paint::Kind::Solid:
        alpha = p.color.a;
        return hex(p.color);
      case Paint::Kind::Linear:
        return "url(#" +
               def("linearGradient",
                   " gradientUnits=\"userSpaceOnUse\" x1=\"" + num(p.p0.x) + "\" y1=\"" + num(p.p0.y) +
                       "\" x2=\"" + num(p.p1.x) + "\" y2=\"" + num(p.p1.y) + "\"",
                   stops(p.stops)) +
               ")";
      // For a radial paint p0 is the centre and p1.x holds the radius.
      case Paint::Kind::Radial:
        return "url(#" +
               def("radialGradient",
                   " gradientUnits=\"userSpaceOnUse\" cx=\"" + num(p.p0.x) + "\" cy=\"" + num(p.p0.y) +
                       "\" r=\"" + num(p.p1.x) + "\"",
                   stops(p.stops)) +
               ")";
      case Paint::Kind::Func:
        throw std::runtime_error("a per-pixel paint has no SVG form");
    }
    return "";
  }

  // The shape's area in `fill` (contours with their rule, strokes as round-pen strokes).
  static std::string shape(const Mask::Shape& s, const std::string& fill) {
    std::string out;
    if (!s.path.contours().empty()) {
      out += "<path d=\"" + pathData(s.path.contours()) + "\" fill=\"" + fill + "\"";
      if (s.rule == FillRule::EvenOdd) out += " fill-rule=\"evenodd\"";
      out += "/>";
    }
    for (const auto& st : s.path.strokes())
      out += "<path d=\"" + pathData(st.contours) + "\" fill=\"none\" stroke=\"" + fill +
             "\" stroke-width=\"" + num(st.width) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
    return out;
  }

  std::string maskAttrs() const {
    return " maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"";
  }

  // A mask for `with` shapes (multiplied) and `without` shapes (cut away); "" when there are none.
  std::string chain(const Mask::Region& r) {
    if (r.with.empty() && r.without.empty()) return "";
    std::string cuts;
    for (const auto& o : r.without) cuts += shape(o, "#000");
    std::string inner;
    // With nothing to intersect, a white rectangle over the whole canvas is the starting area that
    // the black cuts are taken from.
    if (r.with.empty()) {
      inner = "<rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
              "\" fill=\"#fff\"/>" + cuts;
      return def("mask", maskAttrs(), inner);
    }
    // The cuts are needed only in this innermost mask, since each outer one is multiplied by it.
    // For shapes A, B, C: m1 is C minus the cuts, m2 is B seen through m1, and m3, the one
    // returned, is A seen through m2. A single shape skips the loop.
    std::string id = def("mask", maskAttrs(), shape(r.with.back(), "#fff") + cuts);
    for (size_t i = r.with.size() - 1; i-- > 0;)
      id = def("mask", maskAttrs(), "<g mask=\"url(#" + id + ")\">" + shape(r.with[i], "#fff") + "</g>");
    return id;
  }

  void fill(const Mask& m, const Paint& p, float opacity, bool erase) {
    if (erase) throw std::runtime_error("erasing has no SVG form here");
    if (m.empty() || opacity <= 0) return;
    float alpha;
    std::string fillValue = paint(p, alpha);
    // A solid colour's alpha joins the fill's opacity here: 0.6 with alpha 0.5 is written as 0.3.
    opacity *= alpha;
    std::string elems;
    for (const auto& r : m.regions) {
      std::string mk = chain(r);
      std::string s = shape(r.base, fillValue);
      elems += mk.empty() ? s : "<g mask=\"url(#" + mk + ")\">" + s + "</g>";
    }
    // Overlapping elements that each had the opacity would show darker where they meet, so several
    // regions or a base with strokes get one opacity on a surrounding group. A lone path takes the
    // attribute directly, inserted at index 5, just after "<path".
    bool several = m.regions.size() > 1 || !m.regions[0].base.path.strokes().empty();
    if (opacity < 0.999f) {
      if (!several && elems.rfind("<path", 0) == 0)
        elems.insert(5, " opacity=\"" + num(opacity) + "\"");
      else
        elems = "<g opacity=\"" + num(opacity) + "\">" + elems + "</g>";
    }
    body += elems + "\n";
  }

  std::string svg() const {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                    "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
                    std::to_string(h) + "\">\n";
    s += "<!-- " + id +
         ": pixels, y down; size, pivot and pixels per metre are set in tools/artgen/src. -->\n";
    // Definitions come out in creation order, so an inner mask precedes the mask that refers to
    // it.
    if (!defOrder.empty()) {
      s += "<defs>\n";
      for (const auto& d : defOrder) s += d + "\n";
      s += "</defs>\n";
    }
    return s + body + "</svg>\n";
  }
};

}  // namespace

std::string exportSvg(const SpriteDef& d) {
  // A sprite without a draw function has no fills to record.
  if (!d.draw) throw std::runtime_error("sprite " + d.id + " is already drawn as a file");
  Recorder rec;
  rec.id = d.id;
  rec.w = d.w;
  rec.h = d.h;
  Canvas c(d.w, d.h);
  // The callback holds rec by reference, so rec is declared before the canvas and outlives it. It
  // must be installed before drawing starts, and an exception from a fill with no SVG form leaves
  // through here without returning partial text.
  c.setRecorder([&](const Mask& m, const Paint& p, float o, bool e) { rec.fill(m, p, o, e); });
  d.draw(c);
  return rec.svg();
}

}  // namespace artgen
