// Saved progress: key formats byte for byte, reading what the game never writes, flushing, and a level
// that runs without a garage earlier in the process.
#include "game/progress/progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/common/prefs.h"
#include "game/progress/blood.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"

namespace {

using game::Blood;
using game::Garage;
using game::Maps;
using game::PartName;
using platform::Store;

// These tests play out a process restart with two fixture calls. NewProcess() makes Garage and
// Maps load their flags from the store again and leaves values not yet saved in the store.
// ReopenStore() reads the file again, so whatever was not saved is gone.
class ProgressTest : public test::SavedGameTest {};

// The braces sit inside a function call because the preprocessor would split a bare `{true,
// false}` at its comma and hand EXPECT_EQ too many arguments.
std::vector<bool> Bools(std::initializer_list<bool> v) { return v; }

TEST_F(ProgressTest, TheThreeExampleTextsByteForByte) {
  // Two of three cars unlocked.
  Garage::UnlockCar(1);
  EXPECT_EQ(std::get<std::string>(OnDisk("cars")), "True;True;False;");

  // Map 0 open and completed, map 1 open, map 2 locked.
  Maps::Completed(0);
  // Unlock changes only the middle field of a `record*open*completed` entry, while Completed above
  // changes the last one.
  Maps::Unlock(1);
  EXPECT_EQ(std::get<std::string>(OnDisk("maps")), "0*True*True;0*True*False;0*False*False;");

  // The single entry "True;": only car 0 unlocked, and a save writes every car.
  store().SetString("cars", "True;");
  store().Save();
  // Garage still holds car 1 as unlocked from the first step. Without a fresh load the single
  // stored entry would not be seen.
  NewProcess();
  EXPECT_EQ(Garage::unlockCars(), Bools({true, false, false}));
  // Saving straight after loading fills the list up to the car count, so `True;` grows to three
  // entries.
  Garage::Save();
  EXPECT_EQ(std::get<std::string>(OnDisk("cars")), "True;False;False;");
}

TEST_F(ProgressTest, SavedProgressSurvivesARestart) {
  Garage::UnlockCar(2);
  Maps::Completed(0);
  Maps::Unlock(2);
  store().SetString("maps", "4*True*True;0*False*False;9*True*False;");  // records come from the store only
  // SetString alone leaves the text unsaved, and ReopenStore() would then lose it.
  store().Save();
  ReopenStore();
  NewProcess();
  EXPECT_EQ(Garage::unlockCars(), Bools({true, false, true}));
  EXPECT_EQ(Maps::recordDamages(), (std::vector<int>{4, 0, 9}));
  EXPECT_EQ(Maps::unlocks(), Bools({true, false, true}));
  EXPECT_EQ(Maps::completeness(), Bools({true, false, false}));
  // Nothing changed since loading, so this save must give back the same text, nonzero records
  // included.
  Maps::Save();
  EXPECT_EQ(std::get<std::string>(OnDisk("maps")), "4*True*True;0*False*False;9*True*False;");
}

// Zero is the lowest valid amount. A negative one is dropped on opening and reads as 0, while
// curMap from the same file stays readable.
TEST_F(ProgressTest, ASavedNegativeCoinAccountIsNotValidAndTheOtherKeysStay) {
  const struct {
    int coins;
    bool kept;
  } kCases[] = {{-1000000, false}, {-1, false}, {0, true}, {267, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.coins);
    // Each amount gets its own file, so an `.invalid-1` file left by one case cannot satisfy the
    // check of another.
    const std::filesystem::path path = SavePath().parent_path() / ("coins" + std::to_string(c.coins) + ".db");
    {
      // This store is opened without the value check so that it accepts a negative amount. The
      // block closes it before the same path is opened again with the check.
      Store file(path);
      file.SetInt("coins", c.coins);
      file.SetInt("curMap", 1);
      file.Save();
    }
    Store store(path, game::CheckStoredValue);
    EXPECT_EQ(store.HasKey("coins"), c.kept);
    EXPECT_EQ(store.GetInt("coins"), c.kept ? c.coins : 0);
    EXPECT_EQ(store.GetInt("curMap"), 1);
    EXPECT_EQ(std::filesystem::exists(path.string() + ".invalid-1"), !c.kept);
  }
}

// A word counts only if the whole text, with outer blanks removed, is true or false. Anything else
// gives the reader's own default, so "yes" leaves sound on but car 1 locked.
TEST_F(ProgressTest, BooleanWordsInAnyLetterCase) {
  struct Case {
    const char* word;
    bool sound;  // as the "sound" switch reads it (default on)
    bool car1;   // as car 1's flag reads it (default locked)
  };
  const Case cases[] = {
      {"True", true, true},    {"true", true, true},    {"TRUE", true, true},    {"  tRuE\t", true, true},
      {"False", false, false}, {"false", false, false}, {"FALSE", false, false}, {" fAlSe ", false, false},
      {"yes", true, false},    {"1", true, false},      {"Tru", true, false},    {"True False", true, false},
  };
  for (const Case& c : cases) {
    // The car flags stay in memory once loaded, so each case needs a fresh load to see its own
    // word. The two switches follow the store without one, as the integer check after the loop
    // shows.
    NewProcess();
    store().SetString("sound", c.word);
    store().SetString("follow", c.word);
    store().SetString("cars", std::string("True;") + c.word + ";");
    EXPECT_EQ(game::SoundEnabled(), c.sound) << c.word;
    EXPECT_EQ(game::FollowEnabled(), c.sound) << c.word;
    EXPECT_EQ(Garage::GetUnlockCar(1), c.car1) << c.word;
  }
  // A switch stored as an integer is not a word either.
  store().SetInt("sound", 0);
  EXPECT_TRUE(game::SoundEnabled());
}

TEST_F(ProgressTest, DefaultsOfAnEmptyStore) {
  EXPECT_EQ(game::CurrentCoins(), 0);
  EXPECT_EQ(Garage::indexCurrentCar(), 0);
  EXPECT_EQ(Maps::currentMap(), 0);
  EXPECT_EQ(Blood::currentColor(), 0);
  EXPECT_TRUE(game::SoundEnabled());
  EXPECT_TRUE(game::FollowEnabled());
  EXPECT_EQ(game::ResultGdpr(), 0);
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Engine), 0);
  EXPECT_EQ(Garage::unlockCars(), Bools({true, false, false}));
  EXPECT_EQ(Maps::unlocks(), Bools({true, false, false}));
  EXPECT_EQ(Maps::completeness(), Bools({false, false, false}));
  EXPECT_EQ(Maps::recordDamages(), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(Garage::firstStart);
}

