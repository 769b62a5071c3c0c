/*
 * Supplies the geometry, pointer reactions and registration behind the UI components. Affine maps
 * take a rect's own frame to screen pixels, and the rect queries read the size and map left by the
 * last layout pass, so they are only as current as that pass. A button turns presses and releases
 * into bindings, which call an operation by name on a target object. Slider setters all end in one
 * clamping function. Registration ties these types' fields and operations to their text names.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/ui/input_map.h"
#include "platform/ui/pager.h"

namespace platform {

// The right operand acts first: (m * n).Apply(p) equals m.Apply(n.Apply(p)), so a parent's map
// goes on the left. Translating by 10 times scaling by 2 sends x = 3 to 16; the other order gives
// 26.
Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::Inverse() const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The new translation is the old one passed through the inverted linear part and negated. With
  // scale 2 and tx 10, ia is 0.5 and the new tx is -5, so x = 10 maps back to 0.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Scales along the element's own axes first, then rotates: 90 degrees with s = (2, 1) takes (1, 0)
// to (0, 2).
Affine Affine::RotateScale(float degrees, Vec2 s) {
  float r = degrees * kDegToRad, cs = std::cos(r), sn = std::sin(r);
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, 0, 0};
}

float Canvas::ScaleFor(int w, int h) const {
  if (scaleMode == CanvasScale::MatchHeight) return h / kReferenceHeight;
  return std::min(w / kReferenceWidth, h / kReferenceHeight);
}

Vec2 Canvas::SizeFor(int w, int h) const {
  float s = ScaleFor(w, h);
  // A screen of zero width or height can give scale 0; an empty size is returned instead of
  // dividing by it.
  return s > 0 ? Vec2{w / s, h / s} : Vec2{};
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  // Only x and y are replaced; the object's local z has to survive the move.
  Vec3 l = transform().localPosition();
  transform().SetLocalPosition({p, l.z});
}

void RectTransform::ScreenCorners(Vec2 out[4]) const {
  Vec2 mn = localMin(), mx = mn + size_;
  out[0] = toScreen_.Apply({mn.x, mn.y});
  out[1] = toScreen_.Apply({mx.x, mn.y});
  out[2] = toScreen_.Apply({mx.x, mx.y});
  out[3] = toScreen_.Apply({mn.x, mx.y});
}

Vec2 RectTransform::ScreenCentre() const { return toScreen_.Apply(localMin() + size_ * 0.5f); }

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  // Taking the point back into the element's own frame reduces a rotated rect to a plain min/max
  // comparison. Points on the edges count as inside.
  Vec2 p = toScreen_.Inverse().Apply(screen);
  Vec2 mn = localMin(), mx = mn + size_;
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y;
}

// ---- bindings ----

bool OperationBinding::Invoke() const {
  if (!target) {
    Log::Warning("UI binding \"" + operation + "\": the target is gone");
    return false;
  }
  // Only std::invalid_argument becomes a warning and false. Another exception type passes through
  // to the caller and ends its loop over the remaining bindings.
  try {
    if (InvokeOnObject(*target, operation, argument) == 0) {
      Log::Warning("UI binding: \"" + target->Path() + "\" has no operation \"" + operation + "\"");
      return false;
    }
  } catch (const std::invalid_argument& e) {
    Log::Warning("UI binding \"" + operation + "\" on \"" + target->Path() + "\": " + e.what());
    return false;
  }
  return true;
}

void FieldCodec<OperationBinding>::Load(const Json& j, OperationBinding& v, FieldReader& r) {
  if (!j.is_object())
    r.Fail("expected a binding {\"target\": {...}, \"operation\": name, \"argument\": text}");
  if (j.contains("target")) FieldCodec<Ref<SceneObject>>::Load(j["target"], v.target, r);
  if (!j.contains("operation")) r.Fail("a binding needs an \"operation\"");
  FieldCodec<std::string>::Load(j["operation"], v.operation, r);
  // Numbers are kept as text, so 3 becomes "3" and 2.5 becomes "2.5". A missing or null argument
  // leaves v.argument as it was; a boolean, array or object is rejected.
  if (j.contains("argument")) {
    const Json& a = j["argument"];
    if (a.is_string())
      v.argument = a.get<std::string>();
    else if (a.is_number_integer())
      v.argument = std::to_string(a.get<long long>());
    else if (a.is_number())
      v.argument = a.dump();
    else if (!a.is_null())
      r.Fail("a binding's argument is a string or a number");
  }
}

Json FieldCodec<OperationBinding>::Dump(const OperationBinding& v) {
  // The argument is written as a string even if it was loaded from a number; Load accepts both
  // forms.
  return {{"target", FieldCodec<Ref<SceneObject>>::Dump(v.target)},
          {"operation", v.operation},
          {"argument", v.argument}};
}

void FieldCodec<OperationBinding>::Copy(const OperationBinding& s, OperationBinding& t, const CloneMap& map) {
  FieldCodec<Ref<SceneObject>>::Copy(s.target, t.target, map);
  t.operation = s.operation;
  t.argument = s.argument;
}

// ---- button ----

bool Button::IsHeldBy(int pointer) const {
  return std::find(heldBy_.begin(), heldBy_.end(), pointer) != heldBy_.end();
}

void Button::PointerDown(int pointer) {
  if (IsHeldBy(pointer)) return;
  // The hold is recorded before onDown is sent, so an operation that disables the button lets
  // OnDisable find this pointer and send its onUp.
  heldBy_.push_back(pointer);
  Ref<Button> self(this);
  for (std::size_t i = 0; i < onDown.size() && self; ++i) onDown[i].Invoke();
}

void Button::PointerUp(int pointer, bool over) {
  if (!IsHeldBy(pointer)) return;
  // The hold is dropped before onUp is sent. If an operation then disables the button, OnDisable
  // no longer finds this pointer and does not send onUp for it twice.
  heldBy_.erase(std::remove(heldBy_.begin(), heldBy_.end(), pointer), heldBy_.end());
  Ref<Button> self(this);
  // Copies: an operation may change or destroy this button.
  auto ups = onUp;
  for (auto& b : ups) b.Invoke();
  // Checked after the onUp operations, since they may have destroyed the button or cleared
  // interactable. A button made non-interactable during a press still gets its onUp, but no click.
  if (!over || !self || !interactable) return;
  auto clicks = onClick;
  auto listener = clickListener;
  for (auto& b : clicks) b.Invoke();
  if (listener) listener();
}

void Button::OnDisable() {
  std::vector<int> held;
  // Emptying heldBy_ first makes a later PointerUp for these pointers return early. With two
  // pointers holding, the onUp list runs twice.
  held.swap(heldBy_);
  auto ups = onUp;
  for (std::size_t i = 0; i < held.size(); ++i)
    for (auto& b : ups) b.Invoke();
}

// ---- slider ----

void Slider::SetValue(float v) {
  // NaN and infinities are ignored and the old value stays.
  if (!std::isfinite(v)) return;
  if (wholeNumbers) v = std::round(v);
  // The bounds are ordered here because min_ may exceed max_, for instance while a new range is
  // being set one end at a time.
  value_ = Clamp(v, std::min(min_, max_), std::max(min_, max_));
}
void Slider::SetMinValue(float v) {
  min_ = v;
  SetValue(value_);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  SetValue(value_);
}
// An empty range would divide by zero, so it gives 0. A reversed range works too: from 10 to 0, a
// value of 2.5 gives 0.75, and SetNormalizedValue(0.75) gives 2.5 again.
float Slider::normalizedValue() const {
  return max_ == min_ ? 0.0f : Clamp01((value_ - min_) / (max_ - min_));
}
void Slider::SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * Clamp01(t)); }

// ---- registration ----

void RegisterUiTypes() {
  RegisterRenderTypes();
  auto& r = TypeRegistry::Get();
  r.Register<Canvas, Component>("Canvas", [](TypeBuilder<Canvas>& t) {
    t.Field("scaleMode", &Canvas::scaleMode);
    t.Field("sortingOrder", &Canvas::sortingOrder);
  });
  // The size and screen map are absent because layout computes them, and the anchored position
  // because it lives in the object's local position.
  r.Register<RectTransform, Component>("RectTransform", [](TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
  });
  r.Register<LayoutGroup, Component>("LayoutGroup", [](TypeBuilder<LayoutGroup>& t) {
    t.Field("direction", &LayoutGroup::direction);
    t.Field("spacing", &LayoutGroup::spacing);
    t.Field("padding", &LayoutGroup::padding);
    t.Field("align", &LayoutGroup::align);
  });
  r.Register<Image, Component>("Image", [](TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite);
    t.Field("color", &Image::color);
    t.Field("raycastTarget", &Image::raycastTarget);
  });
  r.Register<Text, Component>("Text", [](TypeBuilder<Text>& t) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("color", &Text::color);
    t.Field("bold", &Text::bold);
    t.Field("italic", &Text::italic);
    t.Field("rich", &Text::rich);
    t.Field("align", &Text::align);
    t.Field("verticalAlign", &Text::verticalAlign);
    t.Field("wrap", &Text::wrap);
    t.Field("outline", &Text::outline);
    t.Field("raycastTarget", &Text::raycastTarget);
    // Lets an OperationBinding name "SetText" and pass its argument as the new text.
    t.Operation("SetText", &Text::SetText);
  });
  r.Register<Button, Behaviour>("Button", [](TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable);
    t.Field("onClick", &Button::onClick);
    t.Field("onDown", &Button::onDown);
    t.Field("onUp", &Button::onUp);
  });
  // The range and value go through setters, not raw members, so clamping applies. From the
  // defaults, loading 5, 10 and 7 moves the value from 0 to 1, then 5, then 7. wholeNumbers also
  // comes before the value, so rounding is already in force when it arrives.
  r.Register<Slider, Component>("Slider", [](TypeBuilder<Slider>& t) {
    t.Field("fill", &Slider::fill);
    t.Field("interactable", &Slider::interactable);
    t.Field("wholeNumbers", &Slider::wholeNumbers);
    // Range before value, so a loaded value is clamped to the loaded range.
    t.Property("minValue", &Slider::minValue, &Slider::SetMinValue);
    t.Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
    t.Property("value", &Slider::value, &Slider::SetValue);
    t.Operation("SetValue", &Slider::SetValue);
  });
  r.Register<Panel, Component>("Panel", [](TypeBuilder<Panel>& t) {
    t.Operation("Show", &Panel::Show);
    t.Operation("Hide", &Panel::Hide);
    t.Operation("Toggle", &Panel::Toggle);
  });
  RegisterInputMapTypes();
  RegisterPagerTypes();
}

}  // namespace platform
