// The sound layer rendered through OpenAL's loopback device, and the silent backend against it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/silent_backend.h"

namespace platform {
namespace {

constexpr int kRate = 44100;
constexpr float kFrameDt = 1.0f / 60.0f;
constexpr int kFrameSamples = kRate / 60;  // 735: a frame of the game is exactly this many samples

std::shared_ptr<const SoundClip> Sine(float hz, float seconds, float amplitude = 0.5f, int rate = kRate) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * std::sin(2 * kPi * hz * static_cast<float>(i) / rate);
  return std::make_shared<SoundClip>(SoundClip::FromFloat("sine", rate, 1, s));
}

float Rms(const std::vector<float>& mono) {
  double sum = 0;
  for (float v : mono) sum += double(v) * v;
  return mono.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / mono.size()));
}

// Frequency from rising zero crossings, interpolated between samples.
float ZeroCrossingHz(const std::vector<float>& mono) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < mono.size(); ++i) {
    if (mono[i - 1] < 0 && mono[i] >= 0) {
      double t = (i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  return count < 2 ? 0.0f : static_cast<float>((count - 1) * kRate / (last - first));
}

// Magnitude of one frequency in a signal (one bin of a DFT), normalised to a sine's amplitude.
float Magnitude(const std::vector<float>& mono, float hz) {
  double re = 0, im = 0;
  for (size_t i = 0; i < mono.size(); ++i) {
    double a = 2 * M_PI * hz * double(i) / kRate;
    re += mono[i] * std::cos(a);
    im += mono[i] * std::sin(a);
  }
  return static_cast<float>(2 * std::sqrt(re * re + im * im) / mono.size());
}

// An AudioSystem on a stereo loopback device, advanced the way the game does: one Update per
// frame of 1/60 s and that frame's samples mixed.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override { Make(AudioSettings{}); }

  void Make(AudioSettings settings) {
    system.reset();
    std::string why;
    auto backend = OpenAlBackend::OpenLoopback(kRate, 2, &why);
    ASSERT_NE(backend, nullptr) << why;
    device = backend.get();
    system = std::make_unique<AudioSystem>(std::move(backend), settings);
    ASSERT_EQ(system->Backend().Name(), "openal-loopback");
  }

  // Runs `frames` game frames; returns the mixed-down mono signal (left + right) / 2.
  std::vector<float> Run(int frames, const std::function<void(int)>& eachFrame = {}) {
    std::vector<float> mono;
    std::vector<float> stereo(kFrameSamples * 2);
    for (int f = 0; f < frames; ++f) {
      if (eachFrame) eachFrame(f);
      device->Render(stereo.data(), kFrameSamples);
      system->Update(kFrameDt);
      for (int i = 0; i < kFrameSamples; ++i) mono.push_back(0.5f * (stereo[2 * i] + stereo[2 * i + 1]));
    }
    return mono;
  }

  OpenAlBackend* device = nullptr;
  std::unique_ptr<AudioSystem> system;
};

TEST_F(Loopback, PlayingClipIsHeardAtItsPitch) {
  struct Case {
    float pitch;
    float expectedHz;
  };
  for (Case c : {Case{1.0f, 440.0f}, Case{0.38f, 167.2f}, Case{1.5f, 660.0f}}) {
    SCOPED_TRACE(c.pitch);
    auto sound = system->Play(Sine(440, 2.0f), {.pitch = c.pitch});
    ASSERT_TRUE(sound);
    auto out = Run(30);  // 0.5 s
    EXPECT_GT(Rms(out), 0.1f);
    EXPECT_NEAR(ZeroCrossingHz(out), c.expectedHz, c.expectedHz * 0.02f);
    system->Stop(sound);
    EXPECT_FALSE(system->IsPlaying(sound));
    Run(2);  // its fade
    EXPECT_LT(Rms(Run(3)), 1e-4f) << "a stopped sound is silent";
  }
}

TEST_F(Loopback, PitchAndVolumeChangeLive) {
  auto sound = system->Play(Sine(440, 3.0f));
  float full = Rms(Run(20));
  system->SetVolume(sound, 0.25f);
  system->SetPitch(sound, 0.5f);
  Run(2);  // let the change settle (OpenAL ramps gain over a few ms)
  auto out = Run(20);
  EXPECT_NEAR(Rms(out) / full, 0.25f, 0.03f);
  EXPECT_NEAR(ZeroCrossingHz(out), 220.0f, 5.0f);
  system->SetVolume(sound, 0.0f);
  Run(2);
  EXPECT_LT(Rms(Run(20)), 1e-5f) << "volume 0 is silent";
  EXPECT_TRUE(system->IsPlaying(sound)) << "a silent sound still plays";
}

TEST_F(Loopback, VolumeZeroFromTheStartIsSilent) {
  auto sound = system->Play(Sine(440, 1.0f), {.volume = 0.0f});
  EXPECT_LT(Rms(Run(30)), 1e-5f);
  EXPECT_TRUE(system->IsPlaying(sound));
}

TEST_F(Loopback, LoopPlaysPastItsEndAndOneShotStopsAfterItsLength) {
  auto clip = Sine(440, 0.3f);
  auto loop = system->Play(clip, {.loop = true});
  auto once = system->Play(Sine(660, 0.3f));
  Run(17);  // 0.283 s
  EXPECT_TRUE(system->IsPlaying(once));
  Run(2);  // 0.317 s
  EXPECT_FALSE(system->IsPlaying(once));
  EXPECT_TRUE(system->IsPlaying(loop));
  auto later = Run(60);  // 0.32 .. 1.32 s: only the loop is left
  EXPECT_TRUE(system->IsPlaying(loop));
  EXPECT_GT(Rms(later), 0.1f);
  EXPECT_NEAR(ZeroCrossingHz(later), 440.0f, 9.0f);
  EXPECT_LT(Magnitude(later, 660) / Magnitude(later, 440), 0.01f)
      << "the one-shot is not heard after its end";
  EXPECT_EQ(system->PlayingCount(), 1);
  system->Stop(loop);
  Run(2);  // its fade
  EXPECT_LT(Rms(Run(3)), 1e-4f);
}

TEST_F(Loopback, LeastImportantSoundYieldsWhenVoicesRunOut) {
  Make(AudioSettings{.voices = 4});
  ASSERT_EQ(system->VoiceCount(), 4);
  const float hz[] = {300, 500, 700, 900};
  const int priority[] = {10, 200, 50, 100};
  SoundHandle sounds[4];
  for (int i = 0; i < 4; ++i)
    sounds[i] = system->Play(Sine(hz[i], 3.0f, 0.2f), {.loop = true, .priority = priority[i]});
  Run(5);
  // Priority 20 beats 200: the 500 Hz sound yields.
  auto newcomer = system->Play(Sine(1100, 3.0f, 0.2f), {.loop = true, .priority = 20});
  ASSERT_TRUE(newcomer);
  EXPECT_FALSE(system->IsPlaying(sounds[1]));
  for (int i : {0, 2, 3}) EXPECT_TRUE(system->IsPlaying(sounds[i])) << i;
  // A sound less important than everything playing gets no voice; priorities clamp to 256.
  EXPECT_FALSE(system->Play(Sine(1300, 1.0f), {.priority = 1000}));
  Run(2);
  auto out = Run(30);
  EXPECT_LT(Magnitude(out, 500), 0.002f);
  EXPECT_LT(Magnitude(out, 1300), 0.002f);
  for (float f : {300.0f, 700.0f, 900.0f, 1100.0f}) EXPECT_GT(Magnitude(out, f), 0.05f) << f;
  EXPECT_EQ(system->PlayingCount(), 4);
}

TEST_F(Loopback, AmongEqualPrioritiesTheQuietestThenTheOldestYields) {
  Make(AudioSettings{.voices = 3});
  auto clip = Sine(440, 3.0f);
  auto loud = system->Play(clip, {.volume = 1.0f, .priority = 60});
  auto far = system->Play(clip, {.volume = 1.0f, .priority = 60, .positional = true, .position = {40, 0}});
  auto near = system->Play(clip, {.volume = 0.8f, .priority = 60, .positional = true, .position = {1, 0}});
  auto next = system->Play(clip, {.priority = 60});  // same importance: the newcomer wins
  EXPECT_TRUE(next);
  EXPECT_FALSE(system->IsPlaying(far)) << "quietest at the listener";
  EXPECT_TRUE(system->IsPlaying(loud));
  EXPECT_TRUE(system->IsPlaying(near));
  system->SetVolume(near, 1.0f);  // now loud, near and next are equally loud: the oldest goes
  auto last = system->Play(clip, {.priority = 60});
  EXPECT_TRUE(last);
  EXPECT_FALSE(system->IsPlaying(loud));
  EXPECT_TRUE(system->IsPlaying(near));
  EXPECT_TRUE(system->IsPlaying(next));
}

// The largest difference between two neighbouring samples: a cut of a sounding wave shows as a jump
// far above what the wave itself does from one sample to the next.
float LargestStep(const std::vector<float>& mono) {
  float step = 0;
  for (size_t i = 1; i < mono.size(); ++i) step = std::max(step, std::fabs(mono[i] - mono[i - 1]));
  return step;
}

TEST_F(Loopback, EveryStopOfASoundingSoundFadesInsteadOfCutting) {
  // 170 Hz moves at most 0.024 of full scale per sample at this amplitude; five frames in, the wave
  // stands at 0.87 of its peak, where a cut would drop it to nothing in one sample.
  struct Case {
    const char* what;
    std::function<void(AudioSystem&, SoundHandle)> stop;
  };
  const Case cases[] = {
      {"stopped (its holder destroyed)", [](AudioSystem& a, SoundHandle h) { a.Stop(h); }},
      {"all stopped (a scene change)", [](AudioSystem& a, SoundHandle) { a.StopAll(); }},
      {"yielding its voice to a more important sound",
       [](AudioSystem& a, SoundHandle) {
         ASSERT_TRUE(a.Play(Sine(170, 2.0f), {.volume = 0.0f, .priority = kMostImportantPriority}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(AudioSettings{.voices = 1});
    auto sound = system->Play(Sine(170, 2.0f, 0.95f), {.loop = true});
    auto before = Run(5);
    c.stop(*system, sound);
    auto after = Run(10);
    EXPECT_FALSE(system->IsPlaying(sound));
    const float waveStep = LargestStep(before);
    ASSERT_GT(waveStep, 0.01f) << "the sound was heard";
    std::vector<float> across(before.end() - 50, before.end());
    across.insert(across.end(), after.begin(), after.end());
    EXPECT_LT(LargestStep(across), 1.5f * waveStep);
    EXPECT_LT(Rms(std::vector<float>(after.end() - kFrameSamples, after.end())), 1e-4f) << "and it is gone";
  }
}

TEST_F(Loopback, LoudSoundsTogetherLeaveHeadroomAndTheLimiterHoldsTheRest) {
  // Each clip peaks near full scale, as the game's do, and these meet in phase: two of them pass
  // below full scale on the mix's headroom alone; six, which would sum to some 3.4, are held at it.
  struct Case {
    int sounds;
    float peakBelow;
  };
  for (Case c : {Case{2, 0.999f}, Case{6, 1.0001f}}) {
    SCOPED_TRACE(c.sounds);
    Make(AudioSettings{});
    for (int i = 0; i < c.sounds; ++i) ASSERT_TRUE(system->Play(Sine(110, 2.0f, 0.95f), {.loop = true}));
    auto out = Run(40);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.8f) << "loud";
    EXPECT_LT(peak, c.peakBelow);
  }
}

TEST_F(Loopback, PositionalSoundFadesWithDistanceInThePlane) {
  auto clip = Sine(440, 3.0f);
  system->SetListener({10, 5});
  // Beside = one unit above the listener, so it is not panned and compares with a plain sound.
  auto sound = system->Play(clip, {.positional = true, .position = {10, 6}});
  Run(2);
  float beside = Rms(Run(20));
  system->SetPosition(sound, {60, 5});
  Run(2);
  float far = Rms(Run(20));
  EXPECT_GT(beside, 0.1f);
  EXPECT_LT(far, 0.25f * beside);
  EXPECT_GT(far, 0.0f) << "clamped at the max distance, never cut off";
  // The listener follows the camera: moving it next to the sound makes it loud again.
  system->SetListener({60, 6});
  Run(2);
  EXPECT_NEAR(Rms(Run(20)), beside, 0.1f * beside);
  // A plain sound ignores distance.
  system->Stop(sound);
  auto plain = system->Play(clip, {.position = {60, 6}});
  Run(2);
  float plainNear = Rms(Run(20));
  system->SetPosition(plain, {500, 500});
  Run(2);
  EXPECT_GT(plainNear, 0.1f);
  EXPECT_NEAR(Rms(Run(20)), plainNear, 0.02f * plainNear);
  system->Stop(plain);
}

TEST(DistanceGain, InverseDistanceClamped) {
  AudioSettings s{.referenceDistance = 4, .maxDistance = 80, .rolloff = 1};
  EXPECT_FLOAT_EQ(DistanceGain(s, 0), 1.0f);
  EXPECT_FLOAT_EQ(DistanceGain(s, 4), 1.0f);
  EXPECT_FLOAT_EQ(DistanceGain(s, 50), 4.0f / 50.0f);
  EXPECT_FLOAT_EQ(DistanceGain(s, 200), 4.0f / 80.0f);
}

// One script of plays, pitch changes and stops, run on the loopback device and on the silent
// backend: frame by frame both give the same is-playing answers.
std::vector<std::vector<bool>> PlayingOverTime(AudioSystem& system, const std::function<void()>& render) {
  auto shortClip = Sine(440, 0.41f);
  auto loopClip = Sine(330, 0.23f);
  auto pitched = Sine(550, 0.53f);
  auto late = Sine(220, 0.21f);
  SoundHandle a = system.Play(shortClip);
  SoundHandle b = system.Play(loopClip, {.loop = true});
  SoundHandle c = system.Play(pitched);
  SoundHandle d, e;
  std::vector<std::vector<bool>> rows;
  for (int f = 0; f < 90; ++f) {
    if (f == 6) system.SetPitch(c, 2.0f);  // 0.43 s of clip left, at double speed: ends near frame 18.9
    if (f == 20) d = system.Play(late, {.pitch = 0.5f});  // 0.4 s: ends near frame 45
    if (f == 30) e = system.Play(shortClip, {.loop = true, .pitch = 1.3f});
    if (f == 50) system.SetLoop(e, false);  // finishes its current pass
    if (f == 70) system.Stop(b);
    render();
    system.Update(kFrameDt);
    rows.push_back({system.IsPlaying(a), system.IsPlaying(b), system.IsPlaying(c), system.IsPlaying(d),
                    system.IsPlaying(e)});
  }
  return rows;
}

TEST(SilentBackend, SameIsPlayingAnswersAsTheLoopbackDevice) {
  auto loopbackBackend = OpenAlBackend::OpenLoopback(kRate, 2);
  ASSERT_NE(loopbackBackend, nullptr);
  OpenAlBackend* device = loopbackBackend.get();
  AudioSystem loud(std::move(loopbackBackend));
  std::vector<float> buffer(kFrameSamples * 2);
  auto heard = PlayingOverTime(loud, [&] { device->Render(buffer.data(), kFrameSamples); });

  AudioSystem quiet(std::make_unique<SilentBackend>());
  auto kept = PlayingOverTime(quiet, [] {});

  ASSERT_EQ(heard.size(), kept.size());
  for (size_t f = 0; f < heard.size(); ++f) EXPECT_EQ(heard[f], kept[f]) << "frame " << f;
  // The script does what it says: the first one-shot ends after 0.41 s, the pitched one early,
  // the loop runs until stopped.
  EXPECT_TRUE(kept[23][0]);
  EXPECT_FALSE(kept[25][0]);
  EXPECT_TRUE(kept[17][2]);
  EXPECT_FALSE(kept[19][2]);
  EXPECT_TRUE(kept[69][1]);
  EXPECT_FALSE(kept[70][1]);
  EXPECT_TRUE(kept[44][3]);
  EXPECT_FALSE(kept[46][3]);
  EXPECT_TRUE(kept[50][4]);
  EXPECT_FALSE(kept[89][4]);
}

TEST(SilentBackend, MuteGivesTheSilentBackend) {
  AudioSystem system(MakeAudioBackend(true));
  EXPECT_EQ(system.Backend().Name(), "silent");
  EXPECT_EQ(system.VoiceCount(), 32);
  auto sound = system.Play(Sine(440, 0.5f));
  for (int f = 0; f < 29; ++f) system.Update(kFrameDt);
  EXPECT_TRUE(system.IsPlaying(sound));
  EXPECT_NEAR(system.Offset(sound), 29 * kFrameDt, 1e-4f);
  system.Update(kFrameDt);
  system.Update(kFrameDt);
  EXPECT_FALSE(system.IsPlaying(sound));
}

TEST(AudioSystem, EmptyClipsAndStaleHandlesDoNothing) {
  AudioSystem system(std::make_unique<SilentBackend>(), AudioSettings{.voices = 1});
  EXPECT_FALSE(system.Play(nullptr));
  EXPECT_FALSE(system.Play(std::make_shared<SoundClip>()));
  auto first = system.Play(Sine(440, 1.0f), {.priority = 5});
  system.Stop(first);
  auto second = system.Play(Sine(440, 1.0f), {.priority = 200});
  ASSERT_TRUE(second);
  EXPECT_EQ(first.slot, second.slot) << "the one voice is reused";
  EXPECT_FALSE(system.IsPlaying(first));
  system.SetVolume(first, 0.0f);  // must not reach the new sound
  system.Stop(first);
  EXPECT_TRUE(system.IsPlaying(second));
  EXPECT_FLOAT_EQ(system.Params(second)->volume, 1.0f);
  system.SetPriority(second, -40);
  EXPECT_EQ(system.Params(second)->priority, 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The player's volumes per kind of sound scale what each sound's own volume gives, and stay when the
// sound's own volume changes (as game code does every frame); muting silences without stopping.
TEST_F(Loopback, CategoryGainsApplyAfterEachSoundsOwnVolumeAndMutingSilences) {
  auto effect = system->Play(Sine(440, 4.0f), {.volume = 0.8f});
  auto engine = system->Play(Sine(1000, 4.0f), {.volume = 0.8f, .category = SoundCategory::Engine});
  Run(4);
  auto out = Run(20);
  const float effect0 = Magnitude(out, 440), engine0 = Magnitude(out, 1000);
  ASSERT_GT(effect0, 0.05f);
  ASSERT_GT(engine0, 0.05f);

  system->SetCategoryGain(SoundCategory::Engine, 0.25f);
  system->SetVolume(engine, 0.4f);  // the sound's own volume halves as well
  Run(4);
  out = Run(20);
  EXPECT_NEAR(Magnitude(out, 1000) / engine0, 0.125f, 0.02f);
  EXPECT_NEAR(Magnitude(out, 440) / effect0, 1.0f, 0.05f) << "the effects keep their volume";
  EXPECT_FLOAT_EQ(system->Params(engine)->volume, 0.4f) << "a sound's own volume reads back unscaled";

  system->SetMuted(true);
  Run(4);
  EXPECT_LT(Rms(Run(20)), 1e-5f);
  EXPECT_TRUE(system->IsPlaying(effect) && system->IsPlaying(engine)) << "muted sounds play on";
  system->SetMuted(false);
  Run(4);
  out = Run(20);
  EXPECT_NEAR(Magnitude(out, 440) / effect0, 1.0f, 0.05f);
  // A sound started later takes the gain of its kind at once.
  system->SetCategoryGain(SoundCategory::Effects, 0);
  system->Stop(engine);
  auto late = system->Play(Sine(700, 2.0f));
  Run(4);
  EXPECT_LT(Rms(Run(20)), 1e-5f);
  EXPECT_TRUE(system->IsPlaying(late));
}

}  // namespace
}  // namespace platform
