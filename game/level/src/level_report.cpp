/*
 * Builds a JSON snapshot of the level by reading the published UI, the scene's LevelManager, the
 * car and DumpDriver, and changes none of them. Without a UI the whole result is null. With one,
 * every key is present, and a finish time, payout, flip count or driver value that does not exist
 * yet is written as null.
 */
#include "game/level/level_report.h"

#include "game/enemies/enemy_types.h"
#include "game/level/level_manager.h"
#include "game/level/ui.h"
#include "platform/core/runtime.h"

namespace game {

namespace {
/// The driver's health and whether it died; null for both in a level without a driver.
void AddDriver(platform::Json& level) {
  const platform::Json driver = DumpDriver();
  level["driverHealth"] = driver.is_null() ? platform::Json(nullptr) : driver["driverHealth"];
  level["driverDead"] = driver.is_null() ? platform::Json(nullptr) : driver["driverDead"];
}
}  // namespace

platform::Json DumpLevel() {
  UI* ui = UI::ui.get();
  if (!ui) return nullptr;
  const LevelManager* finish = platform::FindFirst<LevelManager>();
  platform::Json level = {{"countShotDown", ui->countShotDown},
                          {"countDamagedPart", ui->countDamagedPart},
                          {"resultShown", ui->resultShown()},
                          {"message", ui->txtMessage ? ui->txtMessage->text : std::string()},
                          {"earned", ui->earned()},
                          {"finishTime", finish && finish->completed ? platform::Json(finish->finishTime)
                                                                     : platform::Json(nullptr)}};
  // These are the counts frozen by ShowLevelComplete, so they can be lower than the live counts
  // written above.
  level["paid"] = ui->paid() ? platform::Json{{"countShotDown", ui->paidShotDown()},
                                              {"countDamagedPart", ui->paidDamagedPart()}}
                             : platform::Json(nullptr);
  // The scene is searched only when the UI holds no car, as before its OnBegin has run.
  Car* car = ui->car ? ui->car.get() : platform::FindFirst<Car>();
  level["flips"] = car ? platform::Json(car->flips()) : platform::Json(nullptr);
  AddDriver(level);
  return level;
}

}  // namespace game
