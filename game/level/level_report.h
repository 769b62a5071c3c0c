#pragma once
// The level section of the run report.

#include "platform/core/types.h"

namespace game {

/// {"countShotDown": n, "countDamagedPart": n, "resultShown": bool, "message": headline text,
///  "earned": coins paid out (0 before the result), "finishTime": game time when the car reached the
///  finish, null before, "driverHealth": the driver's health left, "driverDead": whether the driver
///  died (both null without a driver), "paid": {"countShotDown": n, "countDamagedPart": n} the counts
///  the payout was made for (null before the result), "flips": the level car's flips (Car::flips(), null
///  without a car)} of the level's UI; null outside a level.
platform::Json DumpLevel();

}  // namespace game
