#pragma once
// UI components: canvas, rect layout, layout container, image, text, button, slider.
//
// Canvas units: a canvas is laid out as if the screen were 1920 x 1080 units scaled to the real
// screen. Scale mode "min" (the default) uses scale = min(width / 1920, height / 1080), so the whole
// reference area always fits and the canvas grows in the other direction (800x600 gives a canvas of
// 1920 x 1440 units); "matchHeight" uses scale = height / 1080 (the canvas is 1080 units high and as
// wide as the screen's aspect makes it). Canvas y points up, origin at the bottom-left.
//
// Rect layout: every UI element has a RectTransform. Its anchors (0..1 of the parent's rect) give
// an anchor box in the parent; the element's size is the box's size plus sizeDelta; its pivot point
// sits at anchorMin + (anchorMax - anchorMin) * pivot of the box plus anchoredPosition. The
// anchored position is the object's local position (x, y), and the element rotates (local rotation,
// degrees) and scales (local scale) about its pivot, so animators drive UI like any object.
// Children are laid out inside their parent's rect; the canvas's own object fills the game's viewport
// (the whole screen, or the letterboxed strip of a portrait one: GameViewport).
//
// Drawing goes canvas by canvas (sortingOrder ascending), then in hierarchy order: later siblings
// and children draw over earlier ones. Hit-testing goes the other way (top-down).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/types.h"
#include "platform/render/sprite.h"
#include "platform/render/text.h"
#include "platform/render/visual.h"

namespace platform {

/// 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const;
  Affine Inverse() const;
  static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine RotateScale(float degrees, Vec2 scale);
};

enum class CanvasScale { Min, MatchHeight };
template <>
struct EnumNames<CanvasScale> {
  static constexpr std::pair<CanvasScale, const char*> values[] = {{CanvasScale::Min, "min"},
                                                                   {CanvasScale::MatchHeight, "matchHeight"}};
};

class Canvas : public Component {
 public:
  CanvasScale scaleMode = CanvasScale::Min;
  int sortingOrder = 0;
  static constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;

  /// Screen pixels per canvas unit on a screen of w x h pixels.
  float ScaleFor(int w, int h) const;
  /// The canvas size in canvas units on that screen.
  Vec2 SizeFor(int w, int h) const;
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  /// The pivot's offset from the anchor point: the object's local position (x, y).
  Vec2 anchoredPosition() const { return transform().localPosition().xy(); }
  void SetAnchoredPosition(Vec2 p);

  // Results of the last layout pass (the UI system lays out before input and before drawing).
  /// Size in canvas units.
  Vec2 size() const { return size_; }
  /// Maps this element's own frame (origin at the pivot, canvas units, y up) to screen pixels.
  const Affine& toScreen() const { return toScreen_; }
  /// The rect's corners on screen: bottom-left, bottom-right, top-right, top-left.
  void ScreenCorners(Vec2 out[4]) const;
  /// The rect's centre on screen.
  Vec2 ScreenCentre() const;
  /// Whether a screen point lies inside the rect (rotation and scale included).
  bool ContainsScreenPoint(Vec2 screen) const;
  /// The rect in the own frame: min corner (max = min + size).
  Vec2 localMin() const { return {-size_.x * pivot.x, -size_.y * pivot.y}; }
  /// Screen pixels per canvas unit of the canvas this element was laid out in.
  float canvasScale() const { return canvasScale_; }

 private:
  friend class UiSystem;
  Vec2 size_{};
  Affine toScreen_{};
  float canvasScale_ = 1;
};

enum class LayoutDirection { Row, Column };
enum class LayoutAlign { Start, Center, End };
template <>
struct EnumNames<LayoutDirection> {
  static constexpr std::pair<LayoutDirection, const char*> values[] = {{LayoutDirection::Row, "row"},
                                                                       {LayoutDirection::Column, "column"}};
};
template <>
struct EnumNames<LayoutAlign> {
  static constexpr std::pair<LayoutAlign, const char*> values[] = {
      {LayoutAlign::Start, "start"}, {LayoutAlign::Center, "center"}, {LayoutAlign::End, "end"}};
};

/// Arranges its active children in a row (left to right) or a column (top to bottom), each at its
/// own size (sizeDelta), `spacing` units apart, `padding` units from the start edge, aligned along
/// the main axis as `align` says and centred across it. It sets the children's anchors to the
/// parent's centre and their anchored positions; children's own values are overwritten.
class LayoutGroup : public Component {
 public:
  LayoutDirection direction = LayoutDirection::Row;
  float spacing = 10;
  float padding = 0;
  LayoutAlign align = LayoutAlign::Start;
};

/// A picture stretched over the element's rect; a plain rectangle of `color` without a sprite.
class Image : public Component, public Tintable, public SpriteHolder {
 public:
  SpriteRef sprite;
  Color color{};
  /// Takes pointer hits (and so blocks what lies below it).
  bool raycastTarget = true;

