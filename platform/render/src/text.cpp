/*
 * Lays out strings, with optional markup, as pictures of text placed in pixels, and draws them for
 * objects in the world. LayoutText() splits the text into styled spans, lines and pieces, gets a
 * font for each style and pixel size, and takes each piece's picture from a cache. WorldText
 * measures through it at a fixed scale and draws through it at the camera's scale. Fonts, cache
 * and sweep count are process-wide without locks, so all of this belongs on one thread.
 * SweepTextCache() is the cache's clock: entries age by its calls, not by time.
 */
#include "platform/render/text.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/core/log.h"

namespace platform {

namespace {

// A folder holding the game's own copy of the fonts (an installed game), or "": ask fontconfig.
std::string g_fontDir;

// Indexed by variant, so the order must follow its bits: 1 is bold, 2 oblique, 3 both.
constexpr const char* kFontFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};

// The file of DejaVu Sans in the variant's weight and slant as fontconfig finds it on this machine (its
// nearest match when DejaVu is not installed), or "" when fontconfig finds no font at all.
bool g_fontconfigUsed = false;

std::string FontconfigFile(int variant) {
  if (!FcInit()) return "";
  // Tells ~Fonts() that there is a fontconfig state to shut down.
  g_fontconfigUsed = true;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, (variant & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (variant & 2) ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch(), which expects a pattern with the
  // configuration's rules and the defaults filled in.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* found = nullptr;
  // found points into match, so the path is copied before the pattern is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &found) == FcResultMatch && found)
    file = reinterpret_cast<const char*>(found);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// The font file of a variant: the game's own copy when it has one, else what fontconfig finds.
std::string FontFile(int variant) {
  if (!g_fontDir.empty()) {
    std::error_code ec;
    const std::filesystem::path own = std::filesystem::path(g_fontDir) / kFontFiles[variant];
    if (std::filesystem::is_regular_file(own, ec)) return own.string();
  }
  // Fontconfig is asked once per variant, and an empty answer is remembered as well. The answers
  // do not depend on g_fontDir, so they survive SetFontDirectory().
  static std::map<int, std::string> found;
  auto it = found.find(variant);
  if (it == found.end()) it = found.emplace(variant, FontconfigFile(variant)).first;
  return it->second;
}

// Fonts by (variant, pixel size). Variant bit 0 = bold, bit 1 = italic.
class Fonts {
 public:
  // Fonts must be closed before TTF_Quit() shuts the library down.
  ~Fonts() {
    for (auto& [k, f] : fonts_)
      if (f) TTF_CloseFont(f);
    if (init_) TTF_Quit();
    if (g_fontconfigUsed) FcFini();  // fontconfig's configuration, which it keeps until then
  }
  // The font stays owned here and is valid until Clear(). Failures are stored as nullptr, so a
  // missing font is not searched for again on every layout; Clear() allows a new try.
  TTF_Font* Get(int variant, int px) {
    auto key = std::make_pair(variant, px);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    if (!init_) {
      if (TTF_Init() != 0) {
        SayOnce(std::string("fonts: ") + TTF_GetError());
        return fonts_[key] = nullptr;
      }
      init_ = true;
    }
    const std::string file = FontFile(variant);
    TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), px);
    if (!f && variant != 0) {
      // No styled face: style the regular one.
      const std::string regular = FontFile(0);
      f = regular.empty() ? nullptr : TTF_OpenFont(regular.c_str(), px);
      // Variant 3 gets both flags, so SDL_ttf imitates bold and italic on the regular face.
      if (f)
        TTF_SetFontStyle(f, ((variant & 1) ? TTF_STYLE_BOLD : 0) | ((variant & 2) ? TTF_STYLE_ITALIC : 0));
    }
    if (!f)
      SayOnce(file.empty() ? "fonts: " + std::string(kFontFiles[variant]) +
                                 " not found, neither in the game's data nor through fontconfig"
                           : "fonts: cannot open " + file + ": " + TTF_GetError());
    return fonts_[key] = f;
  }
  // Every pointer from Get() is invalid after this. SDL_ttf itself stays started for the next
  // Get().
  void Clear() {
    for (auto& [k, f] : fonts_)
      if (f) TTF_CloseFont(f);
    fonts_.clear();
  }

 private:
  // Missing fonts are said once per font folder, not for every face and size asked of it.
  void SayOnce(const std::string& line) {
    // insert() reports true only for a folder not seen before, so a change of folder allows one
    // new message.
    if (said_.insert(g_fontDir).second) Log::Error(line + " (texts stay blank)");
  }
  bool init_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
  std::set<std::string> said_;
};
Fonts& TheFonts() {
  static Fonts f;
  return f;
}

// image may be nullptr: a piece that could not be rendered is cached too, and is tried again only
// once its entry is gone.
struct CacheEntry {
  std::shared_ptr<TextureImage> image;
  // The value of g_sweeps when the piece was last asked for.
  long long lastUse = 0;
};
std::unordered_map<std::string, CacheEntry>& Cache() {
  static std::unordered_map<std::string, CacheEntry> c;
  return c;
}
long long g_sweeps = 0;

// Bold "Hi" at 24 pixels has the key "1|24|Hi"; with the text last, a '|' inside it cannot be
// confused with the separators. The font is not part of the key because variant and size determine
// it until SetFontDirectory(), which empties the cache.
std::shared_ptr<TextureImage> RenderPiece(TTF_Font* font, int variant, int px, const std::string& text) {
  std::string key = std::to_string(variant) + "|" + std::to_string(px) + "|" + text;
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) {
    it->second.lastUse = g_sweeps;
    return it->second.image;
  }
  // Rendered in white, with the colour applied when drawing, so one picture serves all colours.
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  auto image = TextureImage::FromSurface(s);
  cache[key] = {image, g_sweeps};
  return image;
}

