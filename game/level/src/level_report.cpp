/*
 * Gathers the level's state into one JSON object from the UI, the finish trigger, the car and the
 * driver's dump. Without a UI the whole result is null; past that check every top-level key is
 * written, and a missing source only turns its own values into null. Live values stand beside the
 * result and parking states held by the UI, so the same quantity can appear twice with different
 * numbers.
 */
#include "game/level/level_report.h"

#include <optional>

#include "game/enemies/enemy_types.h"
#include "game/level/level_manager.h"
#include "game/level/ui.h"
#include "platform/core/runtime.h"

namespace game {

namespace {
/// The driver's health and whether it died; null for both in a level without a driver.
void AddDriver(platform::Json& level) {
  const platform::Json driver = DumpDriver();
  // The null test comes before each lookup because a missing driver yields a null value with no
  // keys to read.
  level["driverHealth"] = driver.is_null() ? platform::Json(nullptr) : driver["driverHealth"];
  level["driverDead"] = driver.is_null() ? platform::Json(nullptr) : driver["driverDead"];
  level["bulletHits"] = driver.is_null() ? platform::Json(nullptr) : driver["bulletHits"];
}

template <typename T>
platform::Json OrNull(const std::optional<T>& v) {
  // Tests presence, not value: a stored 0 is reported as 0, and only an empty optional becomes
  // null.
  return v ? platform::Json(*v) : platform::Json(nullptr);
}

/// What the result panel showed as it opened, and the driver and car at that moment.
platform::Json DumpResult(const UI& ui) {
  const auto& state = ui.resultState();
  // No result state makes the whole entry null; once there is one, the driver and car values
  // inside it can still be null one by one.
  if (!state) return nullptr;
  return {{"time", state->time},
          {"message", state->message},
          {"earned", state->earned},
          {"driverHealth", OrNull(state->driverHealth)},
          {"bulletHits", OrNull(state->bulletHits)},
          {"carX", state->carPosition ? platform::Json(state->carPosition->x) : platform::Json(nullptr)},
          {"carY", state->carPosition ? platform::Json(state->carPosition->y) : platform::Json(nullptr)}};
}
}  // namespace

platform::Json DumpLevel() {
  UI* ui = UI::ui.get();
  if (!ui) return nullptr;
  // May be null; finishTime then stays null, as it does before the finish, so the field's starting
  // -1 is not reported as a time.
  const LevelManager* finish = platform::FindFirst<LevelManager>();
  platform::Json level = {{"countShotDown", ui->countShotDown},
                          {"countDamagedPart", ui->countDamagedPart},
                          {"resultShown", ui->resultShown()},
                          {"message", ui->txtMessage ? ui->txtMessage->text : std::string()},
                          {"earned", ui->earned()},
                          {"finishTime", finish && finish->completed ? platform::Json(finish->finishTime)
                                                                     : platform::Json(nullptr)}};
  level["paid"] = ui->paid() ? platform::Json{{"countShotDown", ui->paidShotDown()},
                                              {"countDamagedPart", ui->paidDamagedPart()}}
                             : platform::Json(nullptr);
  // The car the UI refers to comes first; the scene is searched only when that reference is empty.
  Car* car = ui->car ? ui->car.get() : platform::FindFirst<Car>();
  level["flips"] = car ? platform::Json(car->flips()) : platform::Json(nullptr);
  AddDriver(level);
  level["result"] = DumpResult(*ui);
  level["longestStand"] = ui->longestStand();
  level["longestStandX"] = OrNull(ui->longestStandX());
  const auto& parked = ui->parkedState();
  level["parked"] =
      parked ? platform::Json{{"time", parked->time}, {"x", parked->position.x}, {"y", parked->position.y}}
             : platform::Json(nullptr);
  return level;
}

}  // namespace game
