// The sound generator: repeatable to the byte, every clip sane, the engine loops seamless, and
// the files the build made are exactly what the generator makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/audio/sound_clip.h"
#include "sounds.h"

namespace {

// Runs the sound generator once for the whole suite and holds its clips to rules on repeatability,
// level, loop joins and the files on disk. Clips are compared as encoded WAV bytes, so Wav has to
// encode the same way for fresh clips and for the build's files. The tests share one static list,
// made before the first of them and freed after the last, and must only read it.
std::vector<uint8_t> Wav(const soundgen::Clip& c) {
  return platform::EncodeWav(platform::SoundClip::FromFloat(c.id, soundgen::kSampleRate, 1, c.samples));
}

class Soundgen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clips = new std::vector<soundgen::Clip>(soundgen::GenerateAll()); }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }
  static std::vector<soundgen::Clip>* clips;
};
std::vector<soundgen::Clip>* Soundgen::clips = nullptr;

TEST_F(Soundgen, TwoRunsGiveIdenticalBytesAndAnotherSeedDiffers) {
  auto again = soundgen::GenerateAll();
  ASSERT_EQ(again.size(), clips->size());
  for (size_t i = 0; i < clips->size(); ++i) {
    EXPECT_EQ((*clips)[i].id, again[i].id);
    EXPECT_TRUE(Wav((*clips)[i]) == Wav(again[i])) << (*clips)[i].id;
  }
  // Only the first clip is compared, so the seed has to affect that one.
  auto other = soundgen::GenerateAll(soundgen::kDefaultSeed + 1);
  EXPECT_FALSE(Wav(other[0]) == Wav((*clips)[0])) << "the seed is used";
}

TEST_F(Soundgen, EveryClipIsAudibleFiniteAndUnclipped) {
  std::set<std::string> ids;
  for (const auto& c : *clips) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(ids.insert(c.id).second) << "ids are unique";
    double seconds = double(c.samples.size()) / soundgen::kSampleRate;
    EXPECT_GE(seconds, 0.03);
    EXPECT_LE(seconds, 4.0);
    float peak = 0;
    double sum = 0;
    int nearFull = 0;
    bool finite = true;
    for (float v : c.samples) {
      // Finiteness is tracked apart from the peak because std::max(peak, NaN) returns peak, so a
      // NaN sample would pass the level limits unseen.
      finite = finite && std::isfinite(v);
      peak = std::max(peak, std::fabs(v));
      sum += double(v) * v;
      nearFull += std::fabs(v) > 0.99f;
    }
    ASSERT_TRUE(finite);
    EXPECT_LE(peak, 0.96f);
    EXPECT_GE(peak, 0.5f);
    EXPECT_EQ(nearFull, 0);
    // The peak alone would let through a clip with one loud spike in near silence; the RMS asks
    // for sound over its whole length.
    EXPECT_GT(std::sqrt(sum / c.samples.size()), 0.02) << "RMS";
    // A one-shot starts and ends quietly (no click on start or cut).
    if (!c.loop) {
      EXPECT_LT(std::fabs(c.samples.front()), 0.01f);
      EXPECT_LT(std::fabs(c.samples.back()), 0.01f);
    }
  }
  for (const char* id : {"engine_idle_1", "engine_idle_2", "engine_idle_3", "engine_start_3",
                         "engine_accel_2", "engine_pushoff_1", "impact_1", "clang_1", "obstacle_break_1",
                         "tower_collapse_1", "scream_1", "fly_scream_1", "trooper_shot_1", "ricochet_1",
                         "gun_shot", "saw_cut_1", "purchase_chime", "ui_click"}) {
    EXPECT_TRUE(ids.count(id)) << id;
  }
}

TEST_F(Soundgen, EngineLoopsJoinWithoutAJump) {
  int loops = 0;
  for (const auto& c : *clips) {
    if (!c.loop) continue;
    SCOPED_TRACE(c.id);
    ++loops;
    const auto& s = c.samples;
    size_t n = s.size();
    std::vector<float> steps;
    for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    // Takes the 99th percentile of the sorted steps: with 1000 steps it is index 990, leaving nine
    // at or above it. A few sharp jumps inside the clip therefore do not loosen the limit.
    float typical = steps[steps.size() * 99 / 100];
    float seam = std::fabs(s[0] - s[n - 1]);
    float beside = std::max(std::fabs(s[1] - s[0]), std::fabs(s[n - 1] - s[n - 2]));
    EXPECT_LE(seam, typical) << "the step from the last sample to the first is an ordinary one";
    // The constant keeps the limit workable where the wave is nearly flat: with steps of 0.001
    // beside the seam, the seam may be 0.0045.
    EXPECT_LE(seam, 2.5f * beside + 0.002f) << "and like its neighbours";
    // The slope carries on across the seam too (no kink).
    float slopeEnd = s[n - 1] - s[n - 2], slopeStart = s[1] - s[0];
    // Slopes keep their sign here, unlike the steps above, so a turn from +0.01 to -0.01 counts as
    // 0.02.
    EXPECT_LE(std::fabs(slopeEnd - slopeStart), typical);
  }
  EXPECT_EQ(loops, 5) << "three car idles, the enemy engine and the wind";
}

TEST_F(Soundgen, BuildOutputMatchesTheGeneratorAndTheCatalogue) {
  // A directory named in the environment takes precedence over the one compiled in.
  const char* generated = std::getenv("SCRAPDRIVE_GENERATED");
  std::filesystem::path dir =
      std::filesystem::path(generated ? generated : SCRAPDRIVE_GENERATED_DIR) / "sound";
  std::ifstream in(dir / "clips.json");
  ASSERT_TRUE(in) << dir;
  auto catalogue = nlohmann::json::parse(in);
  EXPECT_EQ(catalogue["sampleRate"], soundgen::kSampleRate);
  // Equal counts, with every generated id found below and ids unique, also rule out leftover
  // entries in the catalogue.
  EXPECT_EQ(catalogue["clips"].size(), clips->size());
  for (const auto& c : *clips) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(catalogue["clips"].contains(c.id));
    const auto& entry = catalogue["clips"][c.id];
    EXPECT_EQ(entry["loop"], c.loop);
    std::ifstream wav(dir / entry["file"].get<std::string>(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == Wav(c)) << "the build's file is the generator's output";
    // Decoding the file's own bytes ties the catalogue's length and frame count to what a player
    // of the file would get.
    auto clip = platform::DecodeWav(bytes, c.id);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(entry["length"].get<double>(), clip->Length(), 1e-6);
    EXPECT_EQ(entry["frames"].get<size_t>(), clip->Frames());
  }
}

}  // namespace
