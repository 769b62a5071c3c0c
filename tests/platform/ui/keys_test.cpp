// Keys and gamepads on the UI: action buttons pressed like a finger, the menu focus, and SDL's virtual
// game controller turned into keys.
#include <SDL2/SDL.h>

#include "../render/render_fixture.h"
#include "platform/core/input.h"
#include "platform/ui/gamepads.h"
#include "platform/ui/input_map.h"
#include "platform/ui/ui_system.h"

namespace platform::test {
namespace {

class Recorder : public Behaviour {
 public:
  static inline std::vector<std::string> log;
  void Down(const std::string& a) { log.push_back("Down:" + a); }
  void Up(const std::string& a) { log.push_back("Up:" + a); }
  void Click(const std::string& a) { log.push_back("Click:" + a); }
};

using Strings = std::vector<std::string>;

class KeysTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RegisterUiTypes();
    TypeRegistry::Get().Register<Recorder, Behaviour>("KeysTestRecorder", [](TypeBuilder<Recorder>& t) {
      t.Operation("Down", &Recorder::Down);
      t.Operation("Up", &Recorder::Up);
      t.Operation("Click", &Recorder::Click);
    });
    Recorder::log.clear();
    Keyboard::Reset();
    InputMap::Reset();
    InputMap::Bind("gas", {Key::Right, Key::PadRightTrigger});
    InputMap::Bind("pause", {Key::Escape});
    Start(1280, 720);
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
  void TearDown() override {
    runtime.reset();
    ui.reset();
    InputMap::Reset();
    Keyboard::Reset();
    RenderTest::TearDown();
  }
  Button* MakeButton(const std::string& name, Vec2 pos, Vec2 size, std::vector<std::string> actions = {}) {
    SceneObject* o = canvas->CreateChild(name);
    auto* rt = o->Add<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    o->Add<Image>()->color = kRed;
    auto* b = o->Add<Button>();
    b->onDown = {{Ref<SceneObject>(controls), "Down", name}};
    b->onUp = {{Ref<SceneObject>(controls), "Up", name}};
    b->onClick = {{Ref<SceneObject>(controls), "Click", name}};
    if (!actions.empty()) o->Add<ActionButton>()->actions = std::move(actions);
    return b;
  }
  void Press(Key k) {
    Keyboard::QueueDown(k);
    Frames(1);
  }
  void Release(Key k) {
    Keyboard::QueueUp(k);
    Frames(1);
  }
  void Tap(Key k) {
    Press(k);
    Release(k);
  }
  std::vector<std::string> TakeLog() { return std::exchange(Recorder::log, {}); }

