/*
 * Drives a level by itself by queuing pointer presses on the HUD buttons. At each frame start it
 * first lets go of buttons that are no longer usable, then holds the gas pedal, and last chooses a
 * tilt direction from the car's roll. Each of the two holds has its own pointer id, so pedal and
 * tilt can be down together.
 */
#include "game/level/autopilot.h"

#include <cmath>
#include <string>

#include "game/level/ui.h"
#include "platform/core/math.h"
#include "platform/ui/ui_system.h"

namespace game {

platform::Button* FindHudButton(const char* operation, const char* argument) {
  for (platform::Button* b : platform::FindAll<platform::Button>()) {
    if (!b->isActiveAndEnabled() || !b->interactable) continue;
    // An empty argument matches a binding with any argument.
    for (const auto& binding : b->onDown)
      if (binding.operation == operation && (!*argument || binding.argument == argument)) return b;
  }
  return nullptr;
}

void Autopilot::Press(Hold& hold, platform::Button* button, int pointer) {
  platform::UiSystem* ui = platform::UiSystem::Current();
  auto* rect = button->Get<platform::RectTransform>();
  if (!ui || !rect) return;
  // The layout is brought up to date first, so that the centre read next is the button's current
  // place.
  ui->Layout();
  ui->QueuePointerDown(pointer, rect->ScreenCentre());
  hold.button = button;
  hold.held = true;
}

void Autopilot::Release(Hold& hold, int pointer) {
  if (!hold.held) return;
  if (platform::UiSystem* ui = platform::UiSystem::Current()) {
    // If the button is gone the pointer is still lifted, at the default point, so that it does not
    // stay down.
    platform::Vec2 at{};
    if (platform::Button* b = hold.button.get())
      if (auto* rect = b->Get<platform::RectTransform>()) at = rect->ScreenCentre();
    ui->QueuePointerUp(pointer, at);
  }
  hold.held = false;
  hold.button.reset();
}

void Autopilot::OnSceneLoaded(platform::Scene&) {
  // The old scene's buttons are gone and sent their releases; the pointers start afresh.
  Release(gas_, kGasPointer);
  Release(tilt_, kTiltPointer);
  tiltDir_ = 0;
}

void Autopilot::OnFrameStart() {
  UI* level = UI::ui.get();
  bool driving = level && !level->destroyPending() && !level->resultShown();

  // A held button that went away (HUD hidden, result shown) has sent its own release: let go too.
  auto stillThere = [](const Hold& h) { return h.button && h.button->isActiveAndEnabled(); };
  if (gas_.held && (!driving || !stillThere(gas_))) Release(gas_, kGasPointer);
  if (tilt_.held && (!driving || !stillThere(tilt_))) {
    Release(tilt_, kTiltPointer);
    tiltDir_ = 0;
  }
  if (!driving) return;

  if (!gas_.held)
    if (platform::Button* pedal = FindHudButton("GasDown")) Press(gas_, pedal, kGasPointer);

  Car* car = level->car.get();
  if (!car || !settings_.tilt) return;
  float roll = platform::NormalizeAngle(car->transform().rotation());
  // Brings the roll into a signed range: 350 degrees becomes -10, a slight clockwise lean.
  if (roll > 180) roll -= 360;
  int want = tiltDir_;
  // The two thresholds keep the tilt from flickering. With the defaults, a roll of 40 starts a
  // clockwise tilt that lasts through 20 and ends below 10. It also ends when the roll changes
  // sign, so a jump from 15 to -12 releases the button.
  if (tiltDir_ == 0) {
    if (roll > settings_.tiltStart) want = -1;  // nose up: tilt clockwise
    if (roll < -settings_.tiltStart) want = +1;
  } else if (std::fabs(roll) < settings_.tiltStop || (tiltDir_ < 0) != (roll > 0)) {
    want = 0;
  }
  if (want == tiltDir_) return;
  Release(tilt_, kTiltPointer);
  // The direction is cleared before the search, so if no matching button is found the next frame
  // tries again.
  tiltDir_ = 0;
  if (want != 0)
    if (platform::Button* b = FindHudButton("RotateCar", want > 0 ? "1" : "-1")) {
      Press(tilt_, b, kTiltPointer);
      tiltDir_ = want;
    }
}

}  // namespace game
