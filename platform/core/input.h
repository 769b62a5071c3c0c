#pragma once
// Keyboard state: keys held, and pressed or released this frame. Platform events and scripted input
// queue changes; the runtime applies them in the input phase, so "pressed this frame" holds for
// exactly one frame.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Key {
  Unknown,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Left,
  Right,
  Up,
  Down,
  Space,
  Enter,
  Escape,
  Backspace,
  Tab,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  // A gamepad's controls, as keys: its buttons, and its triggers and left stick past a threshold
  // (platform/ui/gamepads.h turns SDL's game-controller events into these).
  PadA,
  PadB,
  PadX,
  PadY,
  PadBack,
  PadStart,
  PadLeftShoulder,
  PadRightShoulder,
  PadUp,
  PadDown,
  PadLeft,
  PadRight,
  PadLeftTrigger,
  PadRightTrigger,
  PadStickLeft,
  PadStickRight,
  PadStickUp,
  PadStickDown,
  Count
};

/// "G", "Left", "Escape", "F3", "Space", "0", "PadA"... (case-insensitive); nullopt for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);
const char* KeyName(Key key);
/// Whether the key is one of a gamepad's controls (PadA .. PadStickDown).
bool IsPadKey(Key key);

class Keyboard {
 public:
  /// Held now.
  static bool Held(Key key);
  /// Went down since the previous frame's input phase.
  static bool Pressed(Key key);
  static bool Released(Key key);

  /// Queues a change for the next input phase (from platform events or scripts).
  static void QueueDown(Key key);
  static void QueueUp(Key key);
  /// Applies queued changes; called once per frame by the runtime.
  static void ApplyQueued();
  /// Sees every queued change as ApplyQueued applies it, in order (recordings); empty: none.
  static void SetApplyObserver(std::function<void(Key key, bool down)> observer);
  /// The keys held now, in key order.
  static std::vector<Key> HeldKeys();
  /// Holds exactly `keys` from now on, with no press or release this frame, as if they had gone down
  /// earlier (a recording that starts with keys held through a scene load puts them back this way).
  /// Queued changes stay queued.
  static void SetHeld(const std::vector<Key>& keys);
  static void Reset();
};

}  // namespace platform