TEST_F(ProgressTest, FewerEntriesThanCarsOrMaps) {
  store().SetString("cars", "True;True;");
  store().SetString("maps", "0*True*True;");
  // With five cars and four maps configured, the stored lists are too short. Cars 2 to 4 and maps
  // 1 to 3 keep their locked creation values.
  NewProcess(5, 4);
  EXPECT_EQ(Garage::unlockCars(), Bools({true, true, false, false, false}));
  EXPECT_EQ(Maps::unlocks(), Bools({true, false, false, false}));
  EXPECT_EQ(Maps::completeness(), Bools({true, false, false, false}));
  // Access is not the open flag: map 1 is locked but accessible because map 0 is completed. Map 2
  // comes after an uncompleted map and is refused.
  EXPECT_TRUE(Maps::GetAccess(1));
  EXPECT_FALSE(Maps::GetAccess(2));
}

TEST_F(ProgressTest, ASaveNeverDropsEntriesBeyondTheConfiguredCount) {
  store().SetString("cars", "True;False;True;True;");
  store().SetString("maps", "0*True*True;0*True*False;0*False*False;7*True*True;3*odd;");
  // Only two cars and two maps are configured now, fewer than the lists hold. The surplus entries
  // are not visible through the flags but must come back out on a save.
  NewProcess(2, 2);
  EXPECT_EQ(Garage::unlockCars(), Bools({true, false}));
  EXPECT_EQ(Maps::unlocks(), Bools({true, true}));
  Garage::UnlockCar(1);
  Maps::Completed(1);
  // Only the second entry changes. Entries past the count are copied as text and not parsed, which
  // is why even `3*odd` in the maps list below survives.
  EXPECT_EQ(std::get<std::string>(OnDisk("cars")), "True;True;True;True;");
  EXPECT_EQ(std::get<std::string>(OnDisk("maps")),
            "0*True*True;0*True*True;0*False*False;7*True*True;3*odd;");
}

