#pragma once
// Gamepads through SDL's game-controller API. Pads present at start and pads plugged in later are
// opened, pulled-out ones closed (their held controls released). Every control becomes a key of
// platform/core/input.h, queued like the keyboard's: the buttons and the D-pad directly, the triggers
// past a third of their travel, the left stick past half of its travel in each direction (let go
// below a third, so a stick resting near the line does not flicker). With several pads a key is held
// while any of them holds it.

#include <array>
#include <map>

#include "platform/core/input.h"

union SDL_Event;

namespace platform {

class Gamepads {
 public:
  /// Starts SDL's game-controller subsystem and opens the pads attached now. Without it (a log line
  /// says why) the game simply has no pads.
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  /// Takes device, button and axis events of game controllers; ignores every other event.
  void HandleSdlEvent(const SDL_Event& e);
  /// Pads open now.
  int count() const { return static_cast<int>(pads_.size()); }

  static constexpr float kTriggerPress = 1.0f / 3;
  static constexpr float kStickPress = 0.5f;
  static constexpr float kStickRelease = 1.0f / 3;

 private:
  static constexpr int kPadKeys = static_cast<int>(Key::PadStickDown) - static_cast<int>(Key::PadA) + 1;
  struct Pad {
    void* controller = nullptr;  // SDL_GameController
    std::array<bool, kPadKeys> held{};
  };
  void Open(int deviceIndex);
  void Close(int instanceId);
  void Set(Pad& pad, Key key, bool down);
  void Axis(Pad& pad, int axis, float value);

  bool started_ = false;
  std::map<int, Pad> pads_;  // by joystick instance id
  std::array<int, kPadKeys> holders_{};
};

}  // namespace platform
