/*
 * Tracks which cars are open and which one is chosen. Flag reads go through Loaded(), which fills
 * the shared state from the preference store on first use; UnlockCar sets one flag and Save writes
 * the whole list back as text. The chosen index is not cached but read from the store at each
 * call. ConfigureProgress has to run first, because countCars throws until a count is set.
 */
#include "game/progress/garage.h"

#include <stdexcept>

#include "game/common/prefs.h"
#include "game/progress/progress.h"
#include "game/progress/src/progress_state.h"
#include "platform/core/class_state.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Garage", [] { Garage::firstStart = true; });
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::Garage", [] { return platform::Json(Garage::firstStart); },
    [](const platform::Json& j) { Garage::firstStart = j.get<bool>(); });

detail::ProgressState& Loaded() {
  EnsureProgressLoaded();
  return detail::State();
}
}  // namespace

int Garage::countCars() {
  int n = detail::State().countCars;
  if (n <= 0) throw std::logic_error("progress counts are not configured (ConfigureProgress)");
  return n;
}

const std::vector<bool>& Garage::unlockCars() { return Loaded().unlockCars; }

bool Garage::GetUnlockCar(int i) {
  const std::vector<bool>& flags = unlockCars();
  return i >= 0 && i < static_cast<int>(flags.size()) && flags[i];
}

void Garage::UnlockCar(int i) {
  detail::ProgressState& s = Loaded();
  if (i < 0 || i >= static_cast<int>(s.unlockCars.size())) return;
  s.unlockCars[i] = true;
  Save();
}

void Garage::InitProgress() {
  detail::ProgressState& s = detail::State();
  s.unlockCars.assign(countCars(), false);
  s.unlockCars[0] = true;
  // Set before Load, which would otherwise call InitProgress again without end.
  s.carsLoaded = true;
  Load();
}

void Garage::Load() {
  detail::ProgressState& s = detail::State();
  if (!s.carsLoaded) return InitProgress();
  platform::Store& store = Prefs();
  if (!store.HasKey(keys::kCars)) return;
  DecodeCars(store.GetString(keys::kCars), s.unlockCars);
  // The game never locks the first car.
  s.unlockCars[0] = true;
}

void Garage::Save() {
  detail::ProgressState& s = Loaded();
  platform::Store& store = Prefs();
  // Stored entries beyond the current car count are appended again, so a save does not drop them.
  store.SetString(keys::kCars, KeepStoredTail(EncodeCars(s.unlockCars), s.unlockCars.size(),
                                              store.GetString(keys::kCars)));
  FlushPrefs();
}

int Garage::indexCurrentCar() {
  int index = Prefs().GetInt(keys::kCurCar, 0);
  // The upper bound is inclusive, since countCars() itself stands for the inscription car.
  return index >= 0 && index <= countCars() ? index : 0;
}

void Garage::SetIndexCurrentCar(int index) {
  Prefs().SetInt(keys::kCurCar, index);
  FlushPrefs();
}

int Garage::CarIndexFromName(std::string_view name) {
  // The number in the name counts from 1: '3' as fifth character gives index 2.
  if (name.size() > 4 && name[4] >= '0' && name[4] <= '9') return name[4] - '0' - 1;
  return countCars();
}

void Garage::OnReward(const std::string& ret) {
  // Only the exact answer "1" grants the reward; the text comes from outside the game.
  if (ret != "1") return;
  AddCoins(kRewardCoins);
}

}  // namespace game
