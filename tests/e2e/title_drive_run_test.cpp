// The title screen's test drive through the real binary, headless, with scripted fingers: TEST DRIVE,
// the gas pedal held (a press on the world object where the camera shows it) to the wall at the end of
// the strip, the drive's end, DRIVE AGAIN, and PLAY on to the garage. A scripted run repeats exactly.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "run_binary.h"

using nlohmann::json;

namespace {

std::string Script(const std::string& name, const std::string& lines) {
  std::string path = test::TempPath(name);
  std::ofstream(path) << lines;
  return path;
}

json RunTitle(const std::string& script, double seconds, const std::string& tag) {
  std::string report = test::TempPath("title_drive_" + tag + ".json");
  auto r =
      test::RunScrapdrive({"--headless", "--scene", "AppodealDemo", "--input", script, "--seconds",
                           std::to_string(seconds), "--seed", "5", "--host", "none", "--report", report});
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(test::Slurp(report));
}

bool HasButton(const json& rep, const std::string& path) {
  for (const json& b : rep["buttons"])
    if (b["path"] == path) return true;
  return false;
}

TEST(TitleDriveRun, TheGasPedalDrivesToTheWallAndTheDriveEnds) {
  const std::string drive = Script("title_drive.txt",
                                   "0.5 click Canvas/DriveHUD/TestDrive\n"
                                   "0.7 down Gas\n");
  json rep = RunTitle(drive, 25, "a");
  EXPECT_EQ(rep["scene"], "AppodealDemo");
  EXPECT_TRUE(rep["car"].is_null()) << "no garage car in the title";
  // The camera follows the demo car: it ends by the wall at x = 150.
  EXPECT_GT(rep["camera"]["x"].get<double>(), 140) << rep["camera"].dump();
  EXPECT_TRUE(HasButton(rep, "Canvas/DriveOver/Again")) << "the drive's end is shown";
  EXPECT_TRUE(HasButton(rep, "Canvas/Play"));
  EXPECT_FALSE(HasButton(rep, "Canvas/DriveHUD/TestDrive"));
  EXPECT_FALSE(HasButton(rep, "Canvas/Btn Enable Blood")) << "gone at the first gas";
  // The same script, the same drive.
  json again = RunTitle(drive, 25, "b");
  EXPECT_EQ(again["camera"], rep["camera"]);
}

TEST(TitleDriveRun, TheTestDriveWaitsForThePlayerToDrive) {
  // Never a pedal: the car stands and the drive goes on.
  json idle = RunTitle(Script("title_idle.txt", "0.5 click Canvas/DriveHUD/TestDrive\n"), 12, "idle");
  EXPECT_FALSE(HasButton(idle, "Canvas/DriveOver/Again")) << "no end before the player has driven";
  EXPECT_TRUE(HasButton(idle, "Canvas/Play"));
}

TEST(TitleDriveRun, DriveAgainThenPlayLeadsToTheGarage) {
  const std::string script = Script("title_again.txt",
                                    // a short push of the gas; once the car stands again the
                                    // drive ends three seconds later
                                    "0.5 click Canvas/DriveHUD/TestDrive\n"
                                    "0.7 down Gas\n"
                                    "1.2 up Gas\n"
                                    "9.0 click Canvas/DriveOver/Again\n"
                                    "9.5 click Canvas/DriveHUD/TestDrive\n"
                                    "10.0 click Canvas/Play\n");
  json rep = RunTitle(script, 11, "c");
  EXPECT_EQ(rep["scene"], "Garage") << rep["log"].dump(1);
}

}  // namespace
