// The saved-progress decoders. The input is up to eight fields separated by newlines; field i goes
// to one saved key as text, or as an int where it parses and the first byte's bit i says so (a value
// of the wrong type must read as the default). Then the garage and map progress is loaded the way the
// game loads it, every accessor is read, and the encoders must give back what the decoders took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_world.h"
#include "game/common/prefs.h"
#include "game/common/types.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"

namespace {
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::World& world = fuzz::TheWorld();
  const std::uint8_t types = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> fields;
  for (std::size_t start = 0; fields.size() < 8;) {
    std::size_t end = text.find('\n', start);
    fields.emplace_back(
        text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  // The decoders on their own.
  std::vector<bool> cars(static_cast<std::size_t>(game::Garage::countCars()), false);
  game::DecodeCars(fields[0], cars);
  std::vector<bool> again(cars.size(), !cars.empty() && !cars[0]);
  game::DecodeCars(game::EncodeCars(cars), again);
  Check(again == cars, "cars decode(encode(x)) == x");
  game::MapsState maps;
  std::size_t n = static_cast<std::size_t>(game::Maps::countMaps());
  maps.recordDamages.assign(n, 0);
  maps.unlocks.assign(n, false);
  maps.completeness.assign(n, false);
  game::DecodeMaps(fields.size() > 1 ? fields[1] : fields[0], maps);
  game::MapsState mapsAgain{std::vector<int>(n, -1), std::vector<bool>(n, true), std::vector<bool>(n, true)};
  game::DecodeMaps(game::EncodeMaps(maps), mapsAgain);
  Check(mapsAgain.recordDamages == maps.recordDamages && mapsAgain.unlocks == maps.unlocks &&
            mapsAgain.completeness == maps.completeness,
        "maps decode(encode(x)) == x");
  std::string kept = game::KeepStoredTail(game::EncodeCars(cars), cars.size(), fields[0]);
  Check(kept.rfind(game::EncodeCars(cars), 0) == 0, "the kept tail follows the encoded list");
  for (const std::string& f : fields) {
    game::ParseBool(f);
    if (auto v = game::ParseInt(f)) Check(game::ParseInt(std::to_string(*v)) == v, "int round trip");
  }

  // Every saved key with this value, then the game's way of reading them.
  static const std::string kKeys[] = {game::keys::kCars,   game::keys::kMaps,      game::keys::kCoins,
                                      game::keys::kCurCar, game::keys::kCurMap,    game::keys::kSound,
                                      game::keys::kFollow, game::keys::kColorBlood};
  platform::Store& store = *world.store;
  store.DeleteAll();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto number = game::ParseInt(fields[i]);
    if ((types >> i & 1) && number)
      store.SetInt(kKeys[i], *number);
    else
      store.SetString(kKeys[i], fields[i]);
  }
  for (int part = 0; part < game::kPartKindCount; ++part) {
    std::string key = game::StageKey("Car_1", static_cast<game::PartName>(part));
    if (types & 0x80)
      store.SetInt(key, static_cast<int>(fields.size() * 1000003u * static_cast<unsigned>(part + 1)) - 5);
    else
      store.SetString(key, fields.back());
  }
  game::ConfigureProgress(world.content->project().settings);  // forgets what was loaded
  game::EnsureProgressLoaded();
  Check(game::Garage::GetUnlockCar(0), "car 0 is always open");
  Check(game::Maps::GetUnlock(0), "map 0 is always open");
  int car = game::Garage::indexCurrentCar();
  Check(car >= 0 && car <= game::Garage::countCars(), "curCar in range");
  for (int i = -1; i <= game::Maps::countMaps(); ++i) {
    game::Maps::GetUnlock(i);
    game::Maps::GetAccess(i);
    game::Maps::GetCompleted(i);
  }
  game::CurrentCoins();
  game::SoundEnabled();
  game::FollowEnabled();
  game::ResultGdpr();
  for (int part = 0; part < game::kPartKindCount; ++part)
    Check(game::ReadStage("Car_1", static_cast<game::PartName>(part)) >= 0, "stage never below 0");
  // Saving writes the lists back without losing entries beyond the configured counts.
  game::Garage::Save();
  game::Maps::Save();
  return 0;
}
