/*
 * Drives the UI system through rendered frames and checks layout, painting, presses, sliders,
 * scripted input, animation and key events. The fixture builds a fresh screen with a canvas and
 * one object that logs what buttons call on it; a test adds elements, queues pointer events or
 * feeds SDL events, then runs a frame so that they take effect. Results are read from the log,
 * from component state or from captured pixels. Canvas positions are in units of a 1920 x 1080
 * reference with y up, while screen positions are in pixels with y down, so most expected numbers
 * carry a scale and a flipped sign.
 */
#include <SDL2/SDL.h>

#include <tuple>

#include "../render/render_fixture.h"
#include "platform/core/input.h"
#include "platform/core/script.h"
#include "platform/render/animator.h"
#include "platform/ui/ui_system.h"

namespace platform::test {
namespace {

// Records the operations buttons call on it: "Down:gas", "Up:gas", "Click:menu".
class Recorder : public Behaviour {
 public:
  // Static, so a test can read it without finding the instance, and so it outlives the scenes that
  // StartUi builds. It has to be cleared by hand, between tests and between the phases of one
  // test.
  static inline std::vector<std::string> log;
  void Down(const std::string& a) { log.push_back("Down:" + a); }
  void Up(const std::string& a) { log.push_back("Up:" + a); }
  void Click(const std::string& a) { log.push_back("Click:" + a); }
  // Takes an int where the others take a string, so a binding's text argument has to be converted
  // before the call.
  void Count(int n) { log.push_back("Count:" + std::to_string(n)); }
};

// Shared set-up for the UI tests: a screen of a chosen size, a "HUD" canvas to build under and a
// "Controls" object whose Recorder the buttons call.
class UiTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RegisterUiTypes();
    // Bindings name their operation as text, so the Recorder's methods must be registered under
    // these names before a button can call them.
    TypeRegistry::Get().Register<Recorder, Behaviour>("TestRecorder", [](TypeBuilder<Recorder>& t) {
      t.Operation("Down", &Recorder::Down);
      t.Operation("Up", &Recorder::Up);
      t.Operation("Click", &Recorder::Click);
      t.Operation("Count", &Recorder::Count);
    });
    Recorder::log.clear();
    StartUi(1280, 720);
  }
  // Builds the screen at the given size. SetUp has already done this at 1280 x 720, so a test
  // needing another size calls it again, and may do so in a loop. Each call reassigns `controls`
  // and `canvas`, so elements must be made after it, not before.
  void StartUi(int w, int h) {
    ui.reset();
    Start(w, h);
    ui = std::make_unique<UiSystem>(renderer.get());
    runtime->AddSubsystem(ui.get());
    MakeCamera(5);
    auto rec = std::make_unique<SceneObject>("Controls");
    rec->Add<Recorder>();
    controls = runtime->AddToScene(std::move(rec));
    auto c = std::make_unique<SceneObject>("HUD");
    c->Add<Canvas>();
    c->Add<RectTransform>();
    canvas = runtime->AddToScene(std::move(c));
  }
  // The runtime was given a raw pointer to `ui`, and `ui` a raw pointer to the renderer, so they
  // are taken down in that order, before the base fixture.
  void TearDown() override {
    runtime.reset();
    ui.reset();
    RenderTest::TearDown();
  }
  // Makes a child with a coloured image. Anchors are fractions of the parent, with (0, 0) at the
  // bottom left. Where the two anchors meet, `size` is the element's size; where they differ, it
  // is added to the span between them, so anchors {0, 1} and {1, 1} with size {0, 100} give a
  // full-width bar 100 high.
  SceneObject* Element(SceneObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                       Vec2 pivot, Vec2 pos, Vec2 size, Color colour = kRed) {
    SceneObject* o = parent->CreateChild(name);
    auto* rt = o->Add<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    o->Add<Image>()->color = colour;
    return o;
  }
  // A button placed from the parent's centre. All three events carry the same `arg`, so a log
  // entry such as "Up:gas" tells both the event and the button.
  Button* MakeButton(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                     const std::string& arg) {
    SceneObject* o = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    auto* b = o->Add<Button>();
    b->onDown = {{Ref<SceneObject>(controls), "Down", arg}};
    b->onUp = {{Ref<SceneObject>(controls), "Up", arg}};
    b->onClick = {{Ref<SceneObject>(controls), "Click", arg}};
    return b;
  }
  // The centre in screen pixels, ready to be queued as a pointer position. Layout runs first
  // because the element may have been made or moved since the last frame.
  Vec2 Centre(SceneObject* o) {
    ui->Layout();
    return o->Get<RectTransform>()->ScreenCentre();
  }
  std::vector<std::string> Log() { return Recorder::log; }

