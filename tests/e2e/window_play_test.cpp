// The game in a real window under a private Xvfb, played with real X input (xdotool through XTest):
// every click on a control does what one scripted click does, once; fingers keep one pointer each
// and let go of what they pressed; a replay in a window takes no live input.
//
// The rects come from the run report of a headless run that reached the same screen, and the same
// clicks made by a script in a headless run are the measure: a scripted click goes through the UI
// once by construction, so the window run must end with the same store, host calls and settings.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "../support/virtual_display.h"
#include "../support/window_driver.h"
#include "app/src/replay.h"
#include "platform/store/store.h"
#include "run_binary.h"

namespace {

using json = nlohmann::json;
using scrapdrive::testing::FindButton;
using scrapdrive::testing::WindowDriver;

/// A save with these entries (int or string values).
using StoreRows = std::vector<std::pair<std::string, std::variant<int, std::string>>>;
void WriteSave(const std::string& path, const StoreRows& rows) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  platform::Store store(path);
  for (auto& [key, value] : rows) {
    if (auto* i = std::get_if<int>(&value))
      store.SetInt(key, *i);
    else
      store.SetString(key, std::get<std::string>(value));
  }
  store.Save();
}

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  return json::parse(in, nullptr, false);
}

/// One screen's controls, clicked in this order.
struct Walk {
  std::string name;
  std::string scene;
  StoreRows save;
  std::string setup;                   // script lines both runs play first (times in seconds)
  std::vector<std::string> clicks;     // button paths
  std::vector<std::string> args = {};  // further arguments of both runs
  double firstClick = 1.5;             // game seconds: the screen has settled
};

constexpr double kClickGap = 0.5;

/// A walk's step that taps a key instead of clicking: the key's name, else empty.
std::string KeyOf(const std::string& step) { return step.rfind("key ", 0) == 0 ? step.substr(4) : ""; }

std::string ClickScript(const Walk& w, std::size_t count) {
  std::string lines = w.setup;
  for (std::size_t i = 0; i < count; ++i)
    lines += std::to_string(w.firstClick + kClickGap * static_cast<double>(i)) +
             (KeyOf(w.clicks[i]).empty() ? " click " : " ") + w.clicks[i] + "\n";
  return lines;
}

