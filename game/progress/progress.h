#pragma once
// Saved progress: the keys of the store, their text formats, and the accessors for the values that are
// read at each use (coins, switches, stages). The in-memory progress of cars and maps lives in Garage
// and Maps (garage.h, maps.h).
//
// Keys (exact, case-sensitive):
//   "coins"           int     the coin account, 0 when absent
//   "cars"            string  unlock flag per car: "True;True;False;"
//   "curCar"          int     current car, 0..countCars (countCars: the inscription car), 0 when absent
//   "maps"            string  per map "record*unlocked*completed;": "0*True*True;0*True*False;0*False*False;"
//   "curMap"          int     chosen map, 0 when absent
//   "colorBlood"      int     0 dark, otherwise red, 0 when absent
//   "sound"           string  "True"/"False", sounds on; on when absent
//   "follow"          string  "True"/"False", opening camera shot; on when absent
//   "result_gdpr"     int     1 once the consent question was answered, 0 when absent
//   "result_gdpr_sdk" int     1 consent given, 0 refused; never read
//   car key + part word  int  upgrade stage, 0 when absent (StageKey)
//
// Every write through an accessor writes its key and flushes (FlushPrefs, so a SaveBatch around one
// player action saves once). Reading saved values the game never writes itself:
//   - a boolean word is "True" or "False" in any letter case, blanks around it ignored; anything else
//     (or a key holding an integer) reads as the key's default;
//   - a number that does not parse as a decimal int (blanks ignored, a sign allowed) keeps the default;
//   - stages below 0 read as 0, above the part's stage count as that count (ReadStage);
//   - "curCar" outside 0..countCars reads as 0; "curMap" outside the maps or naming a locked map reads
//     as 0;
//   - list entries beyond the configured cars or maps are ignored in memory and written back unchanged
//     on save, so a save never shrinks a list; missing entries keep their defaults (locked, not
//     completed, record 0); a map entry's fields are taken by position, a missing or unparsable field
//     keeps its default; car 0 and map 0 are always open.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/common/types.h"
#include "platform/core/types.h"

namespace game {

namespace keys {
inline constexpr char kCoins[] = "coins";
inline constexpr char kCars[] = "cars";
inline constexpr char kCurCar[] = "curCar";
inline constexpr char kMaps[] = "maps";
inline constexpr char kCurMap[] = "curMap";
inline constexpr char kColorBlood[] = "colorBlood";
inline constexpr char kSound[] = "sound";
inline constexpr char kFollow[] = "follow";
inline constexpr char kResultGdpr[] = "result_gdpr";
inline constexpr char kResultGdprSdk[] = "result_gdpr_sdk";
}  // namespace keys

// ---- How many cars and maps the game has: one place in content, read by the garage and the levels.

/// Reads settings["progress"]: {"countCars": 1..9, "countMaps": 1..999} (project.json's "settings").
/// Throws platform::ContentError naming project.json and the field when it is missing or out of range.
/// Forgets the loaded progress of cars and maps, which is loaded afresh at its next use.
void ConfigureProgress(const platform::Json& settings);
/// Whether ConfigureProgress has run since process start (or the last ClassState::ResetAll).
bool ProgressConfigured();

// ---- Text formats.

/// "True" or "False".
std::string FormatBool(bool value);
/// "true"/"false" in any letter case with blanks around ignored; nullopt for anything else.
std::optional<bool> ParseBool(std::string_view text);
/// A decimal int with blanks around ignored and an optional sign; nullopt when it does not parse or
/// does not fit.
std::optional<int> ParseInt(std::string_view text);
/// The pieces of `text` between `separator`s, empty pieces dropped.
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator);

/// "True;False;..." with a ";" after every flag.
std::string EncodeCars(const std::vector<bool>& unlockCars);
/// Sets flag i from piece i where it parses; flags beyond the pieces, and unparsable pieces, keep their
/// value; pieces beyond the flags are ignored.
void DecodeCars(std::string_view text, std::vector<bool>& unlockCars);

struct MapsState {
  std::vector<int> recordDamages;
  std::vector<bool> unlocks;
  std::vector<bool> completeness;
};
/// "record*unlocked*completed;" per map, for min of the three array sizes.
std::string EncodeMaps(const MapsState& maps);
/// Entry i sets map i's record, unlock and completion flags from its fields 0, 1, 2 where present and
/// parsable; everything else keeps its value; entries beyond the maps are ignored.
void DecodeMaps(std::string_view text, MapsState& maps);

/// `encoded` (a list of `count` entries) followed by the stored list's entries beyond the first `count`,
/// each with its ";": what a save writes so that it never drops entries it does not know.
std::string KeepStoredTail(std::string encoded, std::size_t count, std::string_view stored);

// ---- Values read at each use.

/// Why a value found in the save file is not one the game writes ("" when it is): a negative coin
/// account. Given to platform::Store so that such a value is dropped at opening, with the file kept aside.
std::string CheckStoredValue(const std::string& key, const std::variant<int, std::string>& value);

/// The coin account ("coins"), 0 when absent.
int CurrentCoins();
/// Writes the coin account and flushes.
void SetCurrentCoins(int coins);
/// Adds to the coin account (saturating at the int range) and flushes.
void AddCoins(int delta);

/// Sounds on ("sound"), true when absent.
bool SoundEnabled();
void SetSoundEnabled(bool on);
/// Writes the negation of the current value.
void ToggleSound();

/// The opening camera shot plays ("follow"), true when absent.
bool FollowEnabled();
void SetFollowEnabled(bool on);
void ToggleFollow();

/// "result_gdpr", 0 when absent.
int ResultGdpr();
/// Written without flushing: the answer reaches the file with the next flush.
void SetResultGdpr(int value);
void SetResultGdprSdk(int value);

// ---- Upgrade stages.

/// The car key: the car object's name with every "(Clone)" removed, then blanks trimmed at both ends.
std::string CarKey(std::string_view carObjectName);
/// Car key + part word, e.g. "Car_1engine".
std::string StageKey(std::string_view carObjectName, PartName part);
/// The stored stage, 0 when absent, never below 0 and, when countStage >= 0, never above countStage.
int ReadStage(std::string_view carObjectName, PartName part, int countStage = -1);
/// Writes a stage and flushes.
void WriteStage(std::string_view carObjectName, PartName part, int stage);

/// Loads the progress of cars and maps if it is not in memory yet, the same way the garage does at its
/// creation. Every accessor of Garage and Maps that needs it calls this; a level started directly (no
/// garage earlier in the process) therefore pays and records like one reached from the garage.
/// Throws std::logic_error when ConfigureProgress has not run.
void EnsureProgressLoaded();

/// Registers Garage, Maps and Blood with the type registry. Safe to call more than once.
void RegisterProgressTypes();

}  // namespace game
