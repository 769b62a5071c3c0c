// The player's path with sound on: the real binary in a window under a private Xvfb, its sound mixed by
// OpenAL Soft's own mixer thread (the wave writer, chosen by an alsoft.conf written here), driving the
// busiest map past its crashes, obstacles, shots and a tower while the gas is pressed and released.
// The mixer finishes clips whenever it likes, between any two questions the game asks about them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../support/virtual_display.h"
#include "run_binary.h"

namespace {

using json = nlohmann::json;

/// The largest magnitude of the 16-bit or float samples in the data chunk of a wave file (0 when the
/// file holds none).
double PeakOfWave(const std::string& path) {
  const std::string bytes = test::Slurp(path);
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return 0;
  unsigned bits = 0, format = 0;
  double peak = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    size_t size = u32(at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      format = u16(body);
      bits = u16(body + 14);
      if (format == 0xFFFE && body + 26 <= bytes.size()) format = u16(body + 24);  // extensible
    } else if (id == "data") {
      // A writer stopped before it could patch the sizes leaves them short or unset.
      if (size == 0 || body + size > bytes.size()) size = bytes.size() - body;
      for (size_t i = body; i + bits / 8 <= body + size && bits > 0; i += bits / 8) {
        double v = 0;
        if (format == 3 && bits == 32) {
          float f;
          const uint32_t raw = u32(i);
          std::memcpy(&f, &raw, sizeof f);
          v = f;
        } else if (format == 1 && bits == 16) {
          v = static_cast<int16_t>(u16(i)) / 32768.0;
        }
        peak = std::max(peak, std::abs(v));
      }
      break;
    }
    at = body + size + (size & 1);
  }
  return peak;
}

/// The autopilot holds the gas pedal and keeps the car upright; a release of the gas key lets go of the
/// pedal and a press takes it again. Held through the first climb, then let go for 0.4 s every 8 s:
/// each release cuts the push-off and acceleration sounds off and each press begins them again, while
/// the car keeps the speed to reach the towers.
std::string GasPulses(double to) {
  std::ostringstream script;
  script << "0.1 call @UI Skip\n1 key-down Right\n";
  for (double t = 16; t < to; t += 8) script << t << " key-up Right\n" << t + 0.4 << " key-down Right\n";
  return script.str();
}

TEST(SoundOnDrive, TheBusiestMapWithTheGasWorkedOnAndOffRunsToItsEnd) {
  scrapdrive::testing::VirtualDisplay display(1280, 720);
  if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
  const std::string conf = test::TempPath("sound_alsoft.conf"), wave = test::TempPath("sound_mix.wav"),
                    script = test::TempPath("sound_script.txt"), report = test::TempPath("sound_report.json"),
                    settings = test::TempPath("sound_settings.json");
  std::remove(wave.c_str());
  std::remove(report.c_str());
  std::ofstream(conf) << "[general]\ndrivers = wave\n\n[wave]\nfile = " << wave << "\n";
  constexpr double kSeconds = 95;
  std::ofstream(script) << GasPulses(kSeconds);
  // The window's GL driver leaves allocations that cannot be named for a suppression once it is
  // unloaded; the windowed child runs without the leak check.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      (asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0";
  auto r = test::RunScrapdrive({"--scene", "Map_4", "--autopilot", "--seconds", std::to_string(kSeconds),
                                "--input", script, "--report", report, "--settings", settings, "--seed", "4"},
                               {"ALSOFT_CONF=" + conf, "ASAN_OPTIONS=" + asanOptions});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("sound is silent"), std::string::npos) << r.err;
  EXPECT_GT(PeakOfWave(wave), 0.01) << "the drive was heard through OpenAL Soft's mixer";

  const json run = json::parse(test::Slurp(report));
  // A window counts --seconds in frames of --frame-dt (1/60 s) and may draw them faster than that, so
  // the whole length is its frames, not its wall time.
  EXPECT_EQ(run["frames"].get<long long>(), std::llround(kSeconds * 60)) << "the drive ran its whole length";
  const json& world = run["world"];
  EXPECT_GT(world["obstacles"]["broken"].get<int>(), 0) << world.dump();
  EXPECT_GT(world["towers"]["collapsed"].get<int>(), 0) << world.dump();
  EXPECT_GT(world["enemies"]["downed"].get<int>(), 0) << world.dump();
  EXPECT_GT(run["level"]["countShotDown"].get<int>(), 0) << run["level"].dump();
  std::remove(wave.c_str());  // some 45 MB of mix
}

}  // namespace
