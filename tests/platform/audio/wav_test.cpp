// WAV files: what we write reads back, other common layouts read, broken files are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/audio/sound_clip.h"

namespace platform {
namespace {

// Checks the WAV reader and writer on files built in memory, plus one round trip through a
// temporary file. Header lays out a 44-byte header with its size fields set for dataBytes of
// samples but appends none, so each test adds the data itself or damages a field before decoding.
// Values are copied in the host's byte order, which matches WAV only on a little-endian machine.
std::vector<uint8_t> Header(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                            uint32_t dataBytes) {
  std::vector<uint8_t> h(44);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&h[at], &v, 2); };
  std::memcpy(&h[0], "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, format);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * bits / 8);
  put16(32, static_cast<uint16_t>(channels * bits / 8));
  put16(34, bits);
  std::memcpy(&h[36], "data", 4);
  put32(40, dataBytes);
  return h;
}

TEST(Wav, WrittenFileReadsBackExactly) {
  std::vector<int16_t> samples = {0, 1, -1, 32767, -32767, 1234, -4321, 77};
  SoundClip clip("x", 22050, 2, samples);
  auto path = std::filesystem::temp_directory_path() / "scrapdrive_wav_test.wav";
  ASSERT_TRUE(SaveWav(clip, path));
  std::string why;
  auto back = LoadWav(path, &why);
  std::filesystem::remove(path);
  ASSERT_TRUE(back) << why;
  // The name comes from the file's stem, not from the "x" the clip was made with.
  EXPECT_EQ(back->Name(), "scrapdrive_wav_test");
  EXPECT_EQ(back->SampleRate(), 22050);
  EXPECT_EQ(back->Channels(), 2);
  EXPECT_EQ(back->Frames(), 4u);
  EXPECT_EQ(back->Samples(), samples);
  EXPECT_FLOAT_EQ(back->Length(), 4.0f / 22050);
}

TEST(Wav, ReadsEightBitAndFloatAndSkipsUnknownChunks) {
  auto eight = Header(1, 1, 8000, 8, 3);
  eight.insert(eight.end(), {0, 128, 255});
  eight.push_back(0);  // pad byte after an odd-sized chunk
  auto a = DecodeWav(eight, "a");
  ASSERT_TRUE(a);
  // Eight-bit samples are unsigned with silence at 128, so each becomes (v - 128) * 256: 0 gives
  // -32768 and 255 gives 127 * 256 = 32512.
  EXPECT_EQ(a->Samples(), (std::vector<int16_t>{-32768, 0, 32512}));

  auto fl = Header(3, 1, 48000, 32, 12);
  // an unknown chunk between fmt and data
  std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 2, 0, 0, 0, 'h', 'i'};
  // Offset 36 is where the data tag starts, so the insertion pushes the whole data chunk back.
  fl.insert(fl.begin() + 36, list.begin(), list.end());
  for (float v : {0.5f, -2.0f, 1.0f}) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    fl.insert(fl.end(), b, b + 4);
  }
  auto b = DecodeWav(fl, "b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->SampleRate(), 48000);
  // Floats scale by 32767 after clamping to -1..1: 0.5 gives 16383.5, rounded to 16384, and -2
  // gives -32767.
  EXPECT_EQ(b->Samples(), (std::vector<int16_t>{16384, -32767, 32767}));
}

TEST(Wav, BrokenFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto noData = Header(1, 1, 8000, 16, 0);
  // Cuts off the last 8 bytes, the data chunk's tag and size, leaving a complete format chunk.
  noData.resize(36);
  auto hugeFmt = Header(1, 1, 8000, 16, 0);
  // With byte 19 still zero, the little-endian format chunk size becomes 0x00ffffff, about 16.7
  // million bytes.
  hugeFmt[16] = 0xff;
  hugeFmt[17] = 0xff;
  hugeFmt[18] = 0xff;
  Case cases[] = {
      {"empty", {}},
      {"not riff", std::vector<uint8_t>(64, 'x')},
      {"no data chunk", noData},
      {"format chunk larger than the file", hugeFmt},
      {"six channels", Header(1, 6, 8000, 16, 0)},
      {"adpcm", Header(2, 1, 8000, 4, 0)},
      {"zero rate", Header(1, 1, 0, 16, 0)},
  };
  for (auto& c : cases) {
    std::string why;
    EXPECT_FALSE(DecodeWav(c.bytes, "x", &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  std::string why;
  EXPECT_FALSE(LoadWav("/nonexistent/dir/file.wav", &why));
  EXPECT_NE(why.find("/nonexistent/dir/file.wav"), std::string::npos);
}

TEST(Wav, DataChunkCutShortKeepsTheWholeFrames) {
  auto bytes = Header(1, 2, 8000, 16, 100);  // claims 100 bytes, has 6: one whole stereo frame
  bytes.insert(bytes.end(), {1, 0, 2, 0, 3, 0});
  auto clip = DecodeWav(bytes, "cut");
  ASSERT_TRUE(clip);
  // A 16-bit stereo frame takes 4 bytes, so the last 2 hold a left sample, 3, with no right one,
  // and it is dropped.
  EXPECT_EQ(clip->Samples(), (std::vector<int16_t>{1, 2}));
}

}  // namespace
}  // namespace platform