/// A headless run of the walk's first `count` clicks, made by a script; its report, its settings file
/// and its host calls.
struct Outcome {
  json report;
  json settings;
};
Outcome Scripted(const Walk& w, std::size_t count, const std::string& tag) {
  const std::string save = test::TempPath(w.name + tag + ".db"),
                    report = test::TempPath(w.name + tag + ".json"),
                    settings = test::TempPath(w.name + tag + "_settings.json"),
                    script = test::TempPath(w.name + tag + ".txt");
  WriteSave(save, w.save);
  std::filesystem::remove(settings);
  std::ofstream(script) << ClickScript(w, count);
  const double seconds = w.firstClick + kClickGap * static_cast<double>(count) + 0.5;
  std::vector<std::string> args = {"--headless",
                                   "--scene",
                                   w.scene,
                                   "--save",
                                   save,
                                   "--settings",
                                   settings,
                                   "--input",
                                   script,
                                   "--seconds",
                                   std::to_string(seconds),
                                   "--host",
                                   "none",
                                   "--report",
                                   report};
  args.insert(args.end(), w.args.begin(), w.args.end());
  auto r = test::RunScrapdrive(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return {ReadJson(report), ReadJson(settings)};
}

/// What a click can change: the scene the run ends in, the store, the host's calls (but the skip
/// offer's, which a level reports as its opening shot runs) and the settings file.
json Effects(const Outcome& o) {
  json host = json::array();
  for (auto& call : o.report["host"])
    if (call.dump().find("\"skip\"") == std::string::npos) host.push_back(call);
  return {
      {"scene", o.report["scene"]}, {"store", o.report["store"]}, {"host", host}, {"settings", o.settings}};
}

/// A copy of the game's content whose Map_1 ends 25 m after the start, so that a drive in a window
/// reaches its result panel in a few seconds; its folder.
std::string ShortMap1() {
  const std::filesystem::path dir = test::TempPath("short_map_content");
  std::filesystem::remove_all(dir);
  std::filesystem::copy(SCRAPDRIVE_SOURCE_DIR "/content", dir, std::filesystem::copy_options::recursive);
  const std::filesystem::path map = dir / "maps" / "Map_1.tmj";
  json tmj = ReadJson(map.string());
  double originX = 0, pixelsPerMetre = 0;
  for (auto& p : tmj["properties"]) {
    if (p["name"] == "originX") originX = p["value"];
    if (p["name"] == "pixelsPerMetre") pixelsPerMetre = p["value"];
  }
  bool moved = false;
  for (auto& layer : tmj["layers"]) {
    if (!layer.contains("objects")) continue;
    for (auto& o : layer["objects"])
      if (o.value("type", "") == "Finish") {
        o["x"] = originX + 25 * pixelsPerMetre;
        moved = true;
      }
  }
  EXPECT_TRUE(moved) << "Map_1 has a finish line";
  std::ofstream(map) << tmj.dump(1);
  return dir.string();
}
// Game seconds by which the short Map_1's result panel shows (the finish at about 4 s, the panel 0.8 s
// later), with room for a busy machine.
constexpr double kResultShown = 9.0;

class WindowPlay : public ::testing::Test {
 protected:
  // Where a display cannot be had the window path is skipped; on CI (which installs Xvfb and
  // xdotool) it must run.
  void SetUp() override {
    const bool ci = std::getenv("CI") != nullptr;
    if (!scrapdrive::testing::HaveXdotool()) {
      if (ci) GTEST_FAIL() << "no xdotool on CI";
      GTEST_SKIP() << "no xdotool";
    }
    display_ = std::make_unique<scrapdrive::testing::VirtualDisplay>(1920, 1080);
    if (!display_->ok()) {
      if (ci) GTEST_FAIL() << "Xvfb did not start on CI";
      GTEST_SKIP() << "Xvfb did not start";
    }
  }
  std::unique_ptr<scrapdrive::testing::VirtualDisplay> display_;
};

// One click on each control of each screen, with the mouse in a window, acts once: the same as one
// scripted click. Each walk's clicks are chosen so that a click acting twice ends elsewhere (a stage
// of 2, two pages turned, a setting stepped twice, a switch flipped back).
TEST_F(WindowPlay, EachClickActsOnce) {
  const StoreRows rich = {{"result_gdpr", 1}, {"coins", 50000}, {"cars", "True;True;True;True;True;"}};
  const std::string skip = "0.1 call @UI Skip\n";
  // The result panel of a finished drive: Map_1 with its finish line 25 m from the start, reached on
  // the gas key held from the start.
  const std::string shortMap = ShortMap1();
  const std::string toTheFinish = skip + "0.3 key-down Right\n";
  const std::vector<Walk> walks = {
      {"garage",
       "Garage",
       rich,
       "",
       {"Canvas/UpgradePanel/BtnEngine", "Canvas/UpgradePanel/BtnSuspension",
        "Canvas/UpgradePanel/BtnTransmission", "Canvas/UpgradePanel/BtnFuelTank",
        "Canvas/UpgradePanel/BtnArmor", "Canvas/UpgradePanel/BtnWeapon", "Canvas/UpgradePanel/BtnWheels",
        "Canvas/BtnRight", "Canvas/BtnRight", "Canvas/BtnLeft", "Canvas/BtnBlood", "Canvas/BtnReward",
        "Canvas/BtnMaps", "Canvas/MapPanel/Close"}},
      {"maps",
       "Garage",
       {{"result_gdpr", 1}, {"coins", 50000}, {"maps", "0*True*True;"}},
       "",
       {"Canvas/BtnMaps", "Canvas/MapPanel/Pages/Page_1/Map_2", "Canvas/MapPanel/NextPage",
        "Canvas/MapPanel/NextPage", "Canvas/MapPanel/PrevPage"}},
      {"title_play", "AppodealDemo", {{"result_gdpr", 1}}, "", {"Canvas/DriveHUD/TestDrive", "Canvas/Play"}},
      {"title",
       "AppodealDemo",
       {{"result_gdpr", 1}},
       "",
       {"Canvas/Settings", "Canvas/SettingsPanel/Window/effects/Minus",
        "Canvas/SettingsPanel/Window/engine/Minus", "Canvas/SettingsPanel/Window/engine/Minus",
        "Canvas/SettingsPanel/Window/engine/Plus", "Canvas/SettingsPanel/Window/vsync/Value",
        "Canvas/SettingsPanel/Window/language/Value", "Canvas/SettingsPanel/Window/pedals/Value",
        "Canvas/SettingsPanel/Window/leftHanded/Value", "Canvas/SettingsPanel/Window/ghosts/Value",
        "Canvas/SettingsPanel/Window/back"}},
      {"keys",
       "AppodealDemo",
       {{"result_gdpr", 1}},
       "",
       {"Canvas/Settings", "Canvas/SettingsPanel/Window/key_gas/Value", "key K",
        "Canvas/SettingsPanel/Window/resetKeys", "Canvas/SettingsPanel/Window/key_brake/Value", "key J",
        "Canvas/SettingsPanel/Window/key_tiltBack/Value", "key U",
        "Canvas/SettingsPanel/Window/key_tiltForward/Value", "key O",
        "Canvas/SettingsPanel/Window/effects/Minus", "Canvas/SettingsPanel/Window/effects/Minus",
        "Canvas/SettingsPanel/Window/effects/Plus", "Canvas/SettingsPanel/Window/back"}},
      {"pause",
       "Map_1",
       {{"result_gdpr", 1}},
       skip,
       {"Canvas/HUD/PauseButton", "Canvas/Pause/Panel/Resume", "Canvas/HUD/PauseButton",
        "Canvas/Pause/Panel/Restart"}},
      {"result_restart",
       "Map_1",
       {{"result_gdpr", 1}},
       toTheFinish,
       {"Canvas/Result/Panel/Restart"},
       {"--content", shortMap},
       kResultShown},
      {"result_garage",
       "Map_1",
       {{"result_gdpr", 1}},
       toTheFinish,
       {"Canvas/Result/Panel/Garage"},
       {"--content", shortMap},
       kResultShown},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.name);
    // The rects: from a headless run that has made the clicks before each one.
    std::vector<json> rects;
    json look;
    for (std::size_t i = 0; i < w.clicks.size(); ++i) {
      if (!KeyOf(w.clicks[i]).empty()) {
        rects.push_back(nullptr);
        continue;
      }
      json b = look.is_null() ? json() : FindButton(look, w.clicks[i]);
      if (b.is_null()) {
        look = Scripted(w, i, "_look" + std::to_string(i)).report;
        b = FindButton(look, w.clicks[i]);
      }
      ASSERT_FALSE(b.is_null()) << "no button " << w.clicks[i] << " after " << i << " clicks";
      rects.push_back(b["rect"]);
    }
    const Outcome scripted = Scripted(w, w.clicks.size(), "_scripted");
    const Outcome none = Scripted(w, 0, "_none");

    const std::string save = test::TempPath(w.name + "_window.db"),
                      report = test::TempPath(w.name + "_window.json"),
                      settings = test::TempPath(w.name + "_window_settings.json"),
                      script = test::TempPath(w.name + "_window.txt");
    WriteSave(save, w.save);
    std::filesystem::remove(settings);
    std::ofstream(script) << w.setup;
    std::vector<std::string> args = {"--scene",    w.scene,    "--mute",  "--save", save,
                                     "--settings", settings,   "--input", script,   "--host",
                                     "none",       "--report", report};
    args.insert(args.end(), w.args.begin(), w.args.end());
    WindowDriver game(args);
    ASSERT_TRUE(game.WaitForWindow()) << "no game window";
    // A screen that comes later than the first (a result) is waited for in the window's own time.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, w.firstClick - 1.5)));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      if (const std::string key = KeyOf(w.clicks[i]); !key.empty()) {
        // The game's name of a letter key is its capital, X's keysym the small letter.
        game.Key(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])))));
        continue;
      }
      game.ClickRect(rects[i]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto r = game.Stop();
    ASSERT_EQ(r.status, 0) << r.err;
    const Outcome windowed{ReadJson(report), ReadJson(settings)};
    ASSERT_FALSE(windowed.report.is_null());

    EXPECT_NE(Effects(scripted), Effects(none)) << "the clicks change something";
    EXPECT_EQ(Effects(windowed), Effects(scripted));
    if (w.name == "maps") {
      std::string page;
      for (auto& t : windowed.report["texts"])
        if (t["path"] == "Canvas/MapPanel/PageNumber") page = t["text"];
      EXPECT_EQ(page, "2 / 3") << "next, next, back";
      EXPECT_EQ(windowed.report["store"]["curMap"]["int"], 1) << "map 2 bought and chosen";
    }
    if (w.name == "garage") {
      EXPECT_EQ(windowed.report["store"]["Car_1engine"]["int"], 1);
      EXPECT_EQ(windowed.report["store"]["curCar"]["int"], 1) << "right, right, left";
    }
  }
}

