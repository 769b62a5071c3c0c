/*
 * Holds the progress of cars and maps in memory and converts it to and from the text kept in the
 * preferences store. ConfigureProgress has to come first: it checks the counts and resets the
 * shared ProgressState, and EnsureProgressLoaded then has Garage and Maps initialise what is not
 * loaded yet. The Encode and Decode functions turn the lists into text and back, leaving a value
 * as it was where its text cannot be read. Coins, switches and upgrade stages are not cached here;
 * each call goes to the store.
 */
#include "game/progress/progress.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <stdexcept>

#include "game/common/prefs.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/src/progress_state.h"
#include "platform/core/class_state.h"

namespace game {

namespace detail {
// Built at the first call, so it is ready even for code that runs during static initialisation.
// Callers get a reference to the one shared copy.
ProgressState& State() {
  static ProgressState state;
  return state;
}
}  // namespace detail

namespace {

// A reset clears the counts too, so EnsureProgressLoaded throws until ConfigureProgress has run
// again.
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Progress", [] { detail::State() = {}; });
// What the garage loaded stays in memory between scenes (the completions among it, for the whole run).
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::Progress",
    [] {
      // countCars and countMaps are not carried; they come from ConfigureProgress.
      const detail::ProgressState& s = detail::State();
      return platform::Json{{"carsLoaded", s.carsLoaded},
                            {"mapsLoaded", s.mapsLoaded},
                            {"unlockCars", s.unlockCars},
                            {"completenessCreated", s.completenessCreated},
                            {"recordDamages", s.maps.recordDamages},
                            {"unlocks", s.maps.unlocks},
                            {"completeness", s.maps.completeness}};
    },
    [](const platform::Json& j) {
      // The keys must match those written above. ConfigureProgress empties these fields, so
      // restored values last only if no configuring follows.
      detail::ProgressState& s = detail::State();
      s.carsLoaded = j.at("carsLoaded").get<bool>();
      s.mapsLoaded = j.at("mapsLoaded").get<bool>();
      s.unlockCars = j.at("unlockCars").get<std::vector<bool>>();
      s.completenessCreated = j.at("completenessCreated").get<bool>();
      s.maps.recordDamages = j.at("recordDamages").get<std::vector<int>>();
      s.maps.unlocks = j.at("unlocks").get<std::vector<bool>>();
      s.maps.completeness = j.at("completeness").get<std::vector<bool>>();
    });

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  // The cast matters because isspace is undefined for negative char values, such as the bytes of
  // non-ASCII text.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Sizes are compared first, since std::equal would otherwise read past the end of a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int ReadCount(const platform::Json& progress, const char* name, int max) {
  const std::string pointer = std::string("/settings/progress/") + name;
  if (!progress.contains(name)) throw platform::ContentError("project.json", pointer, "missing");
  const platform::Json& v = progress[name];
  if (!v.is_number_integer()) throw platform::ContentError("project.json", pointer, "expected an integer");
  // Read wide, so that 5000000000 fails the range check instead of being cut down to some int that
  // might pass.
  long long n = v.get<long long>();
  if (n < 1 || n > max)
    throw platform::ContentError("project.json", pointer, "expected 1 to " + std::to_string(max));
  return static_cast<int>(n);
}

bool ReadBoolKey(const char* key) {
  platform::Store& store = Prefs();
  // A switch that was never stored counts as on, and so does one whose text ParseBool cannot read.
  if (!store.HasKey(key)) return true;
  return ParseBool(store.GetString(key)).value_or(true);
}

void WriteBoolKey(const char* key, bool value) {
  Prefs().SetString(key, FormatBool(value));
  FlushPrefs();
}

}  // namespace

void ConfigureProgress(const platform::Json& settings) {
  if (!settings.is_object() || !settings.contains("progress") || !settings["progress"].is_object())
    throw platform::ContentError("project.json", "/settings/progress",
                                 "expected {\"countCars\": n, \"countMaps\": n}");
  const platform::Json& progress = settings["progress"];
  // The fifth character of a car's name holds its number, so there are at most nine cars.
  int cars = ReadCount(progress, "countCars", 9);
  int maps = ReadCount(progress, "countMaps", 999);
  // Both counts are read before the state is touched, so a bad setting throws and leaves the
  // earlier progress intact.
  detail::ProgressState& s = detail::State();
  s = {};
  s.countCars = cars;
  s.countMaps = maps;
}

// ReadCount accepts nothing below 1, so a count of 0 can only mean not configured.
bool ProgressConfigured() { return detail::State().countCars > 0; }

void EnsureProgressLoaded() {
  detail::ProgressState& s = detail::State();
  if (s.countCars <= 0) throw std::logic_error("progress counts are not configured (ConfigureProgress)");
  if (!s.carsLoaded) Garage::InitProgress();
  if (!s.mapsLoaded) Maps::InitProgress();
}

// ---- Text formats.

std::string FormatBool(bool value) { return value ? "True" : "False"; }

// An empty optional is distinct from false, which lets the decoders keep the old value for
// unreadable text.
std::optional<bool> ParseBool(std::string_view text) {
  text = Trim(text);
  if (EqualsIgnoreCase(text, "true")) return true;
  if (EqualsIgnoreCase(text, "false")) return false;
  return std::nullopt;
}

std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12" gives 12, while "12x", empty text and a number too large
  // for int give nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty pieces are dropped, so "a;;b;" gives "a" and "b", and the pieces after a gap move up one
// place.
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    // At the last piece this passes text.size(), which ends the loop.
    start = end + 1;
  }
  return pieces;
}

