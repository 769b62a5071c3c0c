// The recording file: what is written reads back equal, and a damaged or hostile file is refused
// with one message, never read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "app/src/replay.h"
#include "tests/support/small_disk.h"

namespace {

using Kind = app::RecordedInput::Kind;

app::RecordedInput Pointer(Kind kind, int pointer, float x, float y) {
  app::RecordedInput in;
  in.kind = kind;
  in.pointer = pointer;
  in.x = x;
  in.y = y;
  return in;
}
app::RecordedInput Key(Kind kind, int key) {
  app::RecordedInput in;
  in.kind = kind;
  in.key = key;
  return in;
}
app::RecordedInput Message(Kind kind, std::string object, std::string operation, std::string argument) {
  app::RecordedInput in;
  in.kind = kind;
  in.object = std::move(object);
  in.operation = std::move(operation);
  in.argument = std::move(argument);
  return in;
}

/// A drive of `samples` samples of a car's root and two wheels rolling along.
app::PoseTrack Track(const std::string& map, int samples, float finish) {
  app::PoseTrack t;
  t.map = map;
  t.finishTime = finish;
  t.parts = {"Car_1", "Wheel", "Wheel"};
  for (int i = 0; i < samples; ++i) {
    const float x = 2.0f + 1.23456f * static_cast<float>(i);
    t.poses.push_back({x, 1.0f + 0.01f * static_cast<float>(i), -3.5f * static_cast<float>(i)});
    const float spin = std::fmod(170.0f + 97.0f * static_cast<float>(i), 720.0f) - 360.0f;
    t.poses.push_back({x - 1.3f, 0.4f, spin});
    t.poses.push_back({x + 1.4f, 0.4f, -spin});
  }
  return t;
}

/// What a track reads back as: each pose as the file keeps it.
app::PoseTrack Kept(const app::PoseTrack& t) {
  app::Recording r;
  r.track = t;
  return *app::DecodeRecording(app::EncodeRecording(r)).track;
}

app::Recording Sample() {
  app::Recording r;
  r.version = "1.2.3";
  r.contentHash = 0x0123456789abcdefull;
  r.seed = 42;
  r.scene = "Map_1";
  r.lang = "ru";
  r.host = "log";
  r.width = 1280;
  r.height = 720;
  r.controls = R"({"keys":{"gas":["K"]},"leftHanded":true,"pedalSize":1.25})";
  r.ghosts = {std::nullopt, Kept(Track("Map_2", 4, 12.5f))};
  r.track = Kept(Track("Map_1", 5, -1));
  r.store = {{"coins", 1500}, {"negative", -7}, {"maps", std::string("0*True*True;")}};
  app::Recorder rec;
  for (int i = 0; i < 30; ++i) rec.EndFrame(1.0f / 60);
  rec.Add(Pointer(Kind::PointerDown, 900000, 1700.5f, 650.25f));
  rec.Add(Key(Kind::KeyDown, 7));
  rec.EndFrame(1.0f / 60);
  rec.Add(Message(Kind::Host, "Controls", "OnReward", "1"));
  rec.Add(Message(Kind::Call, "@UI", "Pause", ""));
  rec.EndFrame(0.0173f);
  rec.Add(Pointer(Kind::Resize, 0, 800, 600));
  rec.Add(Key(Kind::Focus, 0));
  rec.Add(Pointer(Kind::PointerMove, 3, -1, 2));
  rec.Add(Pointer(Kind::PointerUp, 900000, 1700.5f, 650.25f));
  rec.Add(Key(Kind::KeyUp, 7));
  rec.EndFrame(0.0173f);
  for (int i = 0; i < 5; ++i) rec.EndFrame(0.0173f);
  r.frames = rec.frames();
  return r;
}

}  // namespace