  std::unique_ptr<UiSystem> ui;
  // Not owned: the scene holds both objects, and these are replaced whenever StartUi runs.
  SceneObject* controls = nullptr;
  SceneObject* canvas = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(UiTest, BottomRightImageStaysInTheCornerAtBothSizes) {
  for (auto [w, h] : {std::pair{1280, 720}, {800, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    StartUi(w, h);
    Element(canvas, "Corner", {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {200, 100});
    // The smaller ratio wins, so the whole reference area fits: 1280 x 720 gives 0.667, and 800 x
    // 600 gives min(0.417, 0.556) = 0.417.
    const float s = std::min(w / 1920.0f, h / 1080.0f);
    Pixels p = renderer->Capture();
    // The image sits 20 units in from the right and bottom and is 200 x 100, so its far edges are
    // 220 and 120 units in. At 1280 x 720 that puts the right edge at 1266 and the left at 1133.
    const int right = static_cast<int>(w - 20 * s), bottom = static_cast<int>(h - 20 * s);
    const int left = static_cast<int>(w - 220 * s), top = static_cast<int>(h - 120 * s);
    // Each probe stands two pixels inside or outside an edge, which leaves room for rounding the
    // edge to a whole pixel.
    EXPECT_TRUE(Near(p.At(right - 2, bottom - 2), kRed));
    EXPECT_TRUE(Near(p.At(left + 2, top + 2), kRed));
    EXPECT_TRUE(Near(p.At(right + 2, bottom - 2), kBackground));
    EXPECT_TRUE(Near(p.At(right - 2, bottom + 2), kBackground));
    EXPECT_TRUE(Near(p.At(left - 2, top + 2), kBackground));
    EXPECT_TRUE(Near(p.At(left + 2, top - 2), kBackground));
  }
}

TEST_F(UiTest, LayoutScalesFromTheReferenceSize) {
  // A full-width bar of fixed height and a centred box, at three screens and both scale modes.
  struct Case {
    int w, h;
    CanvasScale mode;
    float scale;
  };
  // 800 x 600 appears twice because its two ratios differ: Min takes the width's 0.417 and
  // MatchHeight the height's 0.556. On the 16:9 screens the two modes would agree.
  for (Case c : {Case{1920, 1080, CanvasScale::Min, 1}, Case{1280, 720, CanvasScale::Min, 2.0f / 3},
                 Case{800, 600, CanvasScale::Min, 800 / 1920.0f},
                 Case{800, 600, CanvasScale::MatchHeight, 600 / 1080.0f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    StartUi(c.w, c.h);
    canvas->Get<Canvas>()->scaleMode = c.mode;
    SceneObject* bar = Element(canvas, "Bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
    SceneObject* box = Element(canvas, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {200, 200});
    ui->Layout();
    // Corner 0 is the bottom left, 2 the top right and 3 the top left.
    Vec2 corners[4];
    bar->Get<RectTransform>()->ScreenCorners(corners);
    EXPECT_NEAR(corners[3].x, 0, 0.01f);  // top-left at the screen's top-left
    EXPECT_NEAR(corners[3].y, 0, 0.01f);
    EXPECT_NEAR(corners[2].x, c.w, 0.01f);            // full width
    EXPECT_NEAR(corners[0].y, 100 * c.scale, 0.01f);  // 100 units high
    box->Get<RectTransform>()->ScreenCorners(corners);
    // The box's centre is 300 units right of the middle and it is 200 wide, so its left edge is at
    // 200 units: 400 + 200 x 0.417 = 483.3 on the 800-wide screen with Min.
    EXPECT_NEAR(corners[0].x, c.w / 2.0f + 200 * c.scale, 0.01f);
    EXPECT_NEAR(corners[2].x - corners[0].x, 200 * c.scale, 0.01f);
    EXPECT_NEAR(corners[0].y, c.h / 2.0f + 100 * c.scale, 0.01f);
  }
}

TEST_F(UiTest, RowAndColumnContainersAndRotationAboutThePivot) {
  // At the reference size the scale is 1, so units and pixels are the same in the sums below.
  StartUi(1920, 1080);
  SceneObject* row = Element(canvas, "Stages", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 200});
  auto* g = row->Add<LayoutGroup>();
  g->spacing = 20;
  g->align = LayoutAlign::Center;
  for (int i = 0; i < 3; ++i)
    Element(row, "Icon" + std::to_string(i), {0, 0}, {0, 0}, {0.5f, 0.5f}, {999, 999}, {100, 50});
  ui->Layout();
  // 3 x 100 + 2 x 20 = 340 wide, centred on x = 960: icons centred at 960 - 120, 960, 960 + 120.
  for (int i = 0; i < 3; ++i) {
    Vec2 c = row->transform().Child(i)->object().Get<RectTransform>()->ScreenCentre();
    EXPECT_NEAR(c.x, 960 - 120 + 120 * i, 0.01f);
    EXPECT_NEAR(c.y, 540, 0.01f);
  }
  // The same children are laid out again with new settings, so nothing may stick from the row.
  // Their centres should come to y = 475, 545 and 615.
  g->direction = LayoutDirection::Column;
  g->align = LayoutAlign::Start;
  g->padding = 10;
  ui->Layout();
  // From the top of the 200-high container (y = 440 on screen) down: 10 padding, then 50 + 20 each.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(row->transform().Child(i)->object().Get<RectTransform>()->ScreenCentre().y,
                440 + 10 + 25 + 70 * i, 0.01f);

  // A needle pivoting at its bottom end, turned 90 degrees: it now points left of the pivot.
  SceneObject* needle =
      Element(canvas, "Needle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, -300}, {20, 200});
  // The pivot is at (960, 840). Upright, the needle covers y from 640 to 840; turned, it covers x
  // from 760 to 960. The first point checked lies on the turned needle, and the second is where
  // the upright one would have been.
  needle->transform().SetLocalRotation(90);
  ui->Layout();
  auto* rt = needle->Get<RectTransform>();
  EXPECT_TRUE(rt->ContainsScreenPoint({960 - 150, 540 + 300}));
  EXPECT_FALSE(rt->ContainsScreenPoint({960, 540 + 300 - 150}));
  EXPECT_NEAR(rt->ScreenCentre().x, 960 - 100, 0.01f);
}

TEST_F(UiTest, ClickOnOverlappingButtonsReachesOnlyTheFrontOne) {
  MakeButton(canvas, "Back", {0, 0}, {300, 300}, "back");
  Button* front = MakeButton(canvas, "Front", {50, 0}, {300, 300}, "front");
  // With a scale of 0.667, Back spans x from 540 to 740 and Front from 573 to 773; this point is
  // at about 613. The later sibling is the one in front.
  Vec2 p = Centre(&front->object()) - Vec2{60, 0};  // inside both
  // Press and release are queued together, so a tap shorter than a frame must still give down, up
  // and click, in that order.
  ui->QueuePointerDown(0, p);
  ui->QueuePointerUp(0, p);
  runtime->Frame(1.0f / 60);
  EXPECT_EQ(Log(), (Strings{"Down:front", "Up:front", "Click:front"}));
  // A plain image in front blocks presses to the button under it.
  Recorder::log.clear();
  Element(canvas, "Cover", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 1000}, {0, 0, 0, 0.5f});
  ui->QueuePointerDown(0, p);
  ui->QueuePointerUp(0, p);
  runtime->Frame(1.0f / 60);
  EXPECT_TRUE(Log().empty());
}

TEST_F(UiTest, TwoPointersHoldTwoButtonsAtOnce) {
  Button* gas = MakeButton(canvas, "Gas", {500, -300}, {200, 200}, "gas");
  Button* brake = MakeButton(canvas, "Brake", {-500, -300}, {200, 200}, "brake");
  ui->QueuePointerDown(1000, Centre(&gas->object()));
  ui->QueuePointerDown(1001, Centre(&brake->object()));
  runtime->Frame(1.0f / 60);
  EXPECT_TRUE(gas->isHeld());
  EXPECT_TRUE(brake->isHeld());
  EXPECT_EQ(Log(), (Strings{"Down:gas", "Down:brake"}));
  ui->QueuePointerUp(1000, Centre(&gas->object()));
  runtime->Frame(1.0f / 60);
  EXPECT_FALSE(gas->isHeld());
  EXPECT_TRUE(brake->isHeld());
  ui->QueuePointerUp(1001, Centre(&brake->object()));
  runtime->Frame(1.0f / 60);
  // The log was not cleared in between, so this is the whole history: releasing one pointer ends
  // its own button's hold and leaves the other's alone.
  EXPECT_EQ(Log(), (Strings{"Down:gas", "Down:brake", "Up:gas", "Click:gas", "Up:brake", "Click:brake"}));
}

TEST_F(UiTest, HeldButtonSendsItsPointerUpOnceHoweverItEnds) {
  Button* a = MakeButton(canvas, "A", {-400, 0}, {200, 200}, "a");
  Button* b = MakeButton(canvas, "B", {0, 0}, {200, 200}, "b");
  Button* c = MakeButton(canvas, "C", {400, 0}, {200, 200}, "c");
  // Taken while all three buttons exist, since B's position is still needed after B is destroyed.
  Vec2 pa = Centre(&a->object()), pb = Centre(&b->object()), pc = Centre(&c->object());
  ui->QueuePointerDown(1, pa);
  ui->QueuePointerDown(2, pb);
  ui->QueuePointerDown(3, pc);
  runtime->Frame(1.0f / 60);
  // A: released far off it. B: destroyed while held. C: its object switched off while held.
  ui->QueuePointerUp(1, {5, 5});
  Destroy(&b->object());
  c->object().SetActive(false);
  runtime->Frame(1.0f / 60);
  ui->QueuePointerUp(2, pb);
  ui->QueuePointerUp(3, pc);
  runtime->Frame(1.0f / 60);
  runtime->Frame(1.0f / 60);
  // One up for each button and no click, as none was released over itself while still there. The
  // late releases of pointers 2 and 3 and the spare frame must add nothing.
  EXPECT_EQ(Log(), (Strings{"Down:a", "Down:b", "Down:c", "Up:c", "Up:a", "Up:b"}));
}

TEST_F(UiTest, SliderClampsAndFollowsThePointer) {
  SceneObject* o = Element(canvas, "Progress", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 50});
  auto* s = o->Add<Slider>();
  SceneObject* fill = Element(o, "Fill", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}, kGreen);
  s->fill = Ref<RectTransform>(fill->Get<RectTransform>());
  s->SetMaxValue(200);
  // The order matters for NAN: it comes after 250, and the value must still be the 200 which that
  // step left.
  for (auto [in, out] : {std::pair{50.0f, 50.0f}, {-10.0f, 0.0f}, {250.0f, 200.0f}, {NAN, 200.0f}}) {
    s->SetValue(in);
    EXPECT_FLOAT_EQ(s->value(), out) << in;
  }
  s->SetMaxValue(120);  // a narrower range re-clamps
  EXPECT_FLOAT_EQ(s->value(), 120);
  // Through the registry as content would set it.
  struct Reader : FieldReader {
    // A failed load throws and so fails the test. Deferred work runs at once, and no object needs
    // resolving because the field is a plain number.
    [[noreturn]] void Fail(const std::string& r) override { throw std::runtime_error(r); }
    void Defer(std::function<void()> fn) override { fn(); }
    SceneObject* ResolveObject(const Json&) override { return nullptr; }
  } reader;
  // Loading by field name must clamp as SetValue does: -5 becomes 0.
  TypeRegistry::Get().Find("Slider")->FindField("value")->load(*s, Json(-5), reader);
  EXPECT_FLOAT_EQ(s->value(), 0);
  // A press at three quarters of its width.
  Vec2 c = Centre(o);
  float k = 720 / 1080.0f;
  // The slider is 1000 units wide, so 250 right of its centre is 750 / 1000 of the way along, and
  // 0.75 x 120 = 90.
  ui->QueuePointerDown(0, {c.x + 250 * k, c.y});
  runtime->Frame(1.0f / 60);
  EXPECT_NEAR(s->value(), 90, 0.5f);
  // The pointer is dragged far past the left end before release: the held slider keeps following
  // it, and the value stops at 0.
  ui->QueuePointerMove(0, {c.x - 5000, c.y});
  ui->QueuePointerUp(0, {c.x - 5000, c.y});
  runtime->Frame(1.0f / 60);
  EXPECT_FLOAT_EQ(s->value(), 0);
  s->SetValue(60);  // half: the fill covers the left half
  Pixels p = renderer->Capture();
  EXPECT_TRUE(Near(p.At(static_cast<int>(c.x - 200 * k), static_cast<int>(c.y)), kGreen));
  EXPECT_TRUE(Near(p.At(static_cast<int>(c.x + 200 * k), static_cast<int>(c.y)), kRed));
}

TEST_F(UiTest, CyrillicAndRichTextPaintInsideTheirRect) {
  SceneObject* o = canvas->CreateChild("Title");
  auto* rt = o->Add<RectTransform>();
  rt->sizeDelta = {800, 200};
  auto* t = o->Add<Text>();
  t->text = "Гараж <color=#00ff00>Зомби</color> <b>жёлтый</b>";
  t->rich = true;
  t->fontSize = 60;
  t->color = kRed;
  t->align = TextAlign::Center;
  Pixels p = renderer->Capture();
  ui->Layout();
  Vec2 c[4];
  rt->ScreenCorners(c);
  int inside = 0, green = 0, outside = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Color px = p.At(x, y);
      // Pixels with neither strong red nor strong green count as background; the rest are taken as
      // text.
      if (px.r < 0.5f && px.g < 0.5f) continue;
      // Screen y grows downwards, so corner 2 holds the smaller y and corner 0 the larger.
      bool in = x >= c[0].x && x <= c[2].x && y >= c[2].y && y <= c[0].y;
      (in ? inside : outside)++;
      if (in && px.g > 0.5f && px.r < 0.3f) ++green;
    }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(green, 200);  // the colour tag took effect
  EXPECT_EQ(outside, 0);
  auto spans = ParseRichText(t->text, TextSpan{"", false, false, 60, kRed});
  // The spans are "Гараж ", "Зомби", the lone space between the tags, and "жёлтый"; the space
  // counts, which puts the bold word at index 3.
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[1].text, "Зомби");
  EXPECT_TRUE(Near(spans[1].color, kGreen));
  EXPECT_TRUE(spans[3].bold);
  // Closing a tag brings back the base style, so "c" is 30 high again after the 80 of "B".
  auto sized = ParseRichText("a<size=80>B</size><i>c</i><x>", TextSpan{"", false, false, 30, kRed});
  ASSERT_EQ(sized.size(), 4u);
  EXPECT_FLOAT_EQ(sized[1].size, 80);
  EXPECT_FLOAT_EQ(sized[2].size, 30);
  EXPECT_TRUE(sized[2].italic);
  EXPECT_EQ(sized[3].text, "<x>");  // not a tag: shown as written
  EXPECT_FALSE(sized[3].italic);
}

TEST_F(UiTest, AnOutlineRingsTheGlyphsSoAWhiteTextReadsOnWhite) {
  SceneObject* back = Element(canvas, "Sky", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, Color{1, 1, 1, 1});
  SceneObject* o = back->CreateChild("Coins");
  auto* rt = o->Add<RectTransform>();
  rt->sizeDelta = {600, 200};
  auto* t = o->Add<Text>();
  t->text = "1500";
  t->fontSize = 100;
  t->color = Color{1, 1, 1, 1};
  t->align = TextAlign::Center;
  // The transparent outline goes first as a baseline: with no dark pixels there, the ones counted
  // in the second pass can come only from the outline.
  for (const auto& [outline, dark] :
       {std::pair{Color{0, 0, 0, 0}, false}, std::pair{Color{0, 0, 0, 1}, true}}) {
    t->outline = outline;
    Pixels p = renderer->Capture();
    ui->Layout();
    Vec2 c[4];
    rt->ScreenCorners(c);
    int darkPixels = 0;  // inside the text's rect
    for (int y = static_cast<int>(c[2].y); y < static_cast<int>(c[0].y); ++y)
      for (int x = static_cast<int>(c[0].x); x < static_cast<int>(c[2].x); ++x)
        darkPixels += p.At(x, y).r < 0.4f;
    if (dark)
      EXPECT_GT(darkPixels, 300) << "the ring around the digits";
    else
      EXPECT_EQ(darkPixels, 0) << "white on white";
  }
}

TEST_F(UiTest, AnimatorDrivesUiElements) {
  SceneObject* o = Element(canvas, "Warning", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  auto* anim = o->Add<Animator>();
  AnimState blink{"Blink", true, 0, "", 1, {}};
  blink.tracks.push_back({"", AnimProperty::Color, {{0, kRed, {}}, {1, kBlue, {}}}});
  blink.tracks.push_back({"", AnimProperty::Position, {{0, {0, 0, 0, 0}, {}}, {1, {200, 0, 0, 0}, {}}}});
  anim->states = {blink};
  anim->Play("Blink");
  // Advanced directly rather than by a frame, so the time is exactly halfway between the keys:
  // half red and half blue, and 100 of the 200 units across.
  anim->Advance(0.5f);
  EXPECT_TRUE(Near(o->Get<Image>()->color, {0.5f, 0, 0.5f, 1}));
  EXPECT_NEAR(Centre(o).x, 640 + 100 * 720 / 1080.0f, 0.01f);
}

TEST_F(UiTest, ScriptedClickGoesThroughHitTesting) {
  Button* menu = MakeButton(canvas, "Menu", {0, 0}, {200, 200}, "menu");
  MakeButton(canvas, "Gas", {500, 0}, {200, 200}, "gas");
  // Needed before the script runs, as it makes the script's click, down and up known to the UI.
  ui->RegisterInputActions();
  InputScript script;
  script.Parse("0 click HUD/Menu\n0.1 down Gas\n0.2 up Gas\n");
  double t = 0;
  // Twenty frames reach about 0.32 s, past the last line at 0.2 s. Each turn runs the due lines
  // first, so the frame after them handles their presses.
  for (int i = 0; i < 20; ++i, t += 1.0 / 60) {
    script.RunDue(t);
    runtime->Frame(1.0f / 60);
  }
  EXPECT_EQ(Log(), (Strings{"Down:menu", "Up:menu", "Click:menu", "Down:gas", "Up:gas", "Click:gas"}));
  // Covered by another button, a scripted click on Menu lands on the one in front.
  Recorder::log.clear();
  MakeButton(canvas, "Popup", {0, 0}, {400, 400}, "popup");
  script.Parse("0 click Menu\n");
  script.RunDue(0);
  runtime->Frame(1.0f / 60);
  EXPECT_EQ(Log(), (Strings{"Down:popup", "Up:popup", "Click:popup"}));
  (void)menu;
  InputScript bad;
  bad.Parse("0 click Nowhere\n");
  // Parse accepts an unknown name; the throw comes when the line falls due and its target is
  // looked up.
  EXPECT_THROW(bad.RunDue(0), std::invalid_argument);
}

TEST_F(UiTest, ListsActiveClickableButtons) {
  MakeButton(canvas, "Gas", {500, 0}, {200, 200}, "gas");
  Button* hidden = MakeButton(canvas, "Hidden", {0, 0}, {200, 200}, "x");
  hidden->object().SetActive(false);
  Button* off = MakeButton(canvas, "Off", {0, 300}, {200, 200}, "x");
  off->interactable = false;
  // A switched-off object and a button that is not interactable are both left out, so one entry of
  // three remains.
  Json list = ui->ListClickable();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["path"], "HUD/Gas");
  EXPECT_EQ(list[0]["components"], Json::array({"RectTransform", "Image", "Button"}));
  EXPECT_EQ(list[0]["operations"], Json::array({"Click", "Down", "Up"}));
  EXPECT_EQ(list[0]["bindings"][1],
            (Json{{"event", "down"}, {"target", "Controls"}, {"operation", "Down"}, {"argument", "gas"}}));
}

TEST_F(UiTest, BindingArgumentsParseForTheOperationsType) {
  Button* b = MakeButton(canvas, "Add", {0, 0}, {200, 200}, "x");
  b->onClick = {{Ref<SceneObject>(controls), "Count", "7"}, {Ref<SceneObject>(controls), "Count", "seven"}};
  // Without these, MakeButton's own down and up bindings would add entries to the log.
  b->onDown.clear();
  b->onUp.clear();
  ui->QueuePointerDown(0, Centre(&b->object()));
  ui->QueuePointerUp(0, Centre(&b->object()));
  runtime->Frame(1.0f / 60);
  EXPECT_EQ(Log(), (Strings{"Count:7"}));  // the second does not parse as an int: logged, not called
}

// Behaviour lets it be attached to a scene object, and WorldPointerTarget lets it receive presses
// that the UI did not take. The pointer's id goes into each event, so the test can tell whose
// press arrived.
class WorldTouch : public Behaviour, public WorldPointerTarget {
 public:
  std::vector<std::string> events;
  void OnWorldPointerDown(int p, Vec2) override { events.push_back("down" + std::to_string(p)); }
  void OnWorldPointerUp(int p, Vec2) override { events.push_back("up" + std::to_string(p)); }
};

TEST_F(UiTest, PressesThatMissTheUiReachWorldObjects) {
  auto o = std::make_unique<SceneObject>("Crate");
  o->transform().SetLocalPosition({2, 0, 0});
  auto* touch = o->Add<WorldTouch>();
  runtime->AddToScene(std::move(o));
  MakeButton(canvas, "Gas", {-500, 0}, {200, 200}, "gas");
  Vec2 picked{};
  // The picker turns a world position into the object there, or null for none. It also stores the
  // position, so the conversion from pixels can be checked.
  ui->SetWorldPicker([&](Vec2 w) -> SceneObject* {
    picked = w;
    return std::fabs(w.x - 2) < 0.5f && std::fabs(w.y) < 0.5f ? &touch->object() : nullptr;
  });
  // The camera shows 5 units above and below its centre, so 720 pixels cover 10 units, 72 each,
  // and the crate at x = 2 is at pixel 784.
  Vec2 crate{640 + 2 * 72, 360};
  ui->QueuePointerDown(7, crate);
  runtime->Frame(1.0f / 60);
  EXPECT_NEAR(picked.x, 2, 1e-3f);
  ui->QueuePointerUp(7, {10, 10});      // released elsewhere: still to the crate
  // Pointer 8 goes down on nothing, so its release over the crate must not reach the crate: the
  // press decides who gets the release.
  ui->QueuePointerDown(8, {640, 100});  // empty world
  ui->QueuePointerUp(8, crate);
  runtime->Frame(1.0f / 60);
  EXPECT_EQ(touch->events, (Strings{"down7", "up7"}));
}

TEST_F(UiTest, APortraitScreenShowsTheLandscapeGameLetterboxed) {
  // 720 x 1280: the game is drawn 720 x 405 across the middle, bars above and below; the canvas and
  // the world both live in that strip.
  for (auto [w, h, top, bottom] : {std::tuple{1280, 1024, 0, 1024}, {720, 1280, 438, 843}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // At 1280 x 1024 the whole screen is used, although it is taller than 16:9. At 720 x 1280 the
    // strip would start at (1280 - 405) / 2 = 437.5, and whole pixels make it 438 to 843.
    const Rect port = GameViewport(w, h);
    EXPECT_FLOAT_EQ(port.min.y, top);
    EXPECT_FLOAT_EQ(port.max.y, bottom);
    EXPECT_FLOAT_EQ(port.size().x, w);
  }
  StartUi(720, 1280);
  // A colour of its own for the world, so that it can be told from the bars, which stay
  // kBackground.
  Camera::main()->background = kBlue;
  Element(canvas, "Corner", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100});  // 37.5 px at 720 / 1920
  Pixels p = renderer->Capture();
  auto say = [](Color c) {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
  };
  EXPECT_TRUE(Near(p.At(360, 200), kBackground)) << "the bar above: " << say(p.At(360, 200));
  EXPECT_TRUE(Near(p.At(360, 1100), kBackground)) << "the bar below";
  EXPECT_TRUE(Near(p.At(360, 640), kBlue)) << "the world in the middle";
  EXPECT_TRUE(Near(p.At(10, 835), kRed)) << "the canvas's bottom-left corner is the strip's";
  EXPECT_TRUE(Near(p.At(10, 850), kBackground));
  // A press in the strip's centre reaches the world at the camera's centre; 5 units up is its top edge.
  Vec2 picked{99, 99};
  ui->SetWorldPicker([&](Vec2 at) -> SceneObject* {
    picked = at;
    return nullptr;
  });
  // 640.5 is the middle of the strip, (438 + 843) / 2.
  ui->QueuePointerDown(3, {360, 640.5f});
  runtime->Frame(1.0f / 60);
  EXPECT_NEAR(picked.x, 0, 0.05f);
  EXPECT_NEAR(picked.y, 0, 0.05f);
  ui->QueuePointerDown(4, {360, 438});
  runtime->Frame(1.0f / 60);
  EXPECT_NEAR(picked.y, 5, 0.05f);
}

TEST_F(UiTest, KeyboardEventsReachTheKeyboard) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_G;
  ui->HandleSdlEvent(e);
  runtime->Frame(1.0f / 60);
  EXPECT_TRUE(Keyboard::Pressed(Key::G));
  EXPECT_TRUE(Keyboard::Held(Key::G));
  // No new event arrives before this frame, so it separates the two states: Pressed lasts for one
  // frame, Held until the key comes up.
  runtime->Frame(1.0f / 60);
  EXPECT_FALSE(Keyboard::Pressed(Key::G));
  EXPECT_TRUE(Keyboard::Held(Key::G));
  e.type = SDL_KEYUP;
  ui->HandleSdlEvent(e);
  runtime->Frame(1.0f / 60);
  EXPECT_FALSE(Keyboard::Held(Key::G));
  EXPECT_TRUE(Keyboard::Released(Key::G));
}

TEST_F(UiTest, FingersAreSeparatePointers) {
  Button* gas = MakeButton(canvas, "Gas", {500, 0}, {200, 200}, "gas");
  Button* brake = MakeButton(canvas, "Brake", {-500, 0}, {200, 200}, "brake");
  // SDL gives finger positions as fractions of the window, so pixels are divided by the 1280 x 720
  // that SetUp started with.
  auto finger = [&](Uint32 type, SDL_FingerID id, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / 1280;
    e.tfinger.y = at.y / 720;
    ui->HandleSdlEvent(e);
  };
  finger(SDL_FINGERDOWN, 11, Centre(&gas->object()));
  finger(SDL_FINGERDOWN, 12, Centre(&brake->object()));
  runtime->Frame(1.0f / 60);
  EXPECT_TRUE(gas->isHeld() && brake->isHeld());
  // The second finger lifts first, so the release must be matched by finger id and not by the
  // order of the presses.
  finger(SDL_FINGERUP, 12, Centre(&brake->object()));
  runtime->Frame(1.0f / 60);
  EXPECT_TRUE(gas->isHeld());
  EXPECT_FALSE(brake->isHeld());
}

}  // namespace
}  // namespace platform::test