// "ff8000" gives 255, 128, 0 and keeps the preset alpha of 255, so c becomes about (1, 0.5, 0, 1).
// On failure c is untouched.
bool ParseHex(const std::string& hex, Color& c) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < hex.size() / 2; ++i) {
    char* end = nullptr;
    std::string part = hex.substr(i * 2, 2);
    v[i] = static_cast<unsigned>(std::strtoul(part.c_str(), &end, 16));
    // strtoul() stops at the first character that is no hex digit, so "1g" ends early and is
    // refused.
    if (end != part.c_str() + 2) return false;
  }
  c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

}  // namespace

void SetFontDirectory(const std::string& dir) {
  g_fontDir = dir;
  // Open fonts and rendered pieces both come from the old folder and have to go together; the next
  // layout fills them again.
  TheFonts().Clear();
  Cache().clear();
}

// An entry last used at sweep 10 survives sweep 130 (120 is not above 120) and goes at 131.
// Layouts that still hold its image keep it alive.
void SweepTextCache() {
  ++g_sweeps;
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();)
    it = g_sweeps - it->second.lastUse > 120 ? cache.erase(it) : std::next(it);
}

// "a<b>c</b>" gives "a" in the base style and "c" in bold. Tags must close in reverse order; one
// that is unknown, malformed or out of order stays in the text, so "<b><i>x</b>" yields "x</b>" in
// bold italic.
std::vector<TextSpan> ParseRichText(const std::string& text, const TextSpan& base) {
  std::vector<TextSpan> out;
  // The base style sits at the bottom and each open tag adds one entry here and one in open, so
  // stack.back() always exists.
  std::vector<TextSpan> stack{base};
  std::vector<std::string> open;  // tag names, to match closings
  std::string current;
  // Takes its style from the top of the stack, so it must run before a tag pushes or pops. Without
  // text it adds no span.
  auto flush = [&] {
    if (current.empty()) return;
    TextSpan s = stack.back();
    s.text = std::move(current);
    current.clear();
    out.push_back(std::move(s));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      std::size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        TextSpan next = stack.back();
        bool known = true, closing = false;
        std::string name;
        if (tag == "b") {
          next.bold = true, name = "b";
        } else if (tag == "i") {
          next.italic = true, name = "i";
        } else if (tag.rfind("color=", 0) == 0) {
          std::string v = tag.substr(6);
          if (!v.empty() && v[0] == '#') v.erase(0, 1);
          known = ParseHex(v, next.color);
          name = "color";
        } else if (tag.rfind("size=", 0) == 0) {
          char* end = nullptr;
          float sz = std::strtof(tag.c_str() + 5, &end);
          // The number must fill the rest of the tag: "size=12" counts, "size=12px" stays text.
          known = end && *end == 0 && sz > 0;
          next.size = sz;
          name = "size";
        } else if (tag == "/b" || tag == "/i" || tag == "/color" || tag == "/size") {
          closing = true;
          name = tag.substr(1);
          known = !open.empty() && open.back() == name;
        } else {
          known = false;
        }
        if (known) {
          flush();
          if (closing) {
            stack.pop_back();
            open.pop_back();
          } else {
            stack.push_back(next);
            open.push_back(name);
          }
          i = close + 1;
          continue;
        }
      }
    }
    // After a refused tag only the '<' is taken as text and the scan goes on behind it, so in "1 <
    // 2 <b>x</b>" the real tag is still found.
    current += text[i++];
  }
  flush();
  return out;
}

