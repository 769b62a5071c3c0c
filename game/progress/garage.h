#pragma once
// Garage: the class-wide progress of cars (which are unlocked, which is current), the host's reward
// callback, and the garage screen: the car on the platform, switching cars (locked cars show their
// preview), the upgrade and map panels, the blood and sound switches, the coin counter and the start
// of the chosen map.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/render/sprite.h"
#include "platform/ui/widgets.h"

namespace game {

class Car;
class BtnUpgradeCar;

class Garage : public platform::Behaviour {
 public:
  /// True at process start; the garage clears it after its first opening.
  static inline bool firstStart = true;

  /// The number of cars, from ConfigureProgress. Throws std::logic_error when not configured.
  static int countCars();
  /// One flag per car (countCars), loaded on first use; car 0 is always unlocked.
  static const std::vector<bool>& unlockCars();
  /// Whether car i is unlocked; false outside 0..countCars-1.
  static bool GetUnlockCar(int i);
  /// Unlocks car i and saves "cars"; does nothing outside 0..countCars-1.
  static void UnlockCar(int i);

  /// The garage's creation step: fresh flags (car 0 unlocked, the rest locked), then Load.
  static void InitProgress();
  /// Decodes "cars" into the flags if the key exists, else leaves them.
  static void Load();
  /// Encodes the flags into "cars" (keeping stored entries beyond countCars) and flushes.
  static void Save();

  /// The current car ("curCar"): 0..countCars-1 a garage car, countCars the inscription car. A stored
  /// value outside 0..countCars reads as 0.
  static int indexCurrentCar();
  /// Writes "curCar" and flushes.
  static void SetIndexCurrentCar(int index);
  /// The value a car object named `name` records as current car: its fifth character as a digit d
  /// gives d - 1, anything else (or a shorter name) gives countCars.
  static int CarIndexFromName(std::string_view name);

  /// The host's reward callback: "1" adds 1500 coins (flushed); any other text does nothing.
  void OnReward(const std::string& ret);

  static constexpr int kRewardCoins = 1500;

  // ---- The garage screen.

  /// Every car template in garage order (index i is car i).
  std::vector<platform::Ref<platform::SceneObject>> cars;
  /// The inscription car's template (reached one step past the last car once every car is unlocked).
  platform::Ref<platform::SceneObject> textox;
  /// The blood-switch pictures by colour: 0 dark, 1 red.
  std::vector<platform::SpriteRef> iconsBlood;
  /// Where the current car is placed when the garage opens.
  platform::Ref<platform::SceneObject> pointSpawnCar;
  platform::Ref<platform::Text> txtCoins;
  platform::Ref<platform::SceneObject> p_Upgrade;
  platform::Ref<platform::SceneObject> p_Maps;
  /// The sign announcing a newly unlocked car.
  platform::Ref<platform::SceneObject> iconUnlock;
  /// The previous-car and next-car buttons.
  std::vector<platform::Ref<platform::SceneObject>> btnsSwithcCar;
  /// The map panel button's picture (the current map).
  platform::Ref<platform::Image> iconBtnMaps;
  /// The blood-switch button's picture.
  platform::Ref<platform::Image> iconBlood;
  /// The cross over the sound button, enabled while sound is off.
  platform::Ref<platform::Image> soundCrossOut;
  /// The sign over a locked car's preview: a lock and `txtLocked`, the line saying what unlocks it.
  platform::Ref<platform::SceneObject> lockedInfo;
  platform::Ref<platform::Text> txtLocked;
  /// Drawn over the upgrade panel while a preview is shown: the panel keeps the last unlocked car's
  /// stages but cannot upgrade the car on show.
  platform::Ref<platform::SceneObject> upgradesVeil;
  /// A short notice over the garage (its text is the first Text below it), shown for kNoticeSeconds.
  platform::Ref<platform::SceneObject> notice;
  /// What unlocks car i, by index in `cars` (English and Russian); an empty or missing entry shows no line.
  std::vector<std::string> unlockHints;
  std::vector<std::string> unlockHintsRussian;
  /// The car or preview now shown.
  platform::Ref<platform::SceneObject> carObject;
  /// The active map buttons found when the garage opens.
  std::vector<platform::Ref<platform::SceneObject>> btnsMap;
  /// Index in `cars` of the car or preview now shown.
  int currentSwitchableCar = 0;

