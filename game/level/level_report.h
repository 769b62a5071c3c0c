#pragma once
// The level section of the run report.

#include "platform/core/types.h"

namespace game {

/// {"countShotDown": n, "countDamagedPart": n, "resultShown": bool, "message": headline text,
///  "earned": coins paid out (0 before the result), "finishTime": game time when the car reached the
///  finish, null before, "driverHealth": the driver's health left, "driverDead": whether the driver
///  died (both null without a driver), "paid": {"countShotDown": n, "countDamagedPart": n} the counts
///  the payout was made for (null before the result), "flips": the level car's flips (Car::flips(), null
///  without a car), "bulletHits": enemy bullets that struck the driver (null without a driver),
///  "result": {"time", "message", "earned", "driverHealth", "bulletHits", "carX", "carY"} the level as
///  the result panel opened (null before), "parked": {"time", "x", "y"} when and where the car was
///  parked after the result (null before), "longestStand": the longest time in game seconds the car
///  stood with the gas held and fuel left before the result, "longestStandX": where (null before any
///  stand)} of the level's UI; null outside a level.
platform::Json DumpLevel();

}  // namespace game
