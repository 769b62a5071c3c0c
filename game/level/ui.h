#pragma once
// The level's HUD and session: starts the level (opening shot or straight to the HUD), counts downed
// enemies and damaged parts, pauses, resumes, restarts, tilts the car on the player's request, and ends
// the level with the result panel and the coin payout. One UI lives in each level scene and publishes
// itself in UI::ui; other code calls the class-wide operations below.
//
// Host reports (PelvantoAdapter::OnGameAction): "start" "0"/"1" (opening shot plays / not), "finish" "",
// "skip" "1" (Skip), "skip" "0" (ShowHud), "pause" "", "resume" "", "restart" "".
//
// Once the car reaches the finish nothing harms the driver; once the result panel shows, its headline,
// payout and the map's completion stay as shown, and the car is parked where it comes to rest.
//
// The HUD coin counter shows the coins earned so far in this level: the payout the result panel would
// give now (earnCoins, recomputed every frame until the result, then the amount paid). The key R
// restarts the level, as the pause panel's restart button does.
//
// A window that loses the focus pauses a level that is running (not paused, no result): the pause
// panel shows and time stands as in the player's pause, but the host hears nothing of it (no "pause"
// report, no interstitial, and no "resume" when the player then resumes). While this pause lasts the
// pause's time scale is held after every frame's routines, so a slow-motion period that ends under it
// does not set the level running behind the panel; Resume sets normal speed as always.

#include <optional>
#include <string>

#include "game/vehicle/car.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/physics/body.h"
#include "platform/ui/widgets.h"

namespace game {

/// The result panel's texts in each language. The English ones are what the panel has always said;
/// the Russian ones stand in their place when Language::rus is set.
struct ResultTexts {
  static const char* Completed(bool rus);      // "Completed!"
  static const char* Died(bool rus);           // "You have died"
  static std::string Downed(bool rus, int n);  // "Downed enemies <n>"
  static const char* Damages(bool rus);        // "Damages has done "
  static std::string Earned(bool rus, int n);  // "Earned - <n>"
  /// Under the payout of a level that ended out of fuel: the tank can be bought bigger.
  static const char* FuelHint(bool rus);
};

class UI : public platform::Behaviour {
 public:
  // Designer references.
  platform::Ref<platform::SceneObject> p_LevelComplete;
  platform::Ref<platform::SceneObject> p_ToSkip;
  platform::Ref<platform::SceneObject> hud;
  platform::Ref<platform::SceneObject> p_Pause;
  platform::Ref<platform::Text> txtMessage;
  platform::Ref<platform::Text> txtCoins;
  platform::Ref<platform::Text> txtDownedEnemies;
  platform::Ref<platform::Text> txtCoinsByDowned;
  platform::Ref<platform::Text> txtDamagesDone;
  platform::Ref<platform::Text> txtCoinsByDamage;
  platform::Ref<platform::Text> txtEarned;
  /// Shown on the result panel only when the level ended with an empty tank and the car's fuel tank
  /// has a stage left to buy (ResultTexts::FuelHint).
  platform::Ref<platform::Text> txtFuelHint;

  /// The level's car, found at level start.
  platform::Ref<Car> car;
  /// Enemies downed and body parts damaged in this level (raised by the enemies and limbs).
  int countShotDown = 0;
  int countDamagedPart = 0;

  /// The level's UI (published at level start).
  static inline platform::Ref<UI> ui;
  /// The HUD coin counter's value: coins earned so far in this level.
  static inline int earnCoins = 0;

  /// The payout for d downed enemies and p damaged parts: 8 d + p, a tenth of it (truncated) for the
  /// inscription car. Saturates at the int range.
  static int Payout(int downed, int damaged, bool inscriptionCar);

  // Button operations.
  /// Tilts the car: +1 counter-clockwise, -1 clockwise, until StopRotate.
  void RotateCar(int dir);
  /// Ends tilting and divides the car's spin by 10 (again on every call after the first RotateCar).
  void StopRotate();
  void Skip();
  void LoadGarage();
  /// Time scale 0.001, fixed step 1e-6 s, pause panel, "pause" report and an interstitial.
  void Pause();
  /// Time scale 1, fixed step 0.02 s, pause panel hidden, "resume" report (none after a pause the
  /// window's focus loss made).
  void Resume();
  /// The pause of a window switch: as Pause, without reports; nothing when paused or finished.
  void PauseForFocusLoss();
  /// Whether the current pause came from a focus loss.
  bool focusPaused() const { return focusPaused_; }
  /// Time scale 1, fixed step 0.02 s, the level reloaded after this frame, "restart" report.
  void Restart();

