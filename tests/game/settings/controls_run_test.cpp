// The shipped levels and garage played with keys and with SDL's virtual game controller: the keys and
// the pad press the same pedals a finger does (the car's motor and the engine sound's gas agree), pause
// and resume, turn the map panel's pages and walk the garage's buttons to a level.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "../level_run_fixture.h"
#include "game/audio/car_sound.h"
#include "game/level/ui.h"
#include "game/progress/garage.h"
#include "game/settings/settings.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "platform/core/input.h"
#include "platform/ui/gamepads.h"
#include "platform/ui/pager.h"
#include "platform/ui/widgets.h"

namespace {

using game::InputController;
using platform::Key;
using platform::Keyboard;

// Drives the shipped scenes with queued keys, pointer presses and a virtual pad, then checks the
// pedals, the game state and the panels on show. Input is queued first and takes effect in the
// frames that Run advances, so checks follow a Run. Pad input takes one step more, from the
// virtual device through SDL's event queue into pads_. PlugPad must come before the other pad
// helpers, and a level must be loaded before Pedal or MotorSpeed is used.
class ControlsRunTest : public test::LevelRunFixture {
 protected:
  void SetUp() override {
    LevelRunFixture::SetUp();
    runtime_->RemoveSubsystem(&pilot_);         // the player drives
    game::GameSettings::Use(game::Settings{});  // the default keys
  }
  // Undoes PlugPad in reverse: the handle, the device, then the pads. The checks let tests that
  // never plug in a pad pass through, with a null handle and a device of -1.
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    pads_.reset();
    LevelRunFixture::TearDown();
  }

  /// Plugs in a virtual game controller.
  void PlugPad() {
    // Created before the device is attached, so that the pads are there to receive its arrival
    // when PumpPad delivers SDL's events.
    pads_ = std::make_unique<platform::Gamepads>();
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr);
    PumpPad();
    ASSERT_EQ(pads_->count(), 1);
    // Raw 0 is the middle of a trigger's range and would count as half pulled, so both triggers
    // are put at rest before a test begins.
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerRest);
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerRest);
  }
  /// What the window's event loop does: SDL's events to the pads.
  void PumpPad() {
    // Makes SDL take up the values set on the virtual device and turn them into events; the loop
    // below would otherwise find nothing new.
    SDL_JoystickUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads_->HandleSdlEvent(e);
  }
  // Runs one frame itself, so a press and its release are seen in separate frames. PadAxis does
  // not, and its callers must Run before checking.
  void PadButton(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    PumpPad();
    Run(1.0f / 60);
  }
  // The value must fit SDL's 16-bit axis, -32768 to 32767, as it is narrowed without a check.
  void PadAxis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
    PumpPad();
  }
  void TapPad(SDL_GameControllerButton b) {
    PadButton(b, true);
    PadButton(b, false);
  }

  void StartMap1() {
    game::SetFollowEnabled(false);
    runtime_->LoadSceneNow("Map_1");
    Run(0.5f);
    ASSERT_TRUE(game::CarSound::inst);
  }
  // Neither lookup is checked, so the name must be that of a button under Canvas/HUD in the loaded
  // scene.
  platform::Button& Pedal(const char* name) {
    return *platform::FindByReference(std::string("Canvas/HUD/") + name)->Get<platform::Button>();
  }
  // Negative while the car drives forward: more gas makes the value smaller, and winding down
  // makes it greater.
  static float MotorSpeed() { return game::DumpCar()["motorSpeed"].get<float>(); }
  // A path that finds no object counts as not shown, the same as a hidden one.
  static bool Shown(const std::string& path) {
    platform::SceneObject* o = platform::FindByReference(path);
    return o && o->activeInHierarchy();
  }

  /// A virtual trigger's raw value at rest (SDL maps the raw range onto the trigger's travel).
  static constexpr int kTriggerRest = -32768;
  std::unique_ptr<platform::Gamepads> pads_;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(ControlsRunTest, KeysAndAGamepadPressTheGasPedalAsAFingerDoes) {
  StartMap1();
  PlugPad();
  struct Source {
    const char* name;
    std::function<void(bool)> hold;
  };
  // Each source can hold and release the gas, so one sequence of checks serves them all. The
  // finger looks up the pedal's centre at each call, and the stick goes to 30000 of 32767 and back
  // to its centre, 0.
  const Source sources[] = {
      {"finger",
       [&](bool on) {
         const platform::Vec2 at = Pedal("Gas").object().Get<platform::RectTransform>()->ScreenCentre();
         on ? ui_.QueuePointerDown(kTapPointer, at) : ui_.QueuePointerUp(kTapPointer, at);
       }},
      {"Right", [](bool on) { on ? Keyboard::QueueDown(Key::Right) : Keyboard::QueueUp(Key::Right); }},
      {"D", [](bool on) { on ? Keyboard::QueueDown(Key::D) : Keyboard::QueueUp(Key::D); }},
      {"right trigger",
       [&](bool on) { PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, on ? 32767 : kTriggerRest); }},
      {"stick right", [&](bool on) { PadAxis(SDL_CONTROLLER_AXIS_LEFTX, on ? 30000 : 0); }},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    s.hold(true);
    Run(1);
    EXPECT_TRUE(Pedal("Gas").isHeld());
    EXPECT_TRUE(InputController::gas);
    EXPECT_LT(MotorSpeed(), -100) << "the motor drives forward";
    EXPECT_TRUE(game::CarSound::inst->gas) << "the engine sound heard the same press";
    s.hold(false);
    Run(1.0f / 60);
    EXPECT_FALSE(Pedal("Gas").isHeld());
    EXPECT_FALSE(InputController::gas);
    EXPECT_FALSE(game::CarSound::inst->gas);
    // Taken one frame after the release, as the starting point for the wind-down. A motor that
    // went on driving would not rise above it in the next second.
    const float released = MotorSpeed();
    Run(1);
    EXPECT_GT(MotorSpeed(), released) << "let go, the motor winds down";
  }
  // The brake: A, and the left trigger.
  Keyboard::QueueDown(Key::A);
  Run(0.1f);
  EXPECT_TRUE(InputController::brake);
  EXPECT_TRUE(Pedal("Brake").isHeld());
  Keyboard::QueueUp(Key::A);
  // The key is let go and the trigger pulled before the same Run, so a brake still on afterwards
  // comes from the trigger.
  PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  Run(0.1f);
  EXPECT_TRUE(InputController::brake);
  PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerRest);
  Run(0.1f);
  EXPECT_FALSE(InputController::brake);
}