  /// The garage of the current scene, published by its opening.
  static inline platform::Ref<Garage> inst;
  /// The car now shown and upgraded; empty while a preview is shown.
  static inline platform::Ref<Car> car;
  static Car* GetCurrentCar() { return car.get(); }

  /// Slides the shown car out and the previous (-1) or next (+1) car in, clamped at both ends; a
  /// locked car comes in as its preview. Once every car is unlocked, one step past the last car shows
  /// the inscription car (`textox`) and makes it the current car ("curCar" = countCars).
  void SwitchCar(int dir);
  /// Loads "Map_" + (chosen map + 1).
  void GOOO();
  void OpenGarage();
  /// Shows the map panel on the page of the chosen map, and hides the upgrades.
  void OpenMaps();
  /// Turns the map panel's pager to the page holding the chosen map's button.
  void ShowChosenMapsPage();
  void UpdateViewBtnMaps();
  void SwitchColorBlood();
  /// Negates the sound switch and enables (and plays) or disables every sound source of the scene.
  void SoundEnableSwitch();
  /// Asks the host for a rewarded video; the host answers through OnReward. Where the host answers
  /// with an error (no video here), the notice says so.
  void OnClickReward();
  /// Shows `notice` with this text for kNoticeSeconds.
  void ShowNotice(const std::string& text);
  static const char* NoVideoText(bool rus);

  /// After a paid upgrade: raises `car`'s stage of the part kind (a PartName value) unless it is at the
  /// button's stage count, installs it and refreshes the button. Nothing for an index outside 0..6 or
  /// without a car.
  static void SelectUpgradablePart(int indexUpgradablePart, BtnUpgradeCar& button);
  /// Starts the inscription car's upgrade remark (0.3 s later) if one is in the scene.
  static void SayUpgradeRemark();
  /// When every active upgrade button is at its maximum: unlocks the next car (clamped to the last),
  /// showing iconUnlock when it was locked, and saves "cars".
  static void CheckLevelUpgradeCar();

  /// Simulated flag of every rigid body on `c` and its active descendants, except those whose object
  /// carries DontTouchPhysics.
  static void SetSimulationPhysics(platform::SceneObject& c, bool on);
  /// Slides `c` to `target` (critically damped, 0.18 s) and switches its physics on when it arrives.
  platform::Routine Move(platform::Ref<platform::SceneObject> c, platform::Vec2 target);

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;

  static constexpr float kSlideOffset = 17.0f;
  static constexpr float kSwitchHeight = 1.98f;
  static constexpr float kParadeCarHeight = 1.5f;
  static constexpr float kParadePreviewHeight = 1.3f;
  static constexpr float kSmoothTime = 0.18f;
  static constexpr float kArrival = 0.03f;
  static constexpr int kCheatCoins = 1800;
  static constexpr float kNoticeSeconds = 3.0f;

 private:
  platform::Routine Opening();
  platform::SceneObject* Place(const platform::SceneObject& original, platform::Vec2 at);
  static void InitializeButtons();
  /// The highest switch index: the last car, or one past it (the inscription car) once all are open.
  int LastSwitchIndex() const;
  /// Whether `o` is the inscription car (or, with a stand-in template, an object that is neither a car
  /// nor a preview).
  bool IsInscription(const platform::SceneObject& o) const;
  /// Shows the lock sign and the veil for a preview of car `lockedIndex`, or hides both for -1.
  void ShowLocked(int lockedIndex);
  platform::Routine LeaveAndRemove(platform::Ref<platform::SceneObject> c, platform::Vec2 target);
  platform::RoutineHandle moveRoutine_;
  float noticeLeft_ = 0;  // seconds of real time
};

/// A marker: the garage leaves the rigid body of this object alone when it switches a car's physics.
class DontTouchPhysics : public platform::Component {};

}  // namespace game
