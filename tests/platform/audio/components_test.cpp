// SoundSource and SoundListener on scene objects, run by the real runtime: the silent backend
// for the lifecycle, the loopback device for what the listener hears.

#include "platform/audio/components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/openal_backend.h"
#include "platform/audio/silent_backend.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace platform {
namespace {

constexpr float kDt = 1.0f / 60.0f;

std::shared_ptr<const SoundClip> Sine(float seconds, float hz = 440, int rate = 44100) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(2 * kPi * hz * static_cast<float>(i) / rate);
  return std::make_shared<SoundClip>(SoundClip::FromFloat("sine", rate, 1, s));
}

class Components : public ::testing::Test {
 protected:
  explicit Components(std::unique_ptr<AudioBackend> backend = std::make_unique<SilentBackend>())
      : system(std::move(backend)), service(system) {
    Time::Reset();
    rt.AddSubsystem(&service);
  }
  ~Components() override { rt.RemoveSubsystem(&service); }

  SoundSource* MakeSource(const char* name, std::shared_ptr<const SoundClip> clip) {
    SceneObject* o = rt.AddToScene(std::make_unique<SceneObject>(name));
    auto* s = o->Add<SoundSource>();
    s->clip = std::move(clip);
    return s;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kDt);
  }

  AudioSystem system;
  AudioService service;
  Runtime rt;
};

TEST_F(Components, OneShotEndsAfterItsLengthAndLoopGoesOn) {
  auto* once = MakeSource("once", Sine(0.5f));
  auto* loop = MakeSource("loop", Sine(0.2f));
  loop->loop = true;
  EXPECT_FALSE(once->isPlaying()) << "a source does not play until told";
  once->Play();
  loop->Play();
  Frames(29);
  EXPECT_TRUE(once->isPlaying());
  EXPECT_NEAR(once->time(), 29 * kDt, 1e-3f);
  Frames(2);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_TRUE(loop->isPlaying());
  // Pitch is read live: at double speed the restarted one-shot ends in half the time.
  once->Play();
  Frames(1);
  once->pitch = 2.0f;
  Frames(14);
  EXPECT_TRUE(once->isPlaying());
  Frames(2);
  EXPECT_FALSE(once->isPlaying());
  // Slow motion does not stretch sound: play positions follow the unscaled frame time.
  Time::scale = 0.125f;
  once->pitch = 1.0f;
  once->Play();
  Frames(31);
  EXPECT_FALSE(once->isPlaying());
  Time::scale = 1.0f;
  loop->Stop();
  EXPECT_FALSE(loop->isPlaying());
}

TEST_F(Components, DisabledSourceStopsAndEnablingDoesNotReplay) {
  auto* s = MakeSource("s", Sine(2.0f));
  s->loop = true;
  s->Play();
  Frames(2);
  ASSERT_TRUE(s->isPlaying());
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying()) << "a disabled source cannot play";
  s->SetEnabled(true);
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  // Deactivating the object stops it too; destroying it frees its voice.
  s->object().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->object().SetActive(true);
  s->Play();
  ASSERT_EQ(system.PlayingCount(), 1);
  Destroy(&s->object());
  Frames(1);
  EXPECT_EQ(system.PlayingCount(), 0);
}

TEST_F(Components, PlayOnEnableStartsAtCreationAndOnEveryActivation) {
  // Content sets the flag before the source is created: an object built inactive, then activated.
  auto o = std::make_unique<SceneObject>("ambience");
  o->SetActive(false);
  auto* s = o->Add<SoundSource>();
  s->clip = Sine(0.5f);
  s->loop = true;
  s->playOnEnable = true;
  rt.AddToScene(std::move(o));
  EXPECT_FALSE(s->isPlaying()) << "an inactive object stays silent";
  s->object().SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  Frames(60);
  EXPECT_TRUE(s->isPlaying()) << "a loop goes on";
  s->object().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->object().SetActive(true);
  EXPECT_TRUE(s->isPlaying()) << "every activation plays again";
  s->SetEnabled(false);
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying()) << "so does enabling the source";
}

TEST_F(Components, NoClipOrNoServiceMeansSilence) {
  auto* s = MakeSource("s", nullptr);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  s->clip = Sine(1.0f);
  s->priority = 999;  // clamped to the least important, still plays when a voice is free
  s->Play();
  EXPECT_TRUE(s->isPlaying());
}