TEST_F(ProgressTest, MapEntriesThatTheGameNeverWrites) {
  struct Case {
    const char* text;  // entry of map 1
    int record;
    bool open;
    bool done;
  };
  // Each field is read by itself: a missing or unreadable one gives 0 or false without spoiling
  // its neighbours, and fields after the third are ignored. 99999999999 does not fit an int, so
  // that record becomes 0 while both flags still read true.
  const Case cases[] = {
      {"5*True*True", 5, true, true},
      {"5*True", 5, true, false},
      {"5", 5, false, false},
      {"*True*True", 0, true, true},
      {"x*True*True", 0, true, true},
      {"99999999999*True*True", 0, true, true},
      {" -3 *true*TRUE", -3, true, true},
      {"0*maybe*True", 0, false, true},
      {"0*True*True*extra", 0, true, true},
      {"**", 0, false, false},
  };
  for (const Case& c : cases) {
    store().SetString("maps", std::string("0*True*False;") + c.text + ";");
    NewProcess();
    EXPECT_EQ(Maps::recordDamages()[1], c.record) << c.text;
    EXPECT_EQ(Maps::GetUnlock(1), c.open) << c.text;
    EXPECT_EQ(Maps::GetCompleted(1), c.done) << c.text;
    // Map 2 has no entry in this text, so it stays locked whatever the odd entry before it
    // contains.
    EXPECT_FALSE(Maps::GetUnlock(2)) << c.text;
  }
}

TEST_F(ProgressTest, TheFirstCarAndMapStayOpen) {
  store().SetString("cars", "False;False;True;");
  store().SetString("maps", "0*False*False;");
  NewProcess();
  // Entry 0 is stored as False but reads as open. The other entries are taken as stored, so car 2
  // is unlocked.
  EXPECT_EQ(Garage::unlockCars(), Bools({true, false, true}));
  EXPECT_TRUE(Maps::GetUnlock(0));
  // A list key holding an integer is not a list: the flags keep their creation values.
  store().SetInt("cars", 7);
  NewProcess();
  EXPECT_EQ(Garage::unlockCars(), Bools({true, false, false}));
}

TEST_F(ProgressTest, CurrentCarAndMapOutOfRangeReadAsTheFirst) {
  struct Case {
    int stored;
    int car;  // three cars: 3 is the inscription car
  };
  // The valid range includes the car count itself, so with three cars 3 is kept and 4 falls back
  // to 0.
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{-1, 0}, Case{1000000, 0}}) {
    store().SetInt("curCar", c.stored);
    EXPECT_EQ(Garage::indexCurrentCar(), c.car) << c.stored;
  }
  store().SetString("curCar", "2");
  EXPECT_EQ(Garage::indexCurrentCar(), 0);

  // A current map must be open as well as in range. With map 1 unlocked, 1 is kept, but 2 is a
  // real map that is still locked and reads as 0. The `car` field holds the expected map in this
  // loop.
  Maps::Unlock(1);
  for (Case c : {Case{1, 1}, Case{2, 0}, Case{3, 0}, Case{-1, 0}}) {
    store().SetInt("curMap", c.stored);
    EXPECT_EQ(Maps::currentMap(), c.car) << c.stored;
  }
}

