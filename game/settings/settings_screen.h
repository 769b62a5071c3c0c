#pragma once
// The settings screen (SettingsScreen, on the SettingsPanel template that the title, the garage and
// the level canvas carry) and the on-screen pedals' size and side (PedalLayout, on the level's HUD).
//
// The screen writes its own texts in the current language (Language::rus) every time it shows or a
// setting changes; every change is applied and saved at once (GameSettings::Set). A key binding is
// changed by clicking the action's button and pressing the new key; Escape cancels, a reserved key or
// one another action has is refused with a message. A language change shows on this screen at once;
// the title and the garage are built again in it when the screen closes, a level keeps its texts
// until the next screen.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace game {

/// The screen's texts in English and Russian (the English ones when `rus` is false).
struct SettingsTexts {
  static const char* Get(const std::string& id, bool rus);
  /// A key's name as the player reads it: Russian where Russian keyboards name the key in Russian,
  /// else the Latin name on the key.
  static std::string KeyLabel(platform::Key key, bool rus);
};

class SettingsScreen : public platform::Behaviour {
 public:
  // Button operations.
  void EffectsDown() { StepVolume(true, -1); }
  void EffectsUp() { StepVolume(true, +1); }
  void EngineDown() { StepVolume(false, -1); }
  void EngineUp() { StepVolume(false, +1); }
  void ToggleFullscreen();
  void ToggleVsync();
  /// system -> English -> Russian -> system.
  void NextLanguage();
  /// 0.75 -> 1 -> 1.25 -> 1.5 -> 0.75.
  void NextPedalSize();
  void ToggleLeftHanded();
  void ToggleGhosts();
  /// Waits for the next key for `action` ("gas", "brake", "tiltBack", "tiltForward").
  void Rebind(const std::string& action);
  void ResetKeys();
  /// Hides the screen (and rebuilds the title or the garage after a language change).
  void Close();

  /// The action waiting for a key, or empty.
  const std::string& capturing() const { return capturing_; }
  /// The message line's text.
  const std::string& message() const { return message_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  void StepVolume(bool effects, int step);
  void Refresh();
  void SetText(const std::string& path, const std::string& text);
  void Say(const std::string& text);
  std::string KeyList(const std::string& action) const;

  std::string capturing_;
  std::string message_;
  bool languageChanged_ = false;
};

/// Scales the pedals and tilt buttons about their screen corner by the pedal size, and with the
/// left-handed setting mirrors them to the other side (gas on the left). Follows setting changes.
class PedalLayout : public platform::Behaviour {
 public:
  std::vector<platform::Ref<platform::SceneObject>> pedals;

  void OnBegin() override;
  void OnFrame() override;

 private:
  struct Placement {
    platform::Ref<platform::RectTransform> rect;
    platform::Vec2 anchorMin, anchorMax, pivot, size, position;
  };
  void Apply();
  std::vector<Placement> original_;
  int applied_ = -1;
};

/// Registers SettingsScreen and PedalLayout.
void RegisterSettingsTypes();

}  // namespace game
