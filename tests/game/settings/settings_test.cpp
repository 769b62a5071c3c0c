// The player's settings file: a round trip, bad files kept aside with one message, the atomic write,
// and rebinding with its refusals.
#include "game/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../saved_game_fixture.h"
#include "game/settings/settings_screen.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/ui/input_map.h"

namespace {

namespace fs = std::filesystem;
using game::Settings;
using platform::Key;

// Each test works on a settings file inside the temporary folder that the base fixture creates and
// removes, so no test touches a player's real settings. The tests write raw text or save a
// Settings value, load it back, and compare the result, the message and what is left on disk.
class SettingsTest : public test::SavedGameTest {
 protected:
  // SetUp makes only dir_, so the two folders in between do not exist until Write or a save
  // creates them.
  fs::path File() const { return dir_ / "config" / "scrapdrive" / "settings.json"; }
  // Replaces whatever the file held. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before a load reads it.
  void Write(const std::string& text) {
    fs::create_directories(File().parent_path());
    std::ofstream(File()) << text;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SettingsTest, EverySettingSurvivesASaveAndALoad) {
  Settings s;
  s.effectsVolume = 0.3f;
  // Zero is a valid volume and must come back as zero, not as a missing value replaced by the
  // default.
  s.engineVolume = 0;
  s.fullscreen = true;
  s.vsync = false;
  s.language = "ru";
  s.pedalSize = 1.25f;
  s.leftHanded = true;
  s.ghosts = false;
  // Rebind returns the refusal, if there is one, so false here means that the key was accepted.
  ASSERT_FALSE(game::Rebind(s, "tiltBack", Key::Z));
  game::SaveSettings(s, File());  // makes the folders
  std::string message;
  EXPECT_EQ(game::LoadSettings(File(), &message), s);
  EXPECT_TRUE(message.empty());
  // Only the file is left: no temporary beside it, readable by its owner alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), fs::directory_iterator()), 1);
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: 0100600 becomes 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // No file: the defaults, silently; a file with only some settings keeps the defaults of the rest.
  EXPECT_EQ(game::LoadSettings(dir_ / "none.json", &message), Settings{});
  EXPECT_TRUE(message.empty());
  // Defaults are filled in for each setting and each action, not for whole sections: effects stays
  // at 1 beside the given engine volume, and brake keeps its keys beside the new gas.
  Write(R"({"volume": {"engine": 0.5}, "keys": {"gas": ["X"]}})");
  Settings partial = game::LoadSettings(File(), &message);
  EXPECT_TRUE(message.empty()) << message;
  EXPECT_EQ(partial.engineVolume, 0.5f);
  EXPECT_EQ(partial.effectsVolume, 1.0f);
  EXPECT_EQ(partial.keys["gas"], std::vector<Key>{Key::X});
  EXPECT_EQ(partial.keys["brake"], Settings::DefaultKeys()["brake"]);
}

TEST_F(SettingsTest, ABadFileIsKeptAsideAndTheDefaultsAreUsed) {
  struct Case {
    const char* text;
    // A part of the expected message, usually the JSON path of the bad value or the key in
    // conflict.
    const char* says;
  } cases[] = {
      {"{\"vsync\": tru", "not valid JSON"},
      {"[1, 2]", "expected a JSON object"},
      {R"({"volume": {"effects": 1.5}})", "/volume/effects"},
      {R"({"volume": {"music": 0.5}})", "/volume/music"},
      {R"({"fullscreen": "yes"})", "/fullscreen"},
      {R"({"language": "de"})", "/language"},
      {R"({"pedalSize": 3})", "/pedalSize"},
      {R"({"colour": "red"})", "/colour: unknown setting"},
      {R"({"keys": {"jump": ["J"]}})", "/keys/jump: unknown action"},
      {R"({"keys": {"gas": []}})", "/keys/gas"},
      {R"({"keys": {"gas": ["Banana"]}})", "/keys/gas/0: expected a key name"},
      {R"({"keys": {"tiltBack": ["G"]}})", "G is reserved"},
      {R"({"keys": {"tiltBack": ["PadA"]}})", "PadA is reserved"},
      {R"({"keys": {"tiltBack": ["D"]}})", "D is already used for gas"},
      {R"({"keys": {"gas": ["X"], "brake": ["X"]}})", "X is already used for"},
  };
  // Files set aside by earlier cases stay in the folder, so the suffix grows by one with each
  // case, from .invalid-1 for the first to .invalid-15 for the last.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.text);
    std::string message;
    // One bad value discards the whole file. In the last case gas does not keep X either, although
    // only the second use of the key is a conflict.
    EXPECT_EQ(game::LoadSettings(File(), &message), Settings{});
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 0) << "one line";
    ++n;
    const fs::path aside = File().string() + ".invalid-" + std::to_string(n);
    EXPECT_NE(message.find(aside.filename().string()), std::string::npos) << message;
    EXPECT_EQ(Slurp(aside), c.text) << "the bad file is kept as it was";
    // The bad file is moved, not copied, so the next load finds no file and starts from the
    // defaults.
    EXPECT_FALSE(fs::exists(File()));
  }
}

