// Mixing cost of the sound layer: N playing sources (looping, positional, at different pitches
// and distances, as in a busy level) rendered through OpenAL's loopback device in game frames of
// 1/60 s. Prints the CPU time per rendered second of audio and the share of one core.

#include <time.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"

namespace {

constexpr int kRate = 44100;
constexpr double kBudgetShare = 0.03;  // of one core, at 64 sources

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::shared_ptr<const platform::SoundClip> Tone(float hz, float seconds, int rate) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / rate;
    s[i] = 0.3f * std::sin(2 * platform::kPi * hz * t) + 0.1f * std::sin(2 * platform::kPi * 3 * hz * t);
  }
  return std::make_shared<platform::SoundClip>(platform::SoundClip::FromFloat("tone", rate, 1, s));
}

// Returns CPU seconds per rendered second with `sources` sources playing.
double Measure(int sources, double renderSeconds) {
  auto backend = platform::OpenAlBackend::OpenLoopback(kRate, 2);
  if (!backend) return -1;
  auto* device = backend.get();
  platform::AudioSystem system(std::move(backend), {.voices = sources});
  // Clips at the generator's rate (22050 Hz), so every voice is resampled as in the game.
  std::vector<std::shared_ptr<const platform::SoundClip>> clips;
  for (int i = 0; i < 8; ++i) clips.push_back(Tone(110.0f * (i + 1), 1.0f + 0.1f * i, 22050));
  for (int i = 0; i < sources; ++i) {
    system.Play(clips[i % clips.size()], {.loop = true,
                                          .pitch = 0.5f + 0.02f * (i % 50),
                                          .volume = 0.5f,
                                          .priority = i % 257,
                                          .positional = i % 4 != 0,
                                          .position = {static_cast<float>(i % 30) - 15.0f, 2.0f}});
  }
  const int frame = kRate / 60;
  std::vector<float> out(frame * 2);
  int frames = static_cast<int>(renderSeconds * 60);
  for (int f = 0; f < 30; ++f) device->Render(out.data(), frame);  // warm up
  double start = CpuSeconds();
  for (int f = 0; f < frames; ++f) {
    system.SetListener({std::sin(f * 0.01f) * 5.0f, 0.0f});  // the camera moves
    device->Render(out.data(), frame);
    system.Update(1.0f / 60.0f);
  }
  double cpu = CpuSeconds() - start;
  if (system.PlayingCount() != sources)
    std::printf("  (only %d of %d sources played)\n", system.PlayingCount(), sources);
  return cpu / (frames / 60.0);
}

}  // namespace

int main() {
  std::printf("audio mixing through the OpenAL loopback device, %d Hz stereo, 1/60 s frames\n", kRate);
  bool pass = true;
  for (int n : {32, 64, 128}) {
    double perSecond = Measure(n, 20.0);
    if (perSecond < 0) {
      std::printf("no OpenAL loopback device\n");
      return 1;
    }
    std::printf(
        "  %3d sources: %7.2f ms CPU per rendered second  (%.2f%% of one core)%s\n", n, perSecond * 1000,
        perSecond * 100,
        n == 64 ? (perSecond <= kBudgetShare ? "  budget <= 3%: within" : "  budget <= 3%: OVER") : "");
    if (n == 64) pass = perSecond <= kBudgetShare;
  }
  return pass ? 0 : 1;
}