  std::unique_ptr<UiSystem> ui;
  SceneObject* controls = nullptr;
  SceneObject* canvas = nullptr;
};

TEST_F(KeysTest, AnActionsKeyPressesItsButtonAsAFingerDoes) {
  Button* gas = MakeButton("Gas", {700, -400}, {200, 200}, {"gas"});
  Press(Key::Right);
  EXPECT_TRUE(gas->isHeld());
  EXPECT_EQ(TakeLog(), Strings({"Down:Gas"}));
  Press(Key::PadRightTrigger);  // a second key of the action keeps one press
  Release(Key::Right);
  EXPECT_TRUE(gas->isHeld());
  Release(Key::PadRightTrigger);
  EXPECT_FALSE(gas->isHeld());
  EXPECT_EQ(TakeLog(), Strings({"Up:Gas", "Click:Gas"}));
  // A finger and a key on the same button: each is its own press.
  const Vec2 at = gas->object().Get<RectTransform>()->ScreenCentre();
  ui->QueuePointerDown(1, at);
  Press(Key::Right);
  EXPECT_EQ(gas->holdCount(), 2);
  ui->QueuePointerUp(1, at);
  Release(Key::Right);
  EXPECT_FALSE(gas->isHeld());
}

TEST_F(KeysTest, AButtonAFingerCannotReachIsNotPressedByKeys) {
  Button* gas = MakeButton("Gas", {0, 0}, {200, 200}, {"gas"});
  Press(Key::Right);
  EXPECT_TRUE(gas->isHeld());
  // A panel shown over it (a pause panel's veil): the key lets go of the button, without a click.
  SceneObject* veil = canvas->CreateChild("Veil");
  veil->Add<RectTransform>()->sizeDelta = {1920, 1080};
  veil->Add<Image>()->color = kBlue;
  Frames(1);
  EXPECT_FALSE(gas->isHeld());
  EXPECT_EQ(TakeLog(), Strings({"Down:Gas", "Up:Gas"}));
  Release(Key::Right);
  Press(Key::Right);
  EXPECT_FALSE(gas->isHeld());
  // While a screen waits for a key to bind, actions press nothing.
  veil->SetActive(false);
  Release(Key::Right);
  InputMap::capturing = true;
  Press(Key::Right);
  EXPECT_FALSE(gas->isHeld());
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(KeysTest, TheFocusMovesBetweenButtonsAndPressesTheFocusedOne) {
  // A column of three and one to the right of the middle one.
  Button* top = MakeButton("Top", {0, 200}, {300, 100});
  Button* middle = MakeButton("Middle", {0, 0}, {300, 100});
  Button* bottom = MakeButton("Bottom", {0, -200}, {300, 100});
  Button* right = MakeButton("Right", {500, 0}, {300, 100});
  EXPECT_EQ(ui->focused(), nullptr);
  Tap(Key::PadDown);  // the first key shows the focus on the first button
  EXPECT_EQ(ui->focused(), top);
  Tap(Key::PadDown);
  EXPECT_EQ(ui->focused(), middle);
  Tap(Key::PadRight);
  EXPECT_EQ(ui->focused(), right);
  Tap(Key::PadLeft);
  Tap(Key::Down);  // the keyboard's Down as well
  EXPECT_EQ(ui->focused(), bottom);
  Tap(Key::PadDown);  // nothing further down: it stays
  EXPECT_EQ(ui->focused(), bottom);
  EXPECT_TRUE(TakeLog().empty()) << "moving presses nothing";

  // A presses on its down and clicks on its release, as a finger would.
  Press(Key::PadA);
  EXPECT_TRUE(bottom->isHeld());
  Release(Key::PadA);
  EXPECT_EQ(TakeLog(), Strings({"Down:Bottom", "Up:Bottom", "Click:Bottom"}));
  Tap(Key::Enter);
  EXPECT_EQ(TakeLog(), Strings({"Down:Bottom", "Up:Bottom", "Click:Bottom"}));

  // The focused button goes away: the focus moves to the first one left.
  bottom->object().SetActive(false);
  Frames(1);
  EXPECT_EQ(ui->focused(), top);
  // A pointer press hides the focus.
  ui->QueuePointerDown(1, {5, 5});
  ui->QueuePointerUp(1, {5, 5});
  Frames(1);
  EXPECT_EQ(ui->focused(), nullptr);
}

TEST_F(KeysTest, AKeyAnActionTakesDoesNotMoveTheFocus) {
  MakeButton("Gas", {700, -400}, {200, 200}, {"gas"});
  Button* menu = MakeButton("Menu", {0, 0}, {300, 100});
  ui->Focus(menu);
  InputMap::Bind("gas", {Key::Up});
  Press(Key::Up);
  EXPECT_EQ(TakeLog(), Strings({"Down:Gas"}));
  EXPECT_EQ(ui->focused(), menu);
}

TEST_F(KeysTest, TheFocusIsDrawnAroundItsButton) {
  Button* b = MakeButton("Menu", {0, 0}, {300, 100});
  b->object().Get<Image>()->color = kBlue;
  Pixels before = renderer->Capture();
  ui->Focus(b);
  Pixels after = renderer->Capture();
  Vec2 corners[4];
  b->object().Get<RectTransform>()->ScreenCorners(corners);
  // Just outside the button's left edge, at its middle height: background before, the frame after.
  const int x = static_cast<int>(corners[0].x) - 4, y = static_cast<int>((corners[0].y + corners[2].y) / 2);
  EXPECT_TRUE(Near(before.At(x, y), kBackground));
  EXPECT_FALSE(Near(after.At(x, y), kBackground));
  EXPECT_TRUE(Near(after.At(x + 30, y), kBlue)) << "the button itself is not covered";
}

// SDL's virtual game controller: buttons, triggers and the stick become keys; unplugging releases them.
TEST_F(KeysTest, AVirtualGamepadsControlsBecomeKeys) {
  Gamepads pads;
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  auto pump = [&] {
    SDL_JoystickUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads.HandleSdlEvent(e);
    Keyboard::ApplyQueued();
  };
  pump();
  ASSERT_EQ(pads.count(), 1) << "the plugged-in pad is opened";

  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32767);
  pump();
  EXPECT_TRUE(Keyboard::Held(Key::PadA));
  EXPECT_TRUE(Keyboard::Held(Key::PadRightTrigger));
  EXPECT_TRUE(Keyboard::Held(Key::PadStickLeft));
  EXPECT_FALSE(Keyboard::Held(Key::PadStickRight));
  // The stick let go to just under half: still held (it lets go below a third), then released.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -14000);
  pump();
  EXPECT_TRUE(Keyboard::Held(Key::PadStickLeft));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -8000);
  pump();
  EXPECT_FALSE(Keyboard::Held(Key::PadStickLeft));
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
  pump();
  EXPECT_FALSE(Keyboard::Held(Key::PadA));

  // Unplugged with the trigger held: its key is released.
  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  pump();
  EXPECT_EQ(pads.count(), 0);
  EXPECT_FALSE(Keyboard::Held(Key::PadRightTrigger));
}

}  // namespace
}  // namespace platform::test