// Font sizes are in units and become pixels through pixelsPerUnit; wrapWidth and the resulting
// offsets and size are in pixels, with y running down.
TextLayout LayoutText(const std::string& utf8, const TextSettings& st, float pixelsPerUnit) {
  TextSpan base;
  base.bold = st.bold;
  base.italic = st.italic;
  base.size = st.fontSize;
  base.color = st.color;
  std::vector<TextSpan> spans;
  if (st.rich) {
    spans = ParseRichText(utf8, base);
  } else {
    base.text = utf8;
    spans.push_back(base);
  }
  struct Piece {
    std::string text;
    TTF_Font* font;
    int variant, px, w, ascent;
    Color color;
  };
  // skip stays 0 until a font has touched the line, which is how an untouched line is recognised
  // below.
  struct Line {
    std::vector<Piece> pieces;
    int width = 0, ascent = 0, descent = 0, skip = 0;
  };
  std::vector<Line> lines(1);
  auto add = [&](const TextSpan& s, const std::string& text) {
    int variant = (s.bold ? 1 : 0) | (s.italic ? 2 : 0);
    // A size of 0.5 at 64 pixels per unit opens a 32-pixel font; the clamp keeps extreme scales
    // within sizes worth opening.
    int px = std::clamp(static_cast<int>(std::lround(s.size * pixelsPerUnit)), 1, 512);
    TTF_Font* f = TheFonts().Get(variant, px);
    if (!f) return;
    Line& line = lines.back();
    line.ascent = std::max(line.ascent, TTF_FontAscent(f));
    // SDL_ttf gives the descent as a negative number; here it is kept as a positive height.
    line.descent = std::max(line.descent, -TTF_FontDescent(f));
    line.skip = std::max(line.skip, TTF_FontLineSkip(f));
    if (text.empty()) return;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, text.c_str(), &w, &h);
    // With wrapWidth 100, a word of 30 after 80 makes 110 and moves down. A word too wide for any
    // line stays whole on a line of its own, because an empty line never wraps. A space never
    // opens a line.
    if (st.wrapWidth > 0 && line.width > 0 && line.width + w > st.wrapWidth && text != " ") {
      lines.emplace_back();
      Line& nl = lines.back();
      nl.ascent = TTF_FontAscent(f);
      nl.descent = -TTF_FontDescent(f);
      nl.skip = TTF_FontLineSkip(f);
    }
    // Fetched again because emplace_back() may have moved the lines, which leaves the earlier
    // reference dangling.
    Line& target = lines.back();
    if (target.pieces.empty() && text == " ") return;  // no leading space on a wrapped line
    target.pieces.push_back({text, f, variant, px, w, TTF_FontAscent(f), s.color});
    target.width += w;
  };
  for (const TextSpan& s : spans) {
    std::size_t start = 0;
    // The <= lets a text ending in '\n' make one more pass with an empty part, so its last line
    // gets the font's height too. A new span continues on the current line; only '\n' or wrapping
    // starts another.
    while (start <= s.text.size()) {
      std::size_t nl = s.text.find('\n', start);
      std::string part = s.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (st.wrapWidth > 0) {
        // Words and the spaces between them, so lines can break between words.
        std::size_t p = 0;
        // Gives the line this span's font metrics even when the part is empty, so a blank line has
        // height.
        add(s, "");
        while (p < part.size()) {
          // "a  b" becomes four pieces: "a", two single spaces and "b".
          std::size_t q = part.find(' ', p);
          if (q == p) {
            add(s, " ");
            ++p;
            continue;
          }
          add(s, part.substr(p, q == std::string::npos ? std::string::npos : q - p));
          p = q == std::string::npos ? part.size() : q;
        }
      } else {
        add(s, part);
      }
      if (nl == std::string::npos) break;
      lines.emplace_back();
      start = nl + 1;
    }
  }
  TextLayout out;
  int maxW = 0;
  // The widest line must be known before any line is placed, since alignment is relative to it and
  // not to wrapWidth.
  for (auto& l : lines) maxW = std::max(maxW, l.width);
  float y = 0;
  for (auto& l : lines) {
    if (l.skip == 0) {  // an empty line: as high as the base font's line
      if (TTF_Font* f =
              TheFonts().Get((st.bold ? 1 : 0) | (st.italic ? 2 : 0),
                             std::clamp(static_cast<int>(std::lround(st.fontSize * pixelsPerUnit)), 1, 512)))
        l.skip = TTF_FontLineSkip(f), l.ascent = TTF_FontAscent(f);
    }
    // With a widest line of 200, a line of 120 starts at 0, 40 or 80 for left, centre or right.
    float x = st.align == TextAlign::Left
                  ? 0
                  : (st.align == TextAlign::Center ? (maxW - l.width) * 0.5f : maxW - l.width);
    for (auto& p : l.pieces) {
      auto image = RenderPiece(p.font, p.variant, p.px, p.text);
      // Adding the difference in ascent puts all pieces on one baseline: beside an ascent of 30, a
      // piece with 20 sits 10 lower. Offsets are floored to whole pixels.
      if (image) out.runs.push_back({image, {std::floor(x), std::floor(y + l.ascent - p.ascent)}, p.color});
      x += p.w;
    }
    // With mixed fonts, the tallest ascent and deepest descent may come from different pieces and
    // together exceed each font's own skip.
    y += std::max(l.skip, l.ascent + l.descent);
  }
  out.size = {static_cast<float>(maxW), y};
  return out;
}