// Flags true and false become "True;False;".
std::string EncodeCars(const std::vector<bool>& unlockCars) {
  std::string out;
  for (bool flag : unlockCars) out += FormatBool(flag) + ";";
  return out;
}

void DecodeCars(std::string_view text, std::vector<bool>& unlockCars) {
  std::vector<std::string> pieces = SplitNonEmpty(text, ';');
  // A shorter text leaves the remaining flags unchanged, and surplus pieces are ignored.
  for (std::size_t i = 0; i < pieces.size() && i < unlockCars.size(); ++i)
    if (auto flag = ParseBool(pieces[i])) unlockCars[i] = *flag;
}

std::string EncodeMaps(const MapsState& maps) {
  // Stops at the shortest of the three lists, so no index runs past an end. A map with record 250,
  // open and not completed, becomes "250*True*False;".
  std::size_t n = std::min({maps.recordDamages.size(), maps.unlocks.size(), maps.completeness.size()});
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += std::to_string(maps.recordDamages[i]) + "*" + FormatBool(maps.unlocks[i]) + "*" +
           FormatBool(maps.completeness[i]) + ";";
  return out;
}

// Each field is applied on its own: "250**True" sets the record to 250 and the completion flag,
// and leaves the unlock flag as it was.
void DecodeMaps(std::string_view text, MapsState& maps) {
  std::vector<std::string> pieces = SplitNonEmpty(text, ';');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Fields by position (an empty field stays in its place), so a damaged entry cannot shift the
    // completion flag into the unlock flag.
    std::vector<std::string_view> fields;
    // The fields are views into pieces[i], so pieces must stay unchanged while they are in use.
    std::string_view entry = pieces[i];
    std::size_t start = 0;
    while (true) {
      std::size_t end = entry.find('*', start);
      fields.push_back(
          entry.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    if (fields.size() > 0 && i < maps.recordDamages.size())
      if (auto record = ParseInt(fields[0])) maps.recordDamages[i] = *record;
    if (fields.size() > 1 && i < maps.unlocks.size())
      if (auto open = ParseBool(fields[1])) maps.unlocks[i] = *open;
    if (fields.size() > 2 && i < maps.completeness.size())
      if (auto done = ParseBool(fields[2])) maps.completeness[i] = *done;
  }
}

// Keeps stored entries beyond the current count from being lost on saving. With count 2, encoded
// "True;True;" and stored "True;False;False;", the result is "True;True;False;".
std::string KeepStoredTail(std::string encoded, std::size_t count, std::string_view stored) {
  std::vector<std::string> pieces = SplitNonEmpty(stored, ';');
  for (std::size_t i = count; i < pieces.size(); ++i) encoded += pieces[i] + ";";
  return encoded;
}

// ---- Values read at each use.

std::string CheckStoredValue(const std::string& key, const std::variant<int, std::string>& value) {
  // get_if gives null when the value is text, so only numbers are checked for a negative sign.
  const int* number = std::get_if<int>(&value);
  if (key == keys::kCoins && number && *number < 0) return "a negative coin account";
  return "";
}

int CurrentCoins() { return Prefs().GetInt(keys::kCoins, 0); }

void SetCurrentCoins(int coins) {
  Prefs().SetInt(keys::kCoins, coins);
  FlushPrefs();
}

void AddCoins(int delta) {
  // Summed in long long and then clamped, so 2147483600 plus 100 stays at 2147483647 instead of
  // overflowing.
  long long sum = static_cast<long long>(CurrentCoins()) + delta;
  SetCurrentCoins(static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX)));
}

bool SoundEnabled() { return ReadBoolKey(keys::kSound); }
void SetSoundEnabled(bool on) { WriteBoolKey(keys::kSound, on); }
void ToggleSound() { SetSoundEnabled(!SoundEnabled()); }

bool FollowEnabled() { return ReadBoolKey(keys::kFollow); }
void SetFollowEnabled(bool on) { WriteBoolKey(keys::kFollow, on); }
void ToggleFollow() { SetFollowEnabled(!FollowEnabled()); }

int ResultGdpr() { return Prefs().GetInt(keys::kResultGdpr, 0); }
void SetResultGdpr(int value) { Prefs().SetInt(keys::kResultGdpr, value); }
void SetResultGdprSdk(int value) { Prefs().SetInt(keys::kResultGdprSdk, value); }

// ---- Upgrade stages.

std::string CarKey(std::string_view carObjectName) {
  static constexpr std::string_view kClone = "(Clone)";
  // One pass, left to right: "((Clone)Clone)" leaves "(Clone)".
  std::string name;
  std::size_t from = 0;
  for (std::size_t at; (at = carObjectName.find(kClone, from)) != std::string_view::npos;
       from = at + kClone.size())
    name.append(carObjectName.substr(from, at - from));
  // Adds what follows the last marker, or the whole name if there was none.
  name.append(carObjectName.substr(from));
  return std::string(Trim(name));
}

std::string StageKey(std::string_view carObjectName, PartName part) {
  return CarKey(carObjectName) + std::string(PartWord(part));
}

int ReadStage(std::string_view carObjectName, PartName part, int countStage) {
  // Negative stored stages read as 0 and high ones as countStage: with countStage 5, a stored 7
  // gives 5. A negative countStage means no upper limit.
  int stage = std::max(0, Prefs().GetInt(StageKey(carObjectName, part), 0));
  return countStage >= 0 ? std::min(stage, countStage) : stage;
}

// Stores the stage as given; the limits are applied in ReadStage.
void WriteStage(std::string_view carObjectName, PartName part, int stage) {
  Prefs().SetInt(StageKey(carObjectName, part), stage);
  FlushPrefs();
}

}  // namespace game
