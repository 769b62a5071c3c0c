#pragma once
// Text through SDL2_ttf with DejaVu Sans (Latin and Cyrillic), plain or rich, and world-space text.
//
// Rich text tags: <b>..</b>, <i>..</i>, <color=#rrggbb>..</color> (or #rrggbbaa), <size=n>..</size>
// (n in the same units as the text's font size). Tags nest; an unknown or unmatched tag is shown as
// written. Lines break at '\n' and, with a wrap width, between words.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/visual.h"

namespace platform {

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
  static constexpr std::pair<TextAlign, const char*> values[] = {
      {TextAlign::Left, "left"}, {TextAlign::Center, "center"}, {TextAlign::Right, "right"}};
};

struct TextSpan {
  std::string text;
  bool bold = false, italic = false;
  float size = 0;  // text units
  Color color{};
};

/// Splits rich text into spans with their styles, starting from the given base style.
std::vector<TextSpan> ParseRichText(const std::string& text, const TextSpan& base);

/// One rendered piece of a laid-out text: a white-on-transparent image tinted by `color`, placed
/// at `offset` pixels from the layout's top-left (y down).
struct TextRun {
  std::shared_ptr<TextureImage> image;
  Vec2 offset;
  Color color;
};
struct TextLayout {
  std::vector<TextRun> runs;
  Vec2 size;  // pixels
};

struct TextSettings {
  float fontSize = 36;  // text units
  bool bold = false;
  bool italic = false;
  bool rich = false;
  Color color{};
  TextAlign align = TextAlign::Left;
  float wrapWidth = 0;  // pixels; 0: no wrapping
};

/// Lays out and renders a text at `pixelsPerUnit` pixels per text unit. Rendered runs are cached
/// by content, style and pixel size and released some frames after their last use.
TextLayout LayoutText(const std::string& utf8, const TextSettings& settings, float pixelsPerUnit);

/// A folder with the game's own copy of the DejaVu Sans files (an installed game's data). A face not
/// found there, or every face when no folder is set, comes from fontconfig.
void SetFontDirectory(const std::string& dir);
/// Drops cached runs unused for a while; the renderer calls it once per drawn frame.
void SweepTextCache();

/// Text placed in the world. fontSize is the height of one line in world units; the text is
/// centred on the object's position (horizontally as `align` says, vertically centred), rotated and
/// scaled with the object.
class WorldText : public VisualComponent, public Tintable {
 public:
  std::string text;
  float fontSize = 0.5f;
  Color color{};
  bool bold = false;
  bool rich = false;
  TextAlign align = TextAlign::Center;

  bool Bounds(Rect& out) const override;
  void Emit(DrawList& list, const WorldView& view) override;
  Color tint() const override { return color; }
  void SetTint(Color c) override { color = c; }
};

}  // namespace platform