  // Class-wide operations (act on UI::ui; nothing without one).
  /// Opens the result panel and pays out, once per level.
  static void ShowLevelComplete();
  /// "You have died" (ResultTexts::Died), then ShowLevelComplete; nothing once the driver is safe.
  static void GameOver();
  /// "Completed!" (ResultTexts::Completed), marks the level's map completed, then ShowLevelComplete;
  /// the map and the payout reach the store in one save. Nothing once the result shows (a dead
  /// driver's car that rolls over the finish later is stopped there, but the level stays lost).
  static void MapCompleted();
  /// Hides the skip offer, shows the HUD, reports "skip" "0".
  static void ShowHud();
  /// The car has reached the finish (LevelManager): from now on nothing harms the driver.
  static void FinishReached();

  /// Whether the driver is out of harm's way: the finish is reached or the result shows. The result's
  /// headline, payout and the map's completion are final once it shows.
  bool driverSafe() const { return finishReached_ || resultShown(); }

  /// Whether the result panel is open.
  bool resultShown() const;
  /// The amount paid out (0 before the result).
  int earned() const { return earned_; }
  /// Whether the level has paid out, and the counts it paid for (the counts keep rising after the
  /// payout while limbs still hit the car).
  bool paid() const { return paid_; }
  int paidShotDown() const { return paidShotDown_; }
  int paidDamagedPart() const { return paidDamagedPart_; }

  /// The level as the result panel opened, set once by ShowLevelComplete: what the player was shown,
  /// and the driver and car at that moment (the driver's fields empty without a driver, the car's place
  /// without a car).
  struct ResultState {
    double time = 0;  // game time (Time::now)
    std::string message;
    int earned = 0;
    std::optional<int> driverHealth, bulletHits;
    std::optional<platform::Vec2> carPosition;
  };
  const std::optional<ResultState>& resultState() const { return resultState_; }

  /// Where and when the car was parked after the result (Car::Park): once the result shows, the car is
  /// held as soon as it has moved slower than kParkSpeed for kParkAfter seconds.
  struct ParkedState {
    double time = 0;
    platform::Vec2 position;
  };
  const std::optional<ParkedState>& parkedState() const { return parkedState_; }
  static constexpr float kParkSpeed = 1.5f;
  static constexpr float kParkAfter = 0.5f;

  /// The longest time (game seconds) the car stood with the gas held and fuel left before the result,
  /// and where (x) it stood: it stands while it stays within kStandRadius of where it last moved to.
  double longestStand() const { return longestStand_; }
  std::optional<float> longestStandX() const { return longestStandX_; }
  static constexpr float kStandRadius = 1.0f;

  static constexpr float kPauseTimeScale = 0.001f;
  static constexpr float kPauseFixedStep = 0.000001f;
  static constexpr float kNormalFixedStep = 0.02f;

  void OnBegin() override;
  void OnFrame() override;
  void OnLateFrame() override;
  void OnDestroy() override;

 private:
  platform::Routine Rotate(int dir);
  static void SetActive(const platform::Ref<platform::SceneObject>& o, bool on);
  static void SetText(const platform::Ref<platform::Text>& t, const std::string& s);
  /// Whether the current car is the inscription car.
  static bool InscriptionCar();
  /// After the result: parks the car once it has been slow for kParkAfter.
  void ParkWhenAtRest();
  /// Before the result: times how long the car stands with the gas held and fuel left.
  void TimeStand();

  platform::RoutineHandle rotate_;
  platform::Ref<platform::RigidBody> rotateBody_;
  int earned_ = 0;
  int paidShotDown_ = 0, paidDamagedPart_ = 0;
  bool paid_ = false;
  bool focusPaused_ = false;
  std::optional<ResultState> resultState_;
  std::optional<ParkedState> parkedState_;
  bool finishReached_ = false;
  double slowSince_ = -1;
  std::optional<platform::Vec2> standAt_;
  double standSince_ = 0, longestStand_ = 0;
  std::optional<float> longestStandX_;
  bool headlineSet_ = false;  // death or the finish wrote the result's headline: not out of fuel
};

}  // namespace game