TEST_F(ProgressTest, StageKeysAndStages) {
  struct Case {
    const char* name;
    const char* key;
  };
  // Every `(Clone)` is removed in one pass and then the outer blanks are trimmed. The text is not
  // scanned again, so `((Clone)Clone)` leaves `(Clone)`. Case matters, and inner blanks stay.
  const Case cases[] = {
      {"Car_1", "Car_1"},
      {"Car_1(Clone)", "Car_1"},
      {"  Car_1 (Clone) ", "Car_1"},
      {"Car_1(Clone)(Clone)", "Car_1"},
      {"(Clone)Car_2", "Car_2"},
      {"((Clone)Clone)", "(Clone)"},
      {"Big Car\t", "Big Car"},
      {"(clone)Car", "(clone)Car"},
  };
  for (const Case& c : cases) EXPECT_EQ(game::CarKey(c.name), c.key) << c.name;

  // These words are part of the saved keys and do not always match the enum names, as with `fuel`
  // and `wheels`. Changing one would orphan the stages players have already saved.
  const std::pair<PartName, const char*> words[] = {
      {PartName::Engine, "Car_1engine"},
      {PartName::Stabs, "Car_1stabs"},
      {PartName::Transmission, "Car_1transmission"},
      {PartName::FuelTank, "Car_1fuel"},
      {PartName::Armor, "Car_1armor"},
      {PartName::Weapon, "Car_1weapon"},
      {PartName::Wheel, "Car_1wheels"},
  };
  for (auto [part, key] : words) EXPECT_EQ(game::StageKey(" Car_1(Clone)", part), key);

  game::WriteStage("Car_1(Clone)", PartName::Engine, 3);
  EXPECT_EQ(std::get<int>(OnDisk("Car_1engine")), 3);
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Engine), 3);
  // The third argument is an upper limit and not a default: stored 3 with limit 2 reads as 2.
  // Below, a negative or non-integer value gives 0 even with limit 5.
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Engine, 2), 2);
  store().SetInt("Car_1stabs", -4);
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Stabs, 5), 0);
  store().SetString("Car_1fuel", "2");
  EXPECT_EQ(game::ReadStage("Car_1", PartName::FuelTank, 5), 0);
}

TEST_F(ProgressTest, CurrentCarFromTheCarName) {
  EXPECT_EQ(Garage::CarIndexFromName("Car_1"), 0);
  EXPECT_EQ(Garage::CarIndexFromName("Car_3(Clone)"), 2);
  // A name that matches no garage car gives the car count, 3 here, which is the index of the
  // inscription car.
  EXPECT_EQ(Garage::CarIndexFromName("Texto(Clone)"), 3);
  EXPECT_EQ(Garage::CarIndexFromName("Car"), 3);
}

TEST_F(ProgressTest, EveryAccessorWriteFlushes) {
  struct Case {
    const char* what;
    std::function<void()> write;
    const char* key;
    Store::Value expected;
  };
  // Expected values start from an empty store, so a toggled switch goes from its default of on to
  // False. Completing map 1 does not open it, hence `0*False*True`.
  const std::vector<Case> cases = {
      {"coins", [] { game::SetCurrentCoins(5); }, "coins", 5},
      {"add coins", [] { game::AddCoins(7); }, "coins", 7},
      {"sound", [] { game::SetSoundEnabled(false); }, "sound", std::string("False")},
      {"sound toggle", [] { game::ToggleSound(); }, "sound", std::string("False")},
      {"follow", [] { game::SetFollowEnabled(true); }, "follow", std::string("True")},
      {"follow toggle", [] { game::ToggleFollow(); }, "follow", std::string("False")},
      {"blood", [] { Blood::SetCurrentColor(1); }, "colorBlood", 1},
      {"blood toggle", [] { Blood::ToggleColor(); }, "colorBlood", 1},
      {"current car", [] { Garage::SetIndexCurrentCar(2); }, "curCar", 2},
      {"unlock car", [] { Garage::UnlockCar(2); }, "cars", std::string("True;False;True;")},
      {"garage save", [] { Garage::Save(); }, "cars", std::string("True;False;False;")},
      {"unlock map", [] { Maps::Unlock(2); }, "maps",
       std::string("0*True*False;0*False*False;0*True*False;")},
      {"complete map", [] { Maps::Completed(1); }, "maps",
       std::string("0*True*False;0*False*True;0*False*False;")},
      {"maps save", [] { Maps::Save(); }, "maps", std::string("0*True*False;0*False*False;0*False*False;")},
      {"current map", [] { Maps::SetCurrentMap(1); }, "curMap", 1},
      {"stage", [] { game::WriteStage("Car_2", PartName::Wheel, 4); }, "Car_2wheels", 4},
  };
  for (const Case& c : cases) {
    // Each case must start from defaults both on disk and in memory. Otherwise the 5 coins of the
    // first case would turn the next result into 12.
    store().DeleteAll();
    store().Save();
    NewProcess();
    c.write();
    EXPECT_FALSE(store().HasUnsavedChanges()) << c.what;
    EXPECT_EQ(OnDisk(c.key), c.expected) << c.what;
  }
}

