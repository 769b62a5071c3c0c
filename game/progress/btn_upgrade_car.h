#pragma once
// BtnUpgradeCar: one button of the garage's upgrade panel, for one part kind of the shown car. It shows
// the part's picture, one icon per stage (the bought ones coloured) and the next stage's price or "MAX";
// a click buys the next stage when the coins suffice.

#include <cstdint>

#include "game/common/types.h"
#include "platform/audio/clip_catalog.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/widgets.h"

namespace game {

class Car;

class BtnUpgradeCar : public platform::Behaviour {
 public:
  /// The part kind this button upgrades.
  PartName name = PartName::Engine;
  /// Parent of the stage icons.
  platform::Ref<platform::SceneObject> holderStages;
  /// Shows the next price or "MAX".
  platform::Ref<platform::Text> txtPrice;
  /// Colour of a bought stage's icon.
  platform::Color colorUpgraded{1, 0.78f, 0.1f, 1};
  /// Growth factor of the price per stage.
  float priceMultiplier = 1.3f;
  /// One stage icon.
  platform::Ref<platform::SceneObject> iconStage;
  /// Purchase sound.
  platform::ClipRef sound;

  // Set by Initialize / UpdateViewStages.
  std::int32_t countStage = 0;
  platform::Ref<Car> car;
  std::int32_t originPrice = 0;
  std::int32_t finalPrice = 0;
  bool max = false;

  /// Binds the button to the garage's current car (or the first car in the scene) and rebuilds its stage
  /// icons; the icons are filled one frame later.
  void Initialize();
  /// Buys the next stage if the coins suffice and the button is filled, not at "MAX" and a car is shown
  /// (coins and stage saved together). Reports "OnUpgrade" in every case.
  void OnClick(int indexUpgradablePart);
  /// Colours the last `currentStage` icons and shows the next price, or "MAX" (then tells the garage).
  void UpdateViewStages(int currentStage);
  bool GetMax() const { return max; }
  platform::Routine DelayFillStages(int currentStages);

  /// truncate(multiplier * (stage + 1)) * originPrice, the product formed in single precision.
  static std::int32_t Price(float multiplier, int currentStage, std::int32_t originPrice);
  /// Whether UpdateViewStages has run since the last Initialize (clicks before that buy nothing).
  bool filled() const { return filled_; }

  /// Whether the next stage costs more than the account holds. Such a button is drawn dimmed (its
  /// face and price), and a click on it shakes it and buys nothing.
  bool unaffordable() const;
  /// Whether a refused click is still shaking the button.
  bool shaking() const { return shakeLeft_ > 0; }
  static constexpr float kShakeSeconds = 0.35f;

  void OnCreate() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void StopShaking();

  bool filled_ = false;
  bool dimmed_ = false;
  platform::Color faceColor_{}, priceColor_{};  // as the designer set them, while dimmed
  float shakeLeft_ = 0;                         // seconds of real time
};

/// Registers BtnUpgradeCar. Safe to call more than once.
void RegisterUpgradeTypes();

}  // namespace game
