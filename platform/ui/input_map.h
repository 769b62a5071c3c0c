#pragma once
// Player actions and the keys that trigger them, and the buttons that keys press.
//
// An action is a name ("gas", "brake", "pause", "back", ...) bound to a list of keys (gamepad controls
// are keys too, see platform/core/input.h). An ActionButton on a Button presses that button while a key
// of one of its actions is held, through the same press and release a finger makes (Button::PointerDown
// and PointerUp), so whatever the button drives sees one kind of input. The UI system serves them in its
// input phase; a button that a finger could not reach (covered by something in front, or off screen)
// is not pressed by keys either.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/input.h"

namespace platform {

class InputMap {
 public:
  /// Replaces the keys of an action (an empty list unbinds it).
  static void Bind(const std::string& action, std::vector<Key> keys);
  /// The keys of an action; empty for an unknown one.
  static const std::vector<Key>& Keys(std::string_view action);
  /// Whether a key of the action is held now.
  static bool Held(std::string_view action);
  /// The action a key is bound to (the first in name order), or empty.
  static std::string ActionOf(Key key);
  /// While set, actions press no buttons and keys move no focus: a screen is waiting for the next key
  /// (rebinding). Cleared by Reset.
  static inline bool capturing = false;
  /// Forgets every binding.
  static void Reset();
};

/// Presses the Button on its object while a key of any of `actions` is held.
class ActionButton : public Component {
 public:
  std::vector<std::string> actions;
  /// Whether a key of one of the actions is held now.
  bool Wanted() const;
};

/// Registers ActionButton. Called by RegisterUiTypes.
void RegisterInputMapTypes();

}  // namespace platform