TEST_F(ProgressTest, TogglesAndCoins) {
  // Only 1 toggles to 0. Stray values such as 7 or -1 behave like 0 and become 1.
  for (auto [before, after] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{7, 1}, std::pair{-1, 1}}) {
    store().SetInt("colorBlood", before);
    Blood::ToggleColor();
    EXPECT_EQ(Blood::currentColor(), after) << before;
  }
  store().SetString("sound", "false");
  EXPECT_FALSE(game::SoundEnabled());
  // The toggle understands the lower-case word but writes back the game's own spelling.
  game::ToggleSound();
  EXPECT_EQ(store().GetString("sound"), "True");

  game::SetCurrentCoins(5);
  // There is no Save() before this, so the 5 coins survive only because the setter flushed them
  // itself.
  ReopenStore();
  NewProcess();
  EXPECT_EQ(game::CurrentCoins(), 5);
  game::SetCurrentCoins(2147483000);
  // The sum would be 2147484000, which is 353 above the int maximum, so the account stops at the
  // maximum and does not wrap to a negative amount.
  game::AddCoins(1000);
  EXPECT_EQ(game::CurrentCoins(), 2147483647);
}

TEST_F(ProgressTest, ConsentAnswerWaitsForTheNextFlush) {
  game::SetResultGdpr(1);
  game::SetResultGdprSdk(0);
  EXPECT_TRUE(store().HasUnsavedChanges());
  EXPECT_EQ(game::ResultGdpr(), 1);
  // A flush writes the whole store, so this unrelated coin write also carries both waiting answers
  // to disk.
  game::SetCurrentCoins(1);
  EXPECT_EQ(std::get<int>(OnDisk("result_gdpr_sdk")), 0);
  EXPECT_EQ(std::get<int>(OnDisk("result_gdpr")), 1);
}

// A level started directly (no garage earlier in the process) finds the counts and the stored maps.
TEST_F(ProgressTest, ALevelWithoutAGarageLoadsTheProgressFirst) {
  store().SetString("maps", "0*True*True;0*True*False;0*False*False;");
  store().SetInt("curCar", 1);
  store().Save();
  ReopenStore();
  NewProcess();
  // The payout rule sees a garage car, not the inscription car.
  EXPECT_EQ(Garage::countCars(), 3);
  EXPECT_EQ(Garage::indexCurrentCar(), 1);
  EXPECT_NE(Garage::indexCurrentCar(), Garage::countCars());
  // Completing map 1 keeps what the store held about the others.
  Maps::Completed(1);
  // Map 0 is still completed here. Had Completed started from creation values without loading
  // first, this save would have erased that.
  EXPECT_EQ(std::get<std::string>(OnDisk("maps")), "0*True*True;0*True*True;0*False*False;");
}

TEST_F(ProgressTest, CompletionsOfALevelSurviveTheNextGarage) {
  Maps::Completed(2);
  // The garage's Maps creation: open flags and records afresh, completions kept.
  store().DeleteKey("maps");
  // With the stored text deleted, the completion of map 2 can only come from memory.
  Maps::InitProgress();
  EXPECT_TRUE(Maps::GetCompleted(2));
  EXPECT_FALSE(Maps::GetUnlock(1));
}

