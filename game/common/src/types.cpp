/*
 * Maps each part kind to a fixed word, which does not always match the enumerator: FuelTank gives
 * "fuel".
 */
#include "game/common/types.h"

namespace game {

std::string_view PartWord(PartName part) {
  switch (part) {
    case PartName::Engine:
      return "engine";
    case PartName::Stabs:
      return "stabs";
    case PartName::Transmission:
      return "transmission";
    case PartName::FuelTank:
      return "fuel";
    case PartName::Armor:
      return "armor";
    case PartName::Weapon:
      return "weapon";
    case PartName::Wheel:
      return "wheels";
  }
  // Reached only by values outside the enumeration.
  return "";
}

}  // namespace game