// Two fingers on a touch screen, as the window system sends them (SDL finger events through SDL's
// queue): the gas pedal and a tilt button held together, each lifted on its own. Each finger is one
// pointer from its press to its lift, pressed and released once, and the car drove on the gas.
TEST_F(WindowPlay, FingersPressAndReleaseTheirOwnButtons) {
  const std::string save = test::TempPath("fingers.db"), report = test::TempPath("fingers.json"),
                    rec = test::TempPath("fingers.rec"), script = test::TempPath("fingers.txt"),
                    replayed = test::TempPath("fingers_replayed.json");
  WriteSave(save, {{"result_gdpr", 1}});
  std::ofstream(script) << "0.1 call @UI Skip\n"
                           "1.0 finger-down 7 Canvas/HUD/Gas\n"
                           "1.5 finger-down 9 Canvas/HUD/TiltLeft\n"
                           "2.5 finger-up 9\n"
                           "3.5 finger-up 7\n";
  WindowDriver game({"--scene", "Map_1", "--mute", "--save", save, "--settings",
                     test::TempPath("fingers_s.json"), "--input", script, "--seconds", "5", "--host", "none",
                     "--record", rec, "--report", report});
  ASSERT_TRUE(game.WaitForWindow(std::chrono::milliseconds(0))) << "no game window";
  auto r = game.Wait();
  ASSERT_EQ(r.status, 0) << r.err;

  // The pointer events as the UI took them, in order.
  std::vector<std::pair<app::RecordedInput::Kind, int>> pointers;
  for (const auto& frames : app::ReadRecording(rec).frames)
    for (const auto& in : frames.inputs)
      if (in.kind == app::RecordedInput::Kind::PointerDown || in.kind == app::RecordedInput::Kind::PointerUp)
        pointers.emplace_back(in.kind, in.pointer);
  ASSERT_EQ(pointers.size(), 4u) << "two presses and two lifts";
  using K = app::RecordedInput::Kind;
  EXPECT_EQ(pointers[0].first, K::PointerDown);
  EXPECT_EQ(pointers[1].first, K::PointerDown);
  EXPECT_NE(pointers[0].second, pointers[1].second) << "one pointer per finger";
  EXPECT_EQ(pointers[2], std::make_pair(K::PointerUp, pointers[1].second)) << "the tilt finger lifts first";
  EXPECT_EQ(pointers[3], std::make_pair(K::PointerUp, pointers[0].second));

  const json run = ReadJson(report);
  EXPECT_GT(run["car"]["x"].get<double>(), 2.0) << "the gas drove the car";
  EXPECT_LT(run["car"]["fuelAmount"].get<double>(), 30.0);
  // The recording holds what the fingers did: played back, the same drive.
  auto p = test::RunScrapdrive({"--headless", "--replay", rec, "--report", replayed});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(ReadJson(replayed)["car"], run["car"]);
}

