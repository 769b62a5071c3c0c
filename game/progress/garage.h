#pragma once
// Garage: the class-wide progress of cars (which are unlocked, which is current) and the host's reward
// callback. The garage screen itself builds on this.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"

namespace game {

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
};

}  // namespace game