TEST_F(ControlsRunTest, ThePedalsTakeTheirSizeAndSideFromTheSettings) {
  StartMap1();
  auto box = [&](const char* name) {
    // Brings the rectangles up to date first, so that the corners reflect settings that have just
    // been applied.
    ui_.Layout();
    platform::Vec2 c[4];
    Pedal(name).object().Get<platform::RectTransform>()->ScreenCorners(c);
    return std::pair{c[0], c[2]};  // bottom-left, top-right
  };
  const auto [gasMin, gasMax] = box("Gas");
  const auto [brakeMin, brakeMax] = box("Brake");
  // 640 is the middle of the 1280-wide window, so these two checks place the pedals on opposite
  // halves before they are swapped.
  ASSERT_GT(gasMin.x, 640) << "gas on the right";
  ASSERT_LT(brakeMax.x, 640);
  game::Settings s;
  s.leftHanded = true;
  s.pedalSize = 1.5f;
  game::GameSettings::Use(s);
  Run(1.0f / 60);
  const auto [gas2Min, gas2Max] = box("Gas");
  const auto [brake2Min, brake2Max] = box("Brake");
  EXPECT_LT(gas2Max.x, 640) << "left-handed: gas on the left";
  EXPECT_GT(brake2Min.x, 640);
  EXPECT_NEAR(gas2Max.x - gas2Min.x, 1.5f * (gasMax.x - gasMin.x), 0.5f);
  // The brake's old distance from the left edge becomes its distance from the right edge, times
  // 1.5: a margin of 40 would turn into 60.
  EXPECT_NEAR(1280 - brake2Max.x, 1.5f * brakeMin.x, 0.5f) << "the same corner margin, scaled";
  // Moved and grown, the pedal still takes its keys and a finger where it now is.
  Keyboard::QueueDown(Key::Right);
  Run(0.2f);
  EXPECT_TRUE(InputController::gas);
  // The key is released and a frame run before the finger goes down, so the next press cannot pass
  // on a gas still held by the key.
  Keyboard::QueueUp(Key::Right);
  Run(1.0f / 60);
  const platform::Vec2 at{(gas2Min.x + gas2Max.x) / 2, (gas2Min.y + gas2Max.y) / 2};
  ui_.QueuePointerDown(kTapPointer, at);
  Run(1.0f / 60);
  EXPECT_TRUE(InputController::gas);
  ui_.QueuePointerUp(kTapPointer, at);
  Run(1.0f / 60);
  EXPECT_FALSE(InputController::gas);
  game::GameSettings::Use(game::Settings{});
  Run(1.0f / 60);
  EXPECT_NEAR(box("Gas").first.x, gasMin.x, 0.5f);
}

