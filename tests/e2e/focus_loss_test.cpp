// A level in a real window under Xvfb loses the keyboard focus to another X client (xdotool moves the
// focus; Xvfb has no window manager): the level pauses without telling the host, and the recording of
// the run replays the same pause.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../support/virtual_display.h"
#include "../support/window_driver.h"
#include "run_binary.h"

namespace {

using json = nlohmann::json;
using scrapdrive::testing::Xdotool;

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

TEST(FocusLoss, AWindowThatLosesTheFocusPausesItsLevelQuietly) {
  scrapdrive::testing::VirtualDisplay display(1280, 720);
  if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
  const std::string script = test::TempPath("focus_script.txt"), report = test::TempPath("focus_report.json"),
                    replayed = test::TempPath("focus_replayed.json"), rec = test::TempPath("focus.rec"),
                    settings = test::TempPath("focus_settings.json");
  std::ofstream(script) << "0.1 call @UI Skip\n";
  // The window's GL driver leaves allocations that cannot be named for a suppression once it is
  // unloaded; the windowed child alone runs without the leak check (the replay keeps it).
  const char* old = std::getenv("ASAN_OPTIONS");
  const std::string saved = old ? old : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? std::string() : saved + ":").append("detect_leaks=0").c_str(), 1);
  test::Running game =
      test::StartScrapdrive({"--scene", "Map_1", "--mute", "--seconds", "6", "--input", script, "--report",
                             report, "--record", rec, "--settings", settings});
  if (old)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  // The game's window gets the focus, then the root window (another client's) takes it.
  const std::string window = Xdotool({"search", "--sync", "--name", "^Scrapdrive$"});
  ASSERT_FALSE(window.empty()) << "no game window";
  Xdotool({"windowfocus", "--sync", window});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string root = Xdotool({"search", "--maxdepth", "0", "--name", ""});
  ASSERT_FALSE(root.empty());
  Xdotool({"windowfocus", root});
  auto r = game.Wait();
  ASSERT_EQ(r.status, 0) << r.err;

  json run = ReadJson(report);
  EXPECT_FLOAT_EQ(run["time"]["scale"].get<float>(), 0.001f) << "time stands as in a pause";
  bool panel = false;
  for (auto& t : run["texts"]) panel = panel || t["path"] == "Canvas/Pause/Panel/Title";
  EXPECT_TRUE(panel) << "the pause panel shows";
  int paused = 0;
  for (auto& line : run["log"]) paused += line == "paused: the window lost the focus";
  EXPECT_EQ(paused, 1);
  for (auto& call : run["host"]) {
    EXPECT_NE(call.dump().find("OnGameAction"), std::string::npos) << call;
    EXPECT_EQ(call.dump().find("\"pause\""), std::string::npos) << "no pause report: " << call;
  }

  // The recording holds the focus change; a headless replay pauses at the same frame.
  auto p = test::RunScrapdrive({"--headless", "--replay", rec, "--report", replayed});
  ASSERT_EQ(p.status, 0) << p.err;
  json again = ReadJson(replayed);
  EXPECT_EQ(again["time"], run["time"]);
  EXPECT_EQ(again["gameTime"], run["gameTime"]);
  EXPECT_EQ(again["car"], run["car"]);
}

}  // namespace