TEST_F(ProgressTest, OneActionChangingTwoKeysSavesOnce) {
  {
    game::SaveBatch payout;
    Maps::Completed(0);
    {
      game::SaveBatch inner;
      game::AddCoins(40);
    }
    // The end of the inner batch must not save, or a kill at this point could leave coins on disk
    // without the rest of the payout. Only the outermost batch writes.
    EXPECT_TRUE(store().HasUnsavedChanges());
  }
  EXPECT_FALSE(store().HasUnsavedChanges());
  EXPECT_EQ(std::get<int>(OnDisk("coins")), 40);
  EXPECT_EQ(std::get<std::string>(OnDisk("maps")), "0*True*True;0*False*False;0*False*False;");
}

TEST_F(ProgressTest, AKillInsideABatchLosesBothKeys) {
  // Saved before the batch opens, so these 3 coins are on disk and are what the account must
  // return to.
  game::SetCurrentCoins(3);
  {
    game::SaveBatch payout;
    Maps::Completed(0);
    game::AddCoins(40);
    // The batch object still ends at the closing brace, but the store has been reread by then and
    // holds neither change, so nothing of the payout gets written.
    ReopenStore();  // the process dies before the batch ends
  }
  NewProcess();
  EXPECT_EQ(game::CurrentCoins(), 3);
  EXPECT_FALSE(store().HasKey("maps"));
}

TEST_F(ProgressTest, ConfigurationErrorsNameTheField) {
  struct Case {
    platform::Json settings;
    const char* pointer;
  };
  // A missing or non-object section is reported at the section itself, a bad count at its own
  // field. Car counts 0 and 10 are both out of range, and a map count must be a real integer, so
  // "3" and 1.5 fail.
  const std::vector<Case> cases = {
      {platform::Json::object(), "/settings/progress"},
      {{{"progress", 3}}, "/settings/progress"},
      {{{"progress", {{"countMaps", 3}}}}, "/settings/progress/countCars"},
      {{{"progress", {{"countCars", 0}, {"countMaps", 3}}}}, "/settings/progress/countCars"},
      {{{"progress", {{"countCars", 10}, {"countMaps", 3}}}}, "/settings/progress/countCars"},
      {{{"progress", {{"countCars", 2}, {"countMaps", "3"}}}}, "/settings/progress/countMaps"},
      {{{"progress", {{"countCars", 2}, {"countMaps", 1.5}}}}, "/settings/progress/countMaps"},
  };
  for (const Case& c : cases) {
    try {
      game::ConfigureProgress(c.settings);
      ADD_FAILURE() << c.settings.dump();
    } catch (const platform::ContentError& e) {
      EXPECT_EQ(e.file, "project.json");
      EXPECT_EQ(e.pointer, c.pointer) << c.settings.dump();
    }
  }
  // This clears the counts held in static state. Asking for them afterwards is a programming error
  // that throws, so no made-up count can reach a save.
  platform::ClassState::ResetAll();
  EXPECT_FALSE(game::ProgressConfigured());
  EXPECT_THROW(Garage::countCars(), std::logic_error);
  EXPECT_THROW(Maps::Completed(0), std::logic_error);
}

TEST_F(ProgressTest, NoStoreSetIsAProgramError) {
  game::SetPrefs(nullptr);
  EXPECT_FALSE(game::HasPrefs());
  EXPECT_THROW(game::CurrentCoins(), std::logic_error);
  EXPECT_THROW(game::FlushPrefs(), std::logic_error);
  // The store pointer is shared by all the accessors, so the fixture's store is put back before
  // the test ends.
  game::SetPrefs(&store());
}

TEST_F(ProgressTest, MapIndexesOutsideTheMapsChangeNothing) {
  Maps::Completed(-1);
  // With three maps the last valid index is 2, so 3 is the first one past the end. An ignored
  // index does not even trigger a save, which is why the key stays absent.
  Maps::Completed(3);
  Maps::Unlock(7);
  EXPECT_FALSE(store().HasKey("maps"));
  // Map 0 is open but has no map before it whose completion could grant access.
  EXPECT_FALSE(Maps::GetAccess(0));
  EXPECT_FALSE(Maps::GetUnlock(3));
  // Index 3 is valid as the current car, yet the inscription car has no unlock flag to set.
  Garage::UnlockCar(3);
  EXPECT_FALSE(store().HasKey("cars"));
}

}  // namespace