  Color tint() const override { return color; }
  void SetTint(Color c) override { color = c; }
  void SetDisplayedSprite(const SpriteRef& s) override { sprite = s; }
};

enum class VerticalAlign { Top, Middle, Bottom };
template <>
struct EnumNames<VerticalAlign> {
  static constexpr std::pair<VerticalAlign, const char*> values[] = {
      {VerticalAlign::Top, "top"}, {VerticalAlign::Middle, "middle"}, {VerticalAlign::Bottom, "bottom"}};
};

/// Text inside the element's rect, wrapped at its width. fontSize is in canvas units. With `rich`
/// the tags <b>, <i>, <color=#rrggbb>, <size=n> apply (see platform/render/text.h).
class Text : public Component, public Tintable {
 public:
  std::string text;
  float fontSize = 36;
  Color color{};
  bool bold = false;
  bool italic = false;
  bool rich = false;
  TextAlign align = TextAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool wrap = true;
  bool raycastTarget = false;
  /// Drawn as a ring around the glyphs when its alpha is above 0, so the text reads on any backdrop
  /// (HUD texts over the sky).
  Color outline{0, 0, 0, 0};

  Color tint() const override { return color; }
  void SetTint(Color c) override { color = c; }
  /// Sets the text (scripts; the registered operation takes a string).
  void SetText(const std::string& t) { text = t; }
};

/// An operation to call by name on a target object: every component of the target that has an
/// operation of that name gets it, with `argument` parsed for its argument type.
struct OperationBinding {
  Ref<SceneObject> target;
  std::string operation;
  std::string argument;
  /// Calls it; logs and returns false when the target is gone, nothing took it or the argument
  /// does not parse.
  bool Invoke() const;
};
template <>
struct FieldCodec<OperationBinding> {
  static void Load(const Json& j, OperationBinding& v, FieldReader& r);
  static Json Dump(const OperationBinding& v);
  static void Copy(const OperationBinding& s, OperationBinding& t, const CloneMap& map);
};

/// A press-and-release control. A pointer pressed on it sends onDown; releasing that pointer,
/// wherever it is, sends onUp; releasing it over the button also sends onClick. If the button is
/// disabled, deactivated or destroyed while pointers hold it, each holding pointer's onUp is sent
/// then, once, and the later release sends nothing.
class Button : public Behaviour {
 public:
  bool interactable = true;
  std::vector<OperationBinding> onClick;
  std::vector<OperationBinding> onDown;
  std::vector<OperationBinding> onUp;
  /// Code listeners, called after the bindings (not designer data: not copied).
  std::function<void()> clickListener;

  bool isHeld() const { return !heldBy_.empty(); }
  int holdCount() const { return static_cast<int>(heldBy_.size()); }
  bool IsHeldBy(int pointer) const;

  // Pointer entry points (the UI system calls them).
  void PointerDown(int pointer);
  /// Sends onUp if `pointer` holds the button; then onClick if `over`.
  void PointerUp(int pointer, bool over);

  void OnDisable() override;

 private:
  std::vector<int> heldBy_;
};

/// A value between minValue and maxValue, always clamped (also when the range changes). With
/// wholeNumbers the value rounds to integers. Pressing or dragging a pointer on it sets the value
/// from the pointer's position along its width. `fill`, if set, is stretched to show the value
/// (its anchorMax.x is set to the normalised value).
class Slider : public Component {
 public:
  Ref<RectTransform> fill;
  bool interactable = true;
  bool wholeNumbers = false;

  float value() const { return value_; }
  void SetValue(float v);
  float minValue() const { return min_; }
  void SetMinValue(float v);
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  /// (value - min) / (max - min), 0 for an empty range.
  float normalizedValue() const;
  void SetNormalizedValue(float t);

 private:
  float min_ = 0, max_ = 1, value_ = 0;
};

/// Implemented by world components that take pointer presses on their object (over its collider;
/// the physics module supplies the picking, see UiSystem::SetWorldPicker).
class WorldPointerTarget {
 public:
  virtual ~WorldPointerTarget() = default;
  virtual void OnWorldPointerDown(int pointer, Vec2 world) = 0;
  /// The release of a press this object took, wherever the pointer is then.
  virtual void OnWorldPointerUp(int pointer, Vec2 world) = 0;
};

/// Registers the UI component types. Safe to call more than once; calls RegisterRenderTypes.
void RegisterUiTypes();

}  // namespace platform

namespace platform {

/// A group of UI objects switched on and off as one (menus, pop-ups). Buttons bind to its
/// operations: Show and Hide switch the panel's object, Toggle flips it.
class Panel : public Component {
 public:
  void Show() { object().SetActive(true); }
  void Hide() { object().SetActive(false); }
  void Toggle() { object().SetActive(!object().activeSelf()); }
};

}  // namespace platform
