#pragma once
// The --autopilot pilot: in a level, holds the HUD's gas pedal down from the moment the HUD shows until
// the level ends, and (unless its settings say pedals only) works the tilt buttons to keep the car
// upright. It presses them the way a finger does (pointer presses through platform::UiSystem at the
// buttons' screen centres), so the buttons' own bindings run. In scenes without a level UI it does
// nothing.
//
//   game::Autopilot pilot;            // declare before the Runtime
//   runtime.AddSubsystem(&pilot);     // after the UiSystem
//
// Buttons are recognised by their bindings: the gas pedal's onDown calls "GasDown"; the tilt buttons'
// onDown call "RotateCar" with "1" (counter-clockwise) and "-1" (clockwise).

#include "platform/core/runtime.h"
#include "platform/ui/widgets.h"

namespace game {

struct AutopilotSettings {
  /// Roll (degrees, counter-clockwise positive) beyond which a tilt button is held...
  float tiltStart = 35;
  /// ...until the roll is back within this.
  float tiltStop = 10;
  /// Off: the pilot works the pedals only and never touches the tilt buttons.
  bool tilt = true;
};

class Autopilot : public platform::Subsystem {
 public:
  explicit Autopilot(AutopilotSettings settings = {}) : settings_(settings) {}

  /// Presses and releases before the frame's input phase.
  void OnFrameStart() override;
  void OnSceneLoaded(platform::Scene&) override;

  /// Whether the gas pedal is held by the pilot now.
  bool holdingGas() const { return gas_.held; }
  /// -1, 0 or +1: the tilt direction held now.
  int tilting() const { return tiltDir_; }

  /// Pointer ids of the pilot (far from mouse, fingers and scripted pointers).
  static constexpr int kGasPointer = 900000;
  static constexpr int kTiltPointer = 900001;

 private:
  struct Hold {
    platform::Ref<platform::Button> button;
    bool held = false;
  };
  void Press(Hold& hold, platform::Button* button, int pointer);
  void Release(Hold& hold, int pointer);

  AutopilotSettings settings_;
  Hold gas_;
  Hold tilt_;
  int tiltDir_ = 0;
};

/// The HUD button whose onDown calls `operation` (with `argument` when not empty): the first active,
/// interactable one, or nullptr.
platform::Button* FindHudButton(const char* operation, const char* argument = "");

}  // namespace game
