// A finished drive counts the same in every language the game speaks: the result's headline is in the
// player's language, and whether the car reached the finish comes from the level, not from that text.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/src/drives.h"
#include "app/src/ghost.h"
#include "app/src/replay.h"
#include "run_binary.h"

using nlohmann::json;

TEST(FinishLanguage, AFinishedDriveIsTheBestAndComesBackAsAGhostInEveryLanguage) {
  struct Case {
    const char* lang;
    const char* headline;
  };
  for (const Case& c : {Case{"ru", "Уровень пройден!"}, Case{"en", "Completed!"}}) {
    SCOPED_TRACE(c.lang);
    const std::string save = test::TempPath(std::string("finish_") + c.lang + ".db");
    std::filesystem::remove(save);
    const std::filesystem::path drives = app::DrivesFolder(save);
    std::filesystem::remove_all(drives);
    auto drive = [&](const std::string& tag) {
      const std::string report = test::TempPath(std::string("finish_") + c.lang + tag + ".json");
      auto r = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "120",
                                    "--lang", c.lang, "--save", save, "--report", report});
      EXPECT_EQ(r.status, 0) << r.err;
      return json::parse(test::Slurp(report));
    };
    const json first = drive("_first");
    ASSERT_EQ(first["level"]["message"], c.headline);
    ASSERT_TRUE(std::filesystem::exists(app::DriveFile(drives, "Map_1", true))) << "kept as the map's best";
    EXPECT_GT(app::ReadRecording(app::DriveFile(drives, "Map_1", true)).track->finishTime, 5.0f);
    // The next drive races the best one's ghost and is told the difference at the finish.
    const json second = drive("_second");
    ASSERT_TRUE(second.contains("ghost"));
    EXPECT_EQ(second["ghost"]["shown"], true);
    EXPECT_TRUE(second["ghost"].contains("difference"));
  }
}