// A replay in a window plays what was recorded, whatever the mouse and the keys do meanwhile.
TEST_F(WindowPlay, AReplayInAWindowTakesNoLiveInput) {
  const std::string save = test::TempPath("replay.db"), report = test::TempPath("replay_recorded.json"),
                    rec = test::TempPath("replay.rec"), script = test::TempPath("replay.txt"),
                    replayed = test::TempPath("replay_window.json");
  WriteSave(save, {{"result_gdpr", 1}});
  std::ofstream(script) << "0.1 call @UI Skip\n1.0 down Gas\n5.0 up Gas\n";
  auto rec_run = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--save", save, "--input", script,
                                      "--seconds", "8", "--record", rec, "--report", report});
  ASSERT_EQ(rec_run.status, 0) << rec_run.err;
  const json recorded = ReadJson(report);
  const json pause = FindButton(recorded, "Canvas/HUD/PauseButton"),
             brake = FindButton(recorded, "Canvas/HUD/Brake");
  ASSERT_FALSE(pause.is_null());
  ASSERT_FALSE(brake.is_null());

  WindowDriver game({"--replay", rec, "--mute", "--report", replayed});
  ASSERT_TRUE(game.WaitForWindow(std::chrono::milliseconds(1500))) << "no game window";
  game.ClickRect(pause["rect"], std::chrono::milliseconds(300));
  game.Move(scrapdrive::testing::Centre(brake["rect"]));
  game.MouseDown();
  game.Key("Left", std::chrono::milliseconds(100));
  game.Key("Escape", std::chrono::milliseconds(100));
  game.KeyDown("a");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  game.KeyUp("a");
  game.MouseUp();
  auto r = game.Wait();
  ASSERT_EQ(r.status, 0) << r.err;
  const json again = ReadJson(replayed);
  for (const char* field : {"scene", "frames", "gameTime", "time", "car", "level", "store"})
    EXPECT_EQ(again[field], recorded[field]) << field;
}

