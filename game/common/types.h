#pragma once
// Names shared by every part of the game: object tags, physics layers and the car's part kinds.

#include <string_view>

namespace game {

namespace tags {
inline constexpr std::string_view kCar = "CAR";
inline constexpr std::string_view kGround = "GROUND";
inline constexpr std::string_view kMeat = "MEAT";
inline constexpr std::string_view kBullet = "BULLET";
inline constexpr std::string_view kBulletPlayer = "BULLET_PLAYER";
inline constexpr std::string_view kCarPreview = "CAR_PREVIEW";
/// The limbs of the player's driver (never "CAR": the driver is no part of the car).
inline constexpr std::string_view kDriver = "DRIVER";
}  // namespace tags

namespace layers {
inline constexpr int kEnemyLimbsFirst = 8;  // 8..11: one per enemy
inline constexpr int kEnemyLimbsLast = 11;
inline constexpr int kCarBody = 12;
inline constexpr int kCarWheels = 13;
inline constexpr int kEnemyRoot = 14;
inline constexpr int kGunTargetA = 15;
inline constexpr int kHurtsDriver = 16;
inline constexpr int kDriver = 17;  // the driver's limbs: meet neither the car nor each other
inline constexpr int kFlyingZombie = 18;
inline constexpr int kGunTargetB = 21;
inline constexpr int kLoosePieces = 22;
}  // namespace layers

/// The car's upgradable part kinds, numbered as in the saved progress.
enum class PartName {
  Engine = 0,
  Stabs = 1,
  Transmission = 2,
  FuelTank = 3,
  Armor = 4,
  Weapon = 5,
  Wheel = 6
};

inline constexpr int kPartKindCount = 7;

/// The word a part kind appends to the car key in its stage key: "engine", "stabs", "transmission",
/// "fuel", "armor", "weapon", "wheels".
std::string_view PartWord(PartName part);

}  // namespace game
