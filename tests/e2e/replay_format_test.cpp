// The recording file: what is written reads back equal, and a damaged or hostile file is refused
// with one message, never read past its end.
#include <gtest/gtest.h>

#include "app/src/replay.h"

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
                                        R"({"game::Blood":3})"};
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
  EXPECT_EQ(message(future), "recording format 9, this build reads format 2");
  // A text length far beyond the file is refused before anything is allocated for it.
  std::vector<std::uint8_t> hostile = {'S', 'D', 'R', 'P', 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  EXPECT_EQ(message(hostile), "a text too long at byte 11");
}
