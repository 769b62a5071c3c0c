#pragma once
// The class-wide progress of cars and maps, shared by Garage and Maps. Private to game_progress.

#include <vector>

#include "game/progress/progress.h"

namespace game::detail {

struct ProgressState {
  int countCars = 0;  // 0 until ConfigureProgress
  int countMaps = 0;
  bool carsLoaded = false;
  bool mapsLoaded = false;
  std::vector<bool> unlockCars;
  // completeness is created once and kept while the process lives (completions of a level survive the
  // garage's next creation); the other two are created anew at each InitProgress.
  bool completenessCreated = false;
  MapsState maps;
};

ProgressState& State();

}  // namespace game::detail