TEST(RecordingFormat, WhatIsWrittenReadsBackEqualAndRunsCollapse) {
  app::Recording r = Sample();
  // Quiet frames of one time step are one group; a frame with inputs starts a new one.
  ASSERT_EQ(r.frames.size(), 4u);
  EXPECT_EQ(r.frames[0].repeat, 30);
  EXPECT_EQ(r.frames[3].repeat, 6);
  EXPECT_EQ(r.frameCount(), 38);
  auto bytes = app::EncodeRecording(r);
  EXPECT_EQ(app::DecodeRecording(bytes), r);
  // A level drive's recording starts mid-run and carries the state the run had reached.
  app::Recording drive = r;
  drive.midRun = app::Recording::MidRun{{1, 2, 0xFFFFFFFFFFFFFFFFull, 4},
                                        12.5,
                                        12.48,
                                        13.0,
                                        0.013,
                                        0.125f,
                                        0.0025f,
                                        1.0f / 60,
                                        1.0f / 60,
                                        777,
                                        R"({"game::Blood":3})",
                                        {4, 87}};
  EXPECT_EQ(app::DecodeRecording(app::EncodeRecording(drive)), drive);
  auto badClock = drive;
  badClock.midRun->now = -1;
  EXPECT_THROW(app::DecodeRecording(app::EncodeRecording(badClock)), app::RecordingError);

  // The player hands out every frame once, the inputs with the first frame of their group.
  app::Player player(r.frames);
  int frames = 0, inputs = 0;
  float last = 0;
  while (!player.finished()) {
    const std::vector<app::RecordedInput>* in = nullptr;
    last = player.Next(&in);
    inputs += static_cast<int>(in->size());
    ++frames;
  }
  EXPECT_EQ(frames, 38);
  EXPECT_EQ(inputs, 9);
  EXPECT_EQ(last, 0.0173f);
}

TEST(RecordingFormat, EveryTruncationAndEveryFlippedByteIsRefused) {
  auto bytes = app::EncodeRecording(Sample());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(app::DecodeRecording(cut), app::RecordingError) << "cut at " << n;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      auto bad = bytes;
      bad[i] ^= flip;
      EXPECT_THROW(app::DecodeRecording(bad), app::RecordingError) << "byte " << i << " ^ " << int(flip);
    }
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_THROW(app::DecodeRecording(longer), app::RecordingError);
}

TEST(RecordingFormat, AFullDiskKeepsTheOldRecordingAndLeavesNoPart) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("scrapdrive-full-disk-" + std::to_string(::getpid()));
  test::SmallDisk disk;
  if (std::string why = disk.Mount(folder, 256 * 1024); !why.empty()) GTEST_SKIP() << why;
  const std::filesystem::path file = folder / "Map_1-last.rec";
  app::WriteRecording(file, Sample());
  disk.Fill();
  app::Recording longer = Sample();
  longer.frames.resize(200000, {0.5f, 1, {}});  // a drive too long for what is left
  EXPECT_THROW(app::WriteRecording(file, longer), app::RecordingError);
  EXPECT_FALSE(std::filesystem::exists(folder / "Map_1-last.rec.part"));
  EXPECT_EQ(app::ReadRecording(file), Sample()) << "the last good recording stays";
}