// Fullscreen on a display without a window manager (Xvfb has none): the window covers the display,
// and F11, Alt+Enter and the settings' switch each bring it back to a window of its own size, the
// picture drawn at the window's size either way. The setting follows the keys, so the next start
// agrees.
TEST_F(WindowPlay, FullscreenComesAndGoes) {
  const std::string save = test::TempPath("fullscreen.db"), report = test::TempPath("fullscreen.json"),
                    settings = test::TempPath("fullscreen_settings.json");
  WriteSave(save, {{"result_gdpr", 1}});
  std::ofstream(settings) << R"({"fullscreen": true})";
  // The settings screen's switch, where a window of 1280 x 720 shows it.
  const Walk look{"fullscreen_look", "Garage", {{"result_gdpr", 1}}, "", {"Canvas/BtnSettings"}};
  const json garage = Scripted(look, 0, "").report, panel = Scripted(look, 1, "").report;
  const json open = FindButton(garage, "Canvas/BtnSettings"),
             toggle = FindButton(panel, "Canvas/SettingsPanel/Window/fullscreen/Value");
  ASSERT_FALSE(open.is_null());
  ASSERT_FALSE(toggle.is_null());

  WindowDriver game({"--scene", "Garage", "--mute", "--save", save, "--settings", settings, "--host", "none",
                     "--report", report});
  ASSERT_TRUE(game.WaitForWindow()) << "no game window";
  using scrapdrive::testing::Point;
  auto size = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return game.WindowSize();
  };
  auto is = [](Point p, int w, int h) {
    return p.x == w && p.y == h ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "the window is " << p.x << " x " << p.y;
  };
  EXPECT_TRUE(is(size(), 1920, 1080)) << "fullscreen from the settings at start";
  game.Key("F11");
  EXPECT_TRUE(is(size(), 1280, 720)) << "F11 leaves fullscreen";
  game.Key("alt+Return");
  EXPECT_TRUE(is(size(), 1920, 1080)) << "Alt+Enter enters it";
  game.Key("alt+Return");
  EXPECT_TRUE(is(size(), 1280, 720)) << "and leaves it";
  EXPECT_EQ(ReadJson(settings)["fullscreen"], false) << "the setting follows the keys";
  game.ClickRect(open["rect"]);
  game.ClickRect(toggle["rect"]);
  EXPECT_TRUE(is(size(), 1920, 1080)) << "the settings' switch";
  EXPECT_EQ(ReadJson(settings)["fullscreen"], true);
  game.Key("F11");
  EXPECT_TRUE(is(size(), 1280, 720));
  auto r = game.Stop();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadJson(settings)["fullscreen"], false);
  // The picture fits the window it is drawn in: every button lies inside it.
  const json run = ReadJson(report);
  ASSERT_FALSE(run["buttons"].empty());
  for (const json& b : run["buttons"]) {
    const json& rect = b["rect"];
    EXPECT_LE(rect[0].get<double>() + rect[2].get<double>(), 1280.5) << b["path"];
    EXPECT_LE(rect[1].get<double>() + rect[3].get<double>(), 720.5) << b["path"];
  }
}

}  // namespace