TEST_F(ControlsRunTest, EscapeAndStartPauseAndResume) {
  StartMap1();
  PlugPad();
  auto paused = [] { return Shown("Canvas/Pause"); };
  Keyboard::QueueDown(Key::Escape);
  Run(1.0f / 60);
  Keyboard::QueueUp(Key::Escape);
  Run(1.0f / 60);
  ASSERT_TRUE(paused());
  // Paused, the gas key reaches no pedal: the pause panel lies over it.
  Keyboard::QueueDown(Key::Right);
  Run(1.0f / 60);
  EXPECT_FALSE(InputController::gas);
  Keyboard::QueueUp(Key::Right);
  TapPad(SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(paused());
  // Resuming must also set time running again; hiding the panel alone would leave the level
  // frozen.
  EXPECT_EQ(platform::Time::scale, 1.0f);
  // P pauses too; the pad's B resumes.
  Keyboard::QueueDown(Key::P);
  Run(1.0f / 60);
  Keyboard::QueueUp(Key::P);
  Run(1.0f / 60);
  EXPECT_TRUE(paused());
  TapPad(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(paused());
}

TEST_F(ControlsRunTest, AGamepadWalksTheGarageToALevel) {
  runtime_->LoadSceneNow("Garage");
  Run(4);
  ASSERT_TRUE(game::Garage::inst);
  PlugPad();
  // The pad's B closes the map panel, as its cross does.
  game::Garage::inst->OpenMaps();
  Run(0.1f);
  ASSERT_TRUE(Shown("Canvas/MapPanel"));
  // The shoulder buttons turn the map panel's pages, one at a time, and stop at the ends.
  auto* pager = platform::FindByReference("Canvas/MapPanel/Pages")->Get<platform::Pager>();
  ASSERT_NE(pager, nullptr);
  const int pages = pager->pageCount();
  ASSERT_GT(pages, 1);
  // One tap more than there are page turns, to test the end stop. With 4 pages the expected pages
  // are 1, 2, 3, 3, and on the way back 2, 1, 0, 0.
  for (int step = 1; step <= pages; ++step) {
    TapPad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(pager->page(), std::min(step, pages - 1));
  }
  for (int step = 1; step <= pages; ++step) {
    TapPad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(pager->page(), std::max(pages - 1 - step, 0));
  }
  TapPad(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(Shown("Canvas/MapPanel"));
  EXPECT_TRUE(Shown("Canvas/UpgradePanel"));
  platform::Button* start = platform::FindByReference("Canvas/BtnStart")->Get<platform::Button>();
  TapPad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // shows the focus
  ASSERT_NE(ui_.focused(), nullptr);
  // Steers towards the start button by pressing the direction in which it lies farther away. The
  // limit of 20 steps ends the walk if the focus gets stuck, and the assertion after the loop then
  // reports it.
  for (int step = 0; step < 20 && ui_.focused() != start; ++step) {
    const platform::Vec2 from = ui_.focused()->object().Get<platform::RectTransform>()->ScreenCentre();
    const platform::Vec2 to = start->object().Get<platform::RectTransform>()->ScreenCentre();
    const platform::Vec2 d = to - from;
    // Screen y grows downwards here, so a positive difference means the button lies below.
    TapPad(std::abs(d.x) > std::abs(d.y)
               ? (d.x > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT)
               : (d.y > 0 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_DPAD_UP));
  }
  ASSERT_EQ(ui_.focused(), start) << "the D-pad reaches the start button";
  TapPad(SDL_CONTROLLER_BUTTON_A);
  Run(0.1f);
  EXPECT_EQ(platform::ActiveSceneName(), "Map_1");
}

TEST_F(ControlsRunTest, TheSettingsScreenOpensFromThePausePanelAndRebindsAKey) {
  StartMap1();
  Keyboard::QueueDown(Key::Escape);
  Run(1.0f / 60);
  Keyboard::QueueUp(Key::Escape);
  Run(1.0f / 60);
  Tap("Canvas/Pause/Panel/Settings");
  ASSERT_TRUE(Shown("Canvas/SettingsPanel"));
  Tap("Canvas/SettingsPanel/Window/key_gas/Value");
  Keyboard::QueueDown(Key::S);  // the brake's: refused
  Run(1.0f / 60);
  Keyboard::QueueUp(Key::S);
  auto message = [] {
    return platform::FindByReference("Canvas/SettingsPanel/Window/Message")->Get<platform::Text>()->text;
  };
  EXPECT_EQ(message(), "S is already used for Brake");
  // A refused key must leave the stored binding as it was, not just show a message.
  EXPECT_EQ(game::GameSettings::Get().keys.at("gas"), game::Settings::DefaultKeys().at("gas"));
  Tap("Canvas/SettingsPanel/Window/key_gas/Value");
  Keyboard::QueueDown(Key::X);
  Run(1.0f / 60);
  Keyboard::QueueUp(Key::X);
  EXPECT_EQ(message(), "Gas: X");
  // Escape closes the screen (its Back button), not the pause behind it.
  Keyboard::QueueDown(Key::Escape);
  Run(1.0f / 60);
  Keyboard::QueueUp(Key::Escape);
  Run(1.0f / 60);
  EXPECT_FALSE(Shown("Canvas/SettingsPanel"));
  EXPECT_TRUE(Shown("Canvas/Pause"));
  Tap("Canvas/Pause/Panel/Resume");
  // X drives now; Right does not.
  Keyboard::QueueDown(Key::X);
  Run(0.2f);
  EXPECT_TRUE(InputController::gas);
  Keyboard::QueueUp(Key::X);
  // X is released and Right pressed before the same Run, so gas being off shows both that X let go
  // and that the old key no longer drives.
  Keyboard::QueueDown(Key::Right);
  Run(0.2f);
  EXPECT_FALSE(InputController::gas);
  Keyboard::QueueUp(Key::Right);
}

}  // namespace