TEST(RecordingFormat, MessagesSayWhatIsWrong) {
  auto message = [](const std::vector<std::uint8_t>& b) {
    try {
      app::DecodeRecording(b);
    } catch (const app::RecordingError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  auto bytes = app::EncodeRecording(Sample());
  EXPECT_EQ(message({'P', 'N', 'G', 0, 1}), "not a scrapdrive recording");
  EXPECT_EQ(message(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 3)),
            "truncated at byte " + std::to_string(bytes.size() - 3));
  auto future = bytes;
  future[4] = 9;
  EXPECT_EQ(message(future), "recording format 9, this build reads format 3");
  auto earlier = bytes;
  earlier[4] = 2;
  EXPECT_EQ(message(earlier),
            "recording format 2, this build reads format 3 (a recording of an earlier build)");
  // A text length far beyond the file is refused before anything is allocated for it.
  std::vector<std::uint8_t> hostile = {'S', 'D', 'R', 'P', 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  EXPECT_EQ(message(hostile), "a text too long at byte 11");
  // So is a pose count far beyond what is left.
  app::Recording many;
  many.track = Track("Map_1", 2, -1);
  auto big = app::EncodeRecording(many);
  std::vector<std::uint8_t> counted(big.begin(), big.end());
  // The sample count is the varint before the poses: 2 samples, 3 parts of 3 bytes or more each.
  for (std::size_t i = 1; i + 1 < counted.size(); ++i)
    if (counted[i] == 2 && counted[i - 1] == 'l') {  // after the last part name, "Wheel"
      counted[i] = 0xFF;
      counted.insert(counted.begin() + static_cast<std::ptrdiff_t>(i) + 1, {0xFF, 0xFF, 0x0F});
      break;
    }
  EXPECT_EQ(message(counted), "truncated at byte " + std::to_string(counted.size()));
}

// The pose track a recording carries: a millimetre and 1/65536 of a turn, each pose a small change
// from the one before, read back within that and interpolated between samples.
TEST(RecordingFormat, PoseTracksKeepEveryPoseWithinAMillimetreInAFewBytes) {
  app::PoseTrack t = Track("Map_3", 600, 59.9f);  // a minute of driving
  app::PoseTrack back = Kept(t);
  ASSERT_EQ(back.parts, t.parts);
  ASSERT_EQ(back.sampleCount(), 600u);
  EXPECT_EQ(back.finishTime, 59.9f);
  for (std::size_t i = 0; i < t.poses.size(); ++i) {
    EXPECT_NEAR(back.poses[i].x, t.poses[i].x, 0.0005 + 1e-6) << i;
    EXPECT_NEAR(back.poses[i].y, t.poses[i].y, 0.0005 + 1e-6) << i;
    EXPECT_NEAR(std::remainder(back.poses[i].rotation - t.poses[i].rotation, 360.0f), 0, 0.003) << i;
  }
  EXPECT_EQ(Kept(back), back) << "what is read back is kept exactly";
  app::Recording without, with;
  with.track = t;
  const std::size_t trackBytes = app::EncodeRecording(with).size() - app::EncodeRecording(without).size();
  EXPECT_LT(trackBytes, 7u * t.poses.size()) << "a few bytes a pose";
  // Between samples, the pose in between; past either end, held.
  EXPECT_NEAR(back.At(0, 0.05).x, (back.poses[0].x + back.poses[3].x) / 2, 1e-4);
  EXPECT_EQ(back.At(2, 1e6).x, back.poses.back().x);
  EXPECT_EQ(back.At(2, -5).x, back.poses[2].x);
  // A car fallen far out of the world is kept at the edge of the track's reach.
  app::PoseTrack far = Track("Map_1", 1, -1);
  far.poses[0].x = 1e9f;
  far.poses[1].y = -1e9f;
  app::PoseTrack kept = Kept(far);
  EXPECT_EQ(kept.poses[0].x, app::PoseTrack::kReach);
  EXPECT_EQ(kept.poses[1].y, -app::PoseTrack::kReach);
}

// A ghost tilting through 0 or 180 degrees turns the short way between samples, never a full turn back.
TEST(RecordingFormat, AGhostTurnsTheShortWayBetweenSamples) {
  struct Case {
    float from, to, quarter, half;  // the rotations at 0, 1/4 and 1/2 of the way
  };
  const Case cases[] = {
      {350, 10, 355, 0},         {10, 350, 5, 0},  {179, -179, 179.5f, 180},
      {-179, 179, -179.5f, 180}, {20, 40, 25, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    app::PoseTrack t;
    t.map = "Map_1";
    t.parts = {"Car_1"};
    t.poses = {{0, 0, c.from}, {1, 0, c.to}};
    EXPECT_NEAR(std::remainder(t.At(0, app::PoseTrack::kStep / 4).rotation - c.quarter, 360.0f), 0, 1e-3);
    EXPECT_NEAR(std::remainder(t.At(0, app::PoseTrack::kStep / 2).rotation - c.half, 360.0f), 0, 1e-3);
  }
}