// The ends of every range are the player's to choose; a step beyond is refused.
TEST_F(SettingsTest, TheEndsOfEachRangeAreKeptAndAStepBeyondIsRefused) {
  using game::kMaxPedalSize;
  using game::kMinPedalSize;
  struct Case {
    const char* text;
    // An empty std::function tests as false, which is how the loop tells a refused case from a
    // kept one.
    std::function<bool(const Settings&)> kept;  // empty: refused
    const char* says = "";
  };
  // 0.75 and 1.5 are exact in binary, so the limits can be compared with ==. Four keys for one
  // action are kept and a fifth is refused.
  const Case cases[] = {
      {R"({"volume": {"effects": 0, "engine": 1}})",
       [](const Settings& s) { return s.effectsVolume == 0 && s.engineVolume == 1; }},
      {R"({"volume": {"effects": 1, "engine": 0}})",
       [](const Settings& s) { return s.effectsVolume == 1 && s.engineVolume == 0; }},
      {R"({"pedalSize": 0.75})", [](const Settings& s) { return s.pedalSize == kMinPedalSize; }},
      {R"({"pedalSize": 1.5})", [](const Settings& s) { return s.pedalSize == kMaxPedalSize; }},
      {R"({"keys": {"tiltBack": ["X", "Y", "U", "I"]}})",
       [](const Settings& s) { return s.keys.at("tiltBack").size() == game::kMaxKeysPerAction; }},
      {R"({"volume": {"engine": -0.01}})", {}, "/volume/engine"},
      {R"({"pedalSize": 0.74})", {}, "/pedalSize"},
      {R"({"pedalSize": 1.51})", {}, "/pedalSize"},
      {R"({"keys": {"tiltBack": ["X", "Y", "U", "I", "O"]}})", {}, "/keys/tiltBack"},
      {R"({"keys": {"tiltBack": ["X", "X"]}})", {}, "X is already used for tiltBack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.text);
    std::string message;
    const Settings s = game::LoadSettings(File(), &message);
    if (c.kept) {
      EXPECT_TRUE(message.empty()) << message;
      EXPECT_TRUE(c.kept(s));
    } else {
      EXPECT_EQ(s, Settings{});
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

TEST_F(SettingsTest, AHugeFileIsKeptAsideUnreadAndAFolderLeftAsItIs) {
  Write("{}");
  // Growing the file pads it with zero bytes to one byte past the limit.
  fs::resize_file(File(), game::kMaxSettingsBytes + 1);
  std::string message;
  EXPECT_EQ(game::LoadSettings(File(), &message), Settings{});
  EXPECT_NE(message.find("larger than 256 KiB"), std::string::npos) << message;
  // The unchanged size shows that the file was moved whole, not cut at the limit.
  EXPECT_EQ(fs::file_size(File().string() + ".invalid-1"), game::kMaxSettingsBytes + 1);

  // --settings naming a folder: the player's folder is never renamed.
  fs::create_directories(File());
  // Creating a folder at this path works only because the load above moved the huge file away.
  std::ofstream(File() / "notes.txt") << "mine";
  message.clear();
  EXPECT_EQ(game::LoadSettings(File(), &message), Settings{});
  EXPECT_NE(message.find("is not a settings file"), std::string::npos) << message;
  EXPECT_EQ(Slurp(File() / "notes.txt"), "mine");
  // .invalid-1 is taken by the huge file, so a renamed folder would have become .invalid-2.
  EXPECT_FALSE(fs::exists(File().string() + ".invalid-2"));
}

TEST_F(SettingsTest, RebindingRefusesReservedKeysAndKeysOfOtherActions) {
  struct Case {
    const char* action;
    Key key;
    // Empty when the key is accepted; otherwise the name of the action that holds the key, or
    // "reserved".
    std::optional<std::string> refusal;
  } cases[] = {
      {"tiltBack", Key::Z, std::nullopt},  {"tiltBack", Key::Q, std::nullopt},  // its own key again
      {"tiltBack", Key::D, "gas"},         {"gas", Key::S, "brake"},
      {"brake", Key::E, "tiltForward"},    {"tiltForward", Key::G, "reserved"},
      {"tiltForward", Key::B, "reserved"}, {"tiltForward", Key::R, "reserved"},
      {"gas", Key::P, "reserved"},         {"gas", Key::Escape, "reserved"},
      {"gas", Key::F3, "reserved"},        {"gas", Key::F11, "reserved"},
      {"gas", Key::Enter, "reserved"},     {"gas", Key::LeftAlt, "reserved"},
      {"gas", Key::Left, "reserved"},      {"brake", Key::Right, "reserved"},
      {"gas", Key::PadA, "reserved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + platform::KeyName(c.key));
    // Every case starts from the default keys, so an accepted key does not affect the next case: Q
    // still belongs to tiltBack after the case that moved tiltBack to Z.
    Settings s;
    Settings before = s;
    // An accepted key replaces the action's whole list, so the action ends up with that single
    // key.
    EXPECT_EQ(game::Rebind(s, c.action, c.key), c.refusal);
    if (c.refusal)
      EXPECT_EQ(s, before) << "a refusal changes nothing";
    else
      EXPECT_EQ(s.keys[c.action], std::vector<Key>{c.key});
  }
}

TEST(SettingsTexts, KeysReadInThePlayersLanguage) {
  // Russian where Russian keyboards name the key in Russian; the Latin name printed on the key else.
  const struct {
    platform::Key key;
    const char *english, *russian;
  } cases[] = {
      {platform::Key::Right, "Right", "Вправо"}, {platform::Key::Left, "Left", "Влево"},
      {platform::Key::Up, "Up", "Вверх"},        {platform::Key::Down, "Down", "Вниз"},
      {platform::Key::Space, "Space", "Пробел"}, {platform::Key::Enter, "Enter", "Ввод"},
      {platform::Key::Escape, "Escape", "Esc"},  {platform::Key::W, "W", "W"},
      {platform::Key::Num1, "1", "1"},           {platform::Key::F5, "F5", "F5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::SettingsTexts::KeyLabel(c.key, false), c.english);
    EXPECT_EQ(game::SettingsTexts::KeyLabel(c.key, true), c.russian);
  }
}

TEST_F(SettingsTest, TheGameSettingsBindTheActionsAndSaveEveryChange) {
  game::GameSettings::Configure(File(), {});
  Settings s;
  ASSERT_FALSE(game::Rebind(s, "gas", Key::X));
  game::GameSettings::Set(s);
  // The settings hold only X for gas; the gamepad inputs are added after the player's keys when
  // the actions are bound.
  EXPECT_EQ(platform::InputMap::Keys("gas"),
            (std::vector<Key>{Key::X, Key::PadRightTrigger, Key::PadStickRight}));
  // Rebind refuses Escape and P, so no rebound action can share a key with pause.
  EXPECT_EQ(platform::InputMap::Keys("pause"), (std::vector<Key>{Key::Escape, Key::P, Key::PadStart}));
  std::string message;
  EXPECT_EQ(game::LoadSettings(File(), &message), s);
  // A file that cannot be written is said in the log once, however many changes follow, until a save
  // succeeds again; the game keeps the settings in memory.
  std::vector<std::string> warnings;
  // The sink refers to the local vector, so it must be removed before the test returns. The line
  // is a view, and emplace_back copies it into a string of its own.
  int sink = platform::Log::AddSink([&](platform::LogLevel level, std::string_view line) {
    if (level == platform::LogLevel::Warning) warnings.emplace_back(line);
  });
  fs::remove(File());
  fs::create_directories(File());  // a folder in the file's place
  s.ghosts = false;
  game::GameSettings::Set(s);
  EXPECT_EQ(game::GameSettings::Get(), s);
  s.ghosts = true;
  game::GameSettings::Set(s);
  // Two saves failed, but only the first was logged.
  EXPECT_EQ(warnings.size(), 1u);
  // remove deletes a folder only when it is empty, so this also relies on the failed saves leaving
  // nothing inside.
  fs::remove(File());
  game::GameSettings::Set(s);
  EXPECT_EQ(game::LoadSettings(File(), &message), s);
  fs::remove(File());
  fs::create_directories(File());
  // The settings are the same as in the last successful save, yet the write is tried again and its
  // failure is logged: one warning before and one now make two.
  game::GameSettings::Set(s);
  EXPECT_EQ(warnings.size(), 2u) << "said again after a save that succeeded";
  platform::Log::RemoveSink(sink);
  // The configured path lies in a folder that TearDown deletes, so it is replaced by an empty one
  // before the test ends.
  game::GameSettings::Configure({}, {});
}

}  // namespace
