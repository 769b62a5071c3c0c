/*
 * Turns SDL game-controller events into the same queued key presses a keyboard makes.
 * HandleSdlEvent sends device events to Open and Close, and button and axis events to Set,
 * directly or through Axis, finding the pad in pads_ by its joystick instance id. Set is the one
 * place where key state changes: it keeps each pad's held flags in step with the per-key counts in
 * holders_, and queues a key when the first pad takes it or the last pad lets it go.
 */
#include "platform/ui/gamepads.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/core/log.h"

namespace platform {
namespace {
// The result indexes both held and holders_, so the pad keys must stay contiguous in Key from PadA
// to PadStickDown.
int PadIndex(Key k) { return static_cast<int>(k) - static_cast<int>(Key::PadA); }

std::optional<Key> PadButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Key::PadA;
    case SDL_CONTROLLER_BUTTON_B:
      return Key::PadB;
    case SDL_CONTROLLER_BUTTON_X:
      return Key::PadX;
    case SDL_CONTROLLER_BUTTON_Y:
      return Key::PadY;
    case SDL_CONTROLLER_BUTTON_BACK:
      return Key::PadBack;
    case SDL_CONTROLLER_BUTTON_START:
      return Key::PadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return Key::PadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return Key::PadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return Key::PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Key::PadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return Key::PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return Key::PadRight;
    default:
      return std::nullopt;
  }
}
}  // namespace

Gamepads::Gamepads() {
  // On failure started_ stays false, so events are ignored and the destructor does not quit a
  // subsystem that never started.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning(std::string("no gamepads: ") + SDL_GetError());
    return;
  }
  started_ = true;
  // Pads attached before the subsystem started also arrive as device-added events; opening twice is
  // harmless (Open skips a pad it has), so open them here and let the events find them open.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
  pads_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A device index shifts as pads come and go; the instance id stays with the pad, and its later
  // events carry it.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || pads_.count(id)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    Log::Warning(std::string("cannot open a gamepad: ") + SDL_GetError());
    return;
  }
  pads_[id].controller = c;
  const char* name = SDL_GameControllerName(c);
  Log::Info(std::string("gamepad connected: ") + (name ? name : "unnamed"));
}

void Gamepads::Close(int instanceId) {
  auto it = pads_.find(instanceId);
  if (it == pads_.end()) return;
  // Going through Set lowers the holder counts, so a key that another pad still holds stays down.
  // This must come before the erase, which destroys the pad's flags.
  for (int i = 0; i < kPadKeys; ++i)
    Set(it->second, static_cast<Key>(static_cast<int>(Key::PadA) + i), false);
  SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
  pads_.erase(it);
  Log::Info("gamepad disconnected");
}

void Gamepads::Set(Pad& pad, Key key, bool down) {
  const int i = PadIndex(key);
  // Axis events repeat the same state many times; counting one twice would leave the key stuck.
  // With two pads on PadA the count goes 1, 2, 1, 0, and only the first and last steps queue a
  // key.
  if (pad.held[i] == down) return;
  pad.held[i] = down;
  holders_[i] += down ? 1 : -1;
  if (down && holders_[i] == 1) Keyboard::QueueDown(key);
  if (!down && holders_[i] == 0) Keyboard::QueueUp(key);
}

void Gamepads::Axis(Pad& pad, int axis, float v) {
  auto stick = [&](Key negative, Key positive) {
    // Each half of the axis is its own key. A value of 0.6 presses the positive one, 0.4 keeps it
    // held, 0.3 releases it.
    for (auto [key, sign] : {std::pair{negative, -1.0f}, std::pair{positive, 1.0f}}) {
      const bool held = pad.held[PadIndex(key)];
      const float along = v * sign;
      Set(pad, key, held ? along > kStickRelease : along > kStickPress);
    }
  };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      Set(pad, Key::PadLeftTrigger, v > kTriggerPress);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      Set(pad, Key::PadRightTrigger, v > kTriggerPress);
      break;
    case SDL_CONTROLLER_AXIS_LEFTX:
      stick(Key::PadStickLeft, Key::PadStickRight);
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:  // SDL's y points down
      stick(Key::PadStickUp, Key::PadStickDown);
      break;
    default:
      break;
  }
}

void Gamepads::HandleSdlEvent(const SDL_Event& e) {
  if (!started_) return;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(e.cdevice.which);  // a device index here
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(e.cdevice.which);  // an instance id here
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads_.find(e.cbutton.which);
      auto key = PadButton(e.cbutton.button);
      if (it != pads_.end() && key) Set(it->second, *key, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(e.caxis.which);
      // SDL axis values are signed 16-bit, so this scales them to about -1 to 1.
      if (it != pads_.end()) Axis(it->second, e.caxis.axis, e.caxis.value / 32767.0f);
      break;
    }
    default:
      break;
  }
}

}  // namespace platform
