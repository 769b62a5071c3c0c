// Chunky metal letters for the inscription car, stroked along centre lines on a 4 x 6 grid.
#include <string>

#include "tools/artgen/src/draw_util.h"

namespace artgen {

// Coordinates run from 0 to 4 in x and 0 to 6 in y, with y growing downwards, so {0, 0} is the top
// left; each inner vector is one pen stroke. Shapes exist for A to Z and 1 to 6. Other characters,
// such as lower case, 0 or a space, give an empty list, which metalText passes over as a blank
// cell.
std::vector<std::vector<Vec2>> letterStrokes(char ch) {
  using S = std::vector<std::vector<Vec2>>;
  switch (ch) {
    case 'A':
      return S{{{0, 6}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 6}}, {{0, 3.5f}, {4, 3.5f}}};
    case 'B':
      return S{{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}},
               {{0, 0}, {2.8f, 0}, {3.8f, 1}, {3.8f, 2}, {2.8f, 3}}};
    case 'C':
      return S{{{4, 0.6f}, {3.4f, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3.4f, 6}, {4, 5.4f}}};
    case 'D':
      return S{{{0, 0}, {0, 6}, {2.5f, 6}, {4, 4.5f}, {4, 1.5f}, {2.5f, 0}, {0, 0}}};
    case 'E':
      return S{{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
    case 'F':
      return S{{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}};
    case 'G':
      return S{{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.3f}, {2.2f, 3.3f}}};
    case 'H':
      return S{{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}};
    case 'I':
      return S{{{2, 0}, {2, 6}}, {{0.8f, 0}, {3.2f, 0}}, {{0.8f, 6}, {3.2f, 6}}};
    case 'J':
      return S{{{4, 0}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}};
    case 'K':
      return S{{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.4f}}, {{1.4f, 2.3f}, {4, 6}}};
    case 'L':
      return S{{{0, 0}, {0, 6}, {4, 6}}};
    case 'M':
      return S{{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}};
    case 'N':
      return S{{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
    case 'O':
      return S{{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}};
    case 'P':
      return S{{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5f}, {3, 3.5f}, {0, 3.5f}}};
    case 'Q':
      return S{{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}},
               {{2.4f, 4.4f}, {4, 6}}};
    case 'R':
      return S{{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2.5f}, {3, 3.5f}, {0, 3.5f}}, {{2, 3.5f}, {4, 6}}};
    case 'S':
      return S{{{4, 0.6f},
                {3.4f, 0},
                {1, 0},
                {0, 1},
                {0, 2},
                {1, 3},
                {3, 3},
                {4, 4},
                {4, 5},
                {3, 6},
                {0.6f, 6},
                {0, 5.4f}}};
    case 'T':
      return S{{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}};
    case 'U':
      return S{{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}};
    case 'V':
      return S{{{0, 0}, {2, 6}, {4, 0}}};
    case 'W':
      return S{{{0, 0}, {0.8f, 6}, {2, 3}, {3.2f, 6}, {4, 0}}};
    case 'X':
      return S{{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}};
    case 'Y':
      return S{{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}};
    case 'Z':
      return S{{{0, 0}, {4, 0}, {0, 6}, {4, 6}}};
    case '1':
      return S{{{0.8f, 1.2f}, {2.2f, 0}, {2.2f, 6}}, {{0.8f, 6}, {3.6f, 6}}};
    case '2':
      return S{{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2.2f}, {0, 6}, {4, 6}}};
    case '3':
      return S{{{0, 0.6f}, {0.8f, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1.5f, 3}},
               {{3, 3}, {4, 4}, {4, 5}, {3, 6}, {0.8f, 6}, {0, 5.4f}}};
    case '4':
      return S{{{3, 6}, {3, 0}, {0, 4}, {4, 4}}};
    case '5':
      return S{{{4, 0}, {0.4f, 0}, {0, 2.8f}, {3, 2.6f}, {4, 3.6f}, {4, 5}, {3, 6}, {0.8f, 6}, {0, 5.4f}}};
    case '6':
      return S{
          {{3.6f, 0.4f}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}};
    default:
      return {};
  }
}

// Origin is the top left of the inked text, not of the centre lines, and h is roughly its height.
// With h = 30, u is 4 and the pen 5.2, so a letter is 6 * 4 + 5.2 = 29.2 px tall and the next one
// starts 20.8 px further on.
void metalText(Canvas& c, const char* text, Vec2 origin, float h, uint32_t fill, float outline) {
  // Cell: 4 x 6 grid units plus one unit of spacing; the pen is a bit wider than a unit.
  float u = h / 7.5f;
  float pen = u * 1.3f;
  // Half a pen's width inwards, so that the stroke's outer edge starts at origin.x.
  float x = origin.x + pen / 2;
  for (const char* p = text; *p; ++p) {
    Path path;
    // The strokes of a letter share one Path, so shape() outlines and shades the letter as a whole
    // instead of stroke by stroke.
    for (const auto& s : letterStrokes(*p)) {
      std::vector<Vec2> pts;
      for (Vec2 q : s) pts.push_back({x + q.x * u, origin.y + pen / 2 + q.y * u});
      path.polyline(pts);
    }
    Style st = style(fill, outline);
    st.gradient = 0.3f;
    // Small text would get too thin an edge: at h = 30 the formula gives 1.6, so the floor of 2
    // applies.
    st.highlightSize = std::max(2.0f, u * 0.4f);
    shape(c, strokePath(path, pen), st);
    x += 5.2f * u;
  }
}

// With u = 11.5 and m = 15 the centre lines span 15 to 61 across and 15 to 84 down. Half the pen
// adds 8 px on each side, so the ink covers 7 to 69 by 7 to 92 of the 76 x 96 canvas; change u,
// pen or m together.
void addLetterSprites(std::vector<SpriteDef>& out) {
  for (char ch = 'A'; ch <= 'Z'; ++ch) {
    // The lambda keeps its own copy of ch, so it does not depend on the loop variable.
    out.push_back(sprite(std::string("letter_") + ch, 76, 96, 128, Group::World, [ch](Canvas& c) {
      const float u = 11.5f, pen = 16, m = 15;
      Path path;
      for (const auto& s : letterStrokes(ch)) {
        std::vector<Vec2> pts;
        for (Vec2 q : s) pts.push_back({m + q.x * u, m + q.y * u});
        path.polyline(pts);
      }
      Style st = style(pal::kSteelLight, 3.5f);
      st.gradient = 0.35f;
      st.highlightSize = 4;
      st.shadowSize = 5;
      Path body = strokePath(path, pen);
      Mask mk = shape(c, body, st);
      // A rust streak and two bolts per letter.
      Rng rng(1200 + ch);
      spots(c, mk, rng, {0, 50, 76, 96}, 5, 2, 5, rgb(pal::kRust), 0.6f);
      // front() needs at least one stroke, which holds for A to Z. The bolts mark the two ends of
      // the first stroke; in D, O and Q that stroke is closed, so both land on the same point.
      const auto strokes = letterStrokes(ch);
      const auto& first = strokes.front();
      rivet(c, {m + first.front().x * u, m + first.front().y * u}, 3);
      rivet(c, {m + first.back().x * u, m + first.back().y * u}, 3);
    }));
  }
}

}  // namespace artgen