class HeardComponents : public Components {
 protected:
  HeardComponents() : Components(OpenAlBackend::OpenLoopback(44100, 2)) {
    device = dynamic_cast<OpenAlBackend*>(&system.Backend());
  }
  // One frame: the runtime runs (the service syncs and updates), then that frame is mixed.
  float FramesRms(int n) {
    std::vector<float> out(735 * 2);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      rt.Frame(kDt);
      device->Render(out.data(), 735);
      for (float v : out) sum += double(v) * v;
    }
    return static_cast<float>(std::sqrt(sum / (n * out.size())));
  }
  OpenAlBackend* device = nullptr;
};

TEST_F(HeardComponents, SpatialSourceFollowsItsObjectAndTheListenerItsCamera) {
  ASSERT_NE(device, nullptr);
  SceneObject* camera = rt.AddToScene(std::make_unique<SceneObject>("Camera"));
  camera->Add<SoundListener>();
  auto* s = MakeSource("scream", Sine(3.0f));
  s->spatial = true;
  s->object().transform().SetPosition(Vec2{0, 1});
  s->Play();
  FramesRms(2);
  float beside = FramesRms(10);
  s->object().transform().SetPosition(Vec2{50, 1});  // the sound's object moves away
  FramesRms(2);
  float far = FramesRms(10);
  EXPECT_GT(beside, 0.05f);
  EXPECT_LT(far, 0.25f * beside);
  camera->transform().SetPosition(Vec2{50, 0});  // the camera catches up
  FramesRms(2);
  EXPECT_NEAR(FramesRms(10), beside, 0.15f * beside);
  // Volume is read live.
  s->volume = 0.0f;
  FramesRms(2);
  EXPECT_LT(FramesRms(10), 1e-5f);
}

// The device's mixer runs on its own thread and can finish a clip between any two questions the game
// asks. This backend is the real loopback device with that thread's work done at the worst moment:
// right after every answer to "is it playing?", it mixes a block longer than the short clips below.
class MixerBetweenQuestions final : public AudioBackend {
 public:
  explicit MixerBetweenQuestions(std::unique_ptr<OpenAlBackend> device) : device_(std::move(device)) {}
  std::string_view Name() const override { return "mixer-between-questions"; }
  int Open(const AudioSettings& settings) override { return device_ ? device_->Open(settings) : 0; }
  void Start(int voice, std::shared_ptr<const SoundClip> clip, const VoiceParams& params) override {
    device_->Start(voice, std::move(clip), params);
  }
  void Stop(int voice) override { device_->Stop(voice); }
  void Set(int voice, const VoiceParams& params) override { device_->Set(voice, params); }
  bool IsPlaying(int voice) const override {
    const bool playing = device_->IsPlaying(voice);
    std::vector<float> block(4096 * 2);
    device_->Render(block.data(), 4096);
    return playing;
  }
  float Offset(int voice) const override { return device_->Offset(voice); }
  void SetListener(Vec2 position) override { device_->SetListener(position); }
  void Update(float unscaledDt) override { device_->Update(unscaledDt); }

 private:
  std::unique_ptr<OpenAlBackend> device_;
};

class ClipEndsBetweenQuestions : public Components {
 protected:
  ClipEndsBetweenQuestions()
      : Components(std::make_unique<MixerBetweenQuestions>(OpenAlBackend::OpenLoopback(44100, 2))) {}
};

TEST_F(ClipEndsBetweenQuestions, ASourceAnswersTheSameUntilTheNextFrameAndItsServiceCarriesOn) {
  if (system.Backend().Name() != "mixer-between-questions") GTEST_SKIP() << "no OpenAL loopback device";
  // Clips of a few milliseconds, each shorter than one mixed block; a source whose fields change every
  // frame, so the service has something to carry to the voice after learning that it plays.
  std::vector<SoundSource*> sources;
  for (float seconds : {0.005f, 0.02f, 0.05f}) sources.push_back(MakeSource("blip", Sine(seconds)));
  // Each starts in a frame of its own, so the first question about it is the service's.
  for (int frame = 0; frame < 45; ++frame) {
    for (int k = 0; k < static_cast<int>(sources.size()); ++k) {
      SoundSource* s = sources[static_cast<size_t>(k)];
      s->pitch = 1.0f + 0.01f * static_cast<float>(frame % 7);
      s->volume = 0.5f + 0.01f * static_cast<float>(frame % 5);
      if (frame % 9 == 3 * k) s->Play();
      if (frame % 9 != 3 * k + 1) continue;
      const bool first = s->isPlaying();
      EXPECT_EQ(s->isPlaying(), first) << "frame " << frame << ": two questions, two answers";
    }
    Frames(1);
  }
  Frames(3);
  for (SoundSource* s : sources) EXPECT_FALSE(s->isPlaying()) << "each clip ended and was seen to";
  EXPECT_EQ(system.PlayingCount(), 0);
}

}  // namespace
}  // namespace platform