bool WorldText::Bounds(Rect& out) const {
  if (text.empty()) return false;
  // Measured at a fixed resolution; the text scales with the object.
  const float ref = 64;
  TextSettings st{fontSize, bold, false, rich, color, align, 0};
  TextLayout l = LayoutText(text, st, ref);
  Vec3 sc = transform().lossyScale();
  Vec2 size{l.size.x / ref * std::fabs(sc.x), l.size.y / ref * std::fabs(sc.y)};
  // The full diagonal as radius covers text anchored at an edge as well as in the middle: 128 by
  // 64 pixels at scale 1 is 2 by 1 units, so r is about 2.24.
  float r = std::sqrt(size.x * size.x + size.y * size.y);  // any rotation, any alignment
  Vec2 p = transform().position().xy();
  out = {{p.x - r, p.y - r}, {p.x + r, p.y + r}};
  return true;
}

void WorldText::Emit(DrawList& list, const WorldView& view) {
  if (text.empty()) return;
  Vec3 sc = transform().lossyScale();
  // The lower limit keeps the division for sx below from dividing by zero on an object scaled
  // flat.
  float scale = std::max(std::fabs(sc.y), 1e-4f);
  // The text is rendered at the size it has on screen, not enlarged from a fixed one.
  float ppu = view.pixelsPerUnit * scale;
  TextSettings st{fontSize, bold, false, rich, color, align, 0};
  TextLayout l = LayoutText(text, st, ppu);
  const Vec2 p = transform().position().xy();
  const float rot = transform().rotation();
  // A scale of (4, 2) renders the glyphs at 2 and stretches them sideways by 4 / 2 = 2; a negative
  // x mirrors them.
  const float sx = sc.x / scale;  // pixels already carry the vertical scale
  // Layout pixels to world: origin at the anchor point given by the alignment, y up.
  float ax = align == TextAlign::Left ? 0 : (align == TextAlign::Center ? l.size.x * 0.5f : l.size.x);
  // Vertically the block is always centred on the object; the alignment moves only the horizontal
  // anchor.
  float ay = l.size.y * 0.5f;
  for (const TextRun& run : l.runs) {
    // The layout ends with this call and the cache may drop the piece, so the list is given the
    // shared pointer too.
    list.Keep(run.image);
    float x0 = run.offset.x - ax, y0 = run.offset.y - ay;
    float x1 = x0 + run.image->width(), y1 = y0 + run.image->height();
    const Vec2 lp[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};  // bottom-left first (y down in layout)
    Vec2 c[4];
    for (int i = 0; i < 4; ++i) {
      // Divides by the view's scale, not ppu, so the object's scale stays in: at 100 pixels per
      // unit and scale 2, a height of 200 pixels becomes 2 units. Stretching comes before
      // rotation, and the position is added last.
      Vec2 w{lp[i].x / view.pixelsPerUnit * sx, -lp[i].y / view.pixelsPerUnit};
      c[i] = view.ToScreen(p + Rotate(w, rot));
    }
    Color col = run.color;
    list.Quad(*run.image, c, 0, 0, static_cast<float>(run.image->width()),
              static_cast<float>(run.image->height()), col);
  }
}

}  // namespace platform
