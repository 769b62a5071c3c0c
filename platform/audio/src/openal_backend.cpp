/*
 * Plays each voice on an OpenAL source of its own and uploads each clip once into a buffer shared
 * by the sources that play it. Open creates the context and the sources, so nothing sounds before
 * it. Stopping or restarting a sounding voice moves its source to a fading list and gives the
 * voice another one. Update retires finished fades into a pool of spare sources and deletes the
 * buffers of clips that no longer exist.
 */
#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/log.h"

namespace platform {
namespace {

// Extension entry points, fetched once; null when the library lacks ALC_SOFT_loopback.
struct LoopbackApi {
  LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
};

const LoopbackApi& Loopback() {
  static const LoopbackApi api = [] {
    LoopbackApi a;
    // Asked with a null device, because these functions are needed before a loopback device can be
    // opened.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      a.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
          alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      a.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
          alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
      a.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }
    return a;
  }();
  return api;
}

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::OpenDevice(const char* deviceName, std::string* error) {
  ALCdevice* device = alcOpenDevice(deviceName);
  if (!device) {
    if (error)
      *error =
          std::string("no OpenAL output device") + (deviceName ? std::string(" named ") + deviceName : "");
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<OpenAlBackend> b(new OpenAlBackend());
  b->device_ = device;
  ALCint rate = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
  if (rate > 0) b->sampleRate_ = rate;
  return b;
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::OpenLoopback(int sampleRate, int channels, std::string* error) {
  const auto& api = Loopback();
  if (!api.open || !api.supported || !api.render) {
    if (error) *error = "the OpenAL library has no ALC_SOFT_loopback";
    return nullptr;
  }
  ALCdevice* device = api.open(nullptr);
  if (!device) {
    if (error) *error = "cannot open an OpenAL loopback device";
    return nullptr;
  }
  ALCenum layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
  // Tested before a context is made, since Open later requests exactly this format. On refusal no
  // object owns the device yet, so it is closed here.
  if (!api.supported(device, sampleRate, layout, ALC_FLOAT_SOFT)) {
    alcCloseDevice(device);
    if (error) *error = "the loopback device cannot render float samples at this rate";
    return nullptr;
  }
  std::unique_ptr<OpenAlBackend> b(new OpenAlBackend());
  b->device_ = device;
  b->loopback_ = true;
  b->sampleRate_ = sampleRate;
  b->channels_ = channels == 1 ? 1 : 2;
  return b;
}

OpenAlBackend::~OpenAlBackend() {
  if (context_) {
    MakeCurrent();
    // A device mixes on its own clock: let the last fades play out rather than cut them at exit.
    if (!loopback_) {
      for (auto& v : voices_) FadeOut(v);
      if (!fading_.empty()) std::this_thread::sleep_for(std::chrono::duration<float>(kStopFadeSeconds));
    }
    // Teardown order matters. OpenAL refuses to delete a buffer that is attached to a source, so
    // the spare, voice and fading sources are all stopped, detached and deleted before the
    // buffers. The context goes next, and the device last.
    std::vector<unsigned> sources = spare_;
    for (auto& v : voices_) sources.push_back(v.source);
    for (auto& f : fading_) sources.push_back(f.source);
    for (unsigned source : sources) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
    }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
  }
  if (device_) alcCloseDevice(Dev(device_));
}

void OpenAlBackend::MakeCurrent() const {
  // One context per process is the rule in this game; re-selecting is cheap and keeps two
  // backends (a test's loopback beside another) from talking to each other's context.
  if (alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

int OpenAlBackend::Open(const AudioSettings& settings) {
  // A repeated call keeps the existing context and reports the voices it already has; without a
  // device the answer is 0.
  if (context_ || !device_) return static_cast<int>(voices_.size());
  settings_ = settings;
  int want = settings.voices > 0 ? settings.voices : 0;
  // Twice the voices: a stopped sound fades out on its old source while its voice takes a new one.
  // The limiter holds the mix below full scale when many loud sounds meet.
  std::vector<ALCint> attrs = {ALC_MONO_SOURCES, 2 * want,  ALC_STEREO_SOURCES,      2 * want,
                               ALC_HRTF_SOFT,    ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE};
  // A loopback device has no output format of its own, so the context must be told the rate,
  // layout and sample type that Render will deliver.
  if (loopback_) {
    attrs.insert(attrs.end(),
                 {ALC_FREQUENCY, sampleRate_, ALC_FORMAT_CHANNELS_SOFT,
                  channels_ == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
  }
  // The attribute list is key and value pairs ended by a zero.
  attrs.push_back(0);
  ALCcontext* ctx = alcCreateContext(Dev(device_), attrs.data());
  if (!ctx) {
    Log::Warning("audio: cannot create an OpenAL context");
    return 0;
  }
  context_ = ctx;
  MakeCurrent();
  // The same curve as DistanceGain, so AudioSystem ranks positional sounds by the attenuation the
  // mixer applies.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListener3f(AL_POSITION, 0, 0, 0);
  alListenerf(AL_GAIN, settings.masterGain);
  for (int i = 0; i < want; ++i) {
    ALuint source = 0;
    // Clears any earlier error, so the check below speaks for this source alone. If 32 voices are
    // wanted and the 17th source fails, Open returns 16.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;  // the device holds fewer sources than asked
    voices_.push_back(Voice{source, nullptr});
  }
  return static_cast<int>(voices_.size());
}

// The key is a bare address, which a new clip may reuse after the old one is freed; the weak
// pointer tells the two apart. It also lets the cache remember a clip without keeping it alive.
unsigned OpenAlBackend::BufferFor(const std::shared_ptr<const SoundClip>& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    if (!it->second.clip.expired()) return it->second.id;
    // A new clip at the address of a freed one: its old buffer is no longer attached anywhere.
    alDeleteBuffers(1, &it->second.id);
    buffers_.erase(it);
  }
  ALuint id = 0;
  alGenBuffers(1, &id);
  const auto& s = clip->Samples();
  // The size is in bytes: 100 stereo frames are 200 samples, or 400 bytes.
  alBufferData(id, clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
               static_cast<ALsizei>(s.size() * sizeof(int16_t)), clip->SampleRate());
  buffers_[clip.get()] = Buffer{id, clip};
  return id;
}

// Writes every setting that differs between sounds, because a reused source keeps its old ones,
// including the gain of 0 left by a fade. A sound that is not positional is placed on the listener
// with no rolloff, so distance does not change it.
void OpenAlBackend::Apply(const Voice& voice, const VoiceParams& p) {
  ALuint s = voice.source;
  alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  alSourcef(s, AL_PITCH, p.pitch);
  alSourcef(s, AL_GAIN, p.gain);
  if (p.positional) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(s, AL_POSITION, p.position.x, p.position.y, 0.0f);  // depth ignored: the plane of play
    alSourcef(s, AL_REFERENCE_DISTANCE, settings_.referenceDistance);
    alSourcef(s, AL_MAX_DISTANCE, settings_.maxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, settings_.rolloff);
  } else {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
  }
}

void OpenAlBackend::Start(int voice, std::shared_ptr<const SoundClip> clip, const VoiceParams& params) {
  if (!Valid(voice) || !clip || clip->Empty()) return;
  MakeCurrent();
  Voice& v = voices_[voice];
  // Leaves the voice with a source that is stopped and has no buffer. OpenAL rejects a buffer
  // change on a playing source, so this has to precede the next line.
  FadeOut(v);
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
  v.clip = std::move(clip);
  // Set before playing starts, so the first mixed samples already have the right gain and
  // position.
  Apply(v, params);
  alSourcePlay(v.source);
}

// Cuts at once. The source lets go of the buffer before the clip is dropped, since an expired clip
// allows its buffer to be deleted.
void OpenAlBackend::Release(Voice& v) {
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  v.clip.reset();
}

// Prefers a source left by a finished fade and otherwise asks OpenAL for another. Returns 0 when
// there is none.
unsigned OpenAlBackend::TakeSpareSource() {
  if (!spare_.empty()) {
    unsigned source = spare_.back();
    spare_.pop_back();
    return source;
  }
  ALuint source = 0;
  alGetError();
  alGenSources(1, &source);
  return alGetError() == AL_NO_ERROR ? source : 0;
}

// Only a source that is playing needs a fade, so an idle or ended voice is released without using
// up a spare. The clip moves along with the old source, which keeps its buffer from being deleted,
// and the voice is idle from here on even though the fade is still heard.
void OpenAlBackend::FadeOut(Voice& v) {
  ALint state = AL_STOPPED;
  if (v.clip) alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  const unsigned fresh = state == AL_PLAYING ? TakeSpareSource() : 0;
  if (!fresh) {
    Release(v);
    return;
  }
  alSourcef(v.source, AL_GAIN, 0.0f);
  fading_.push_back(Fading{v.source, std::move(v.clip), kStopFadeSeconds});
  v.source = fresh;
  v.clip.reset();
}

void OpenAlBackend::Stop(int voice) {
  if (!Valid(voice)) return;
  MakeCurrent();
  FadeOut(voices_[voice]);
}

void OpenAlBackend::Set(int voice, const VoiceParams& params) {
  // An idle voice ignores this, as Start brings a full set of parameters. A fading source no
  // longer belongs to a voice, so a later Set cannot turn it up again.
  if (!Valid(voice) || !voices_[voice].clip) return;
  MakeCurrent();
  Apply(voices_[voice], params);
}

bool OpenAlBackend::IsPlaying(int voice) const {
  if (!Valid(voice) || !voices_[voice].clip) return false;
  MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voices_[voice].source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

float OpenAlBackend::Offset(int voice) const {
  // One question: a source that has stopped reports offset 0 by itself.
  if (!Valid(voice) || !voices_[voice].clip) return 0.0f;
  MakeCurrent();
  ALfloat seconds = 0;
  alGetSourcef(voices_[voice].source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenAlBackend::SetListener(Vec2 position) {
  if (!context_) return;
  MakeCurrent();
  alListener3f(AL_POSITION, position.x, position.y, 0.0f);
}

void OpenAlBackend::Update(float unscaledDt) {
  if (!context_) return;
  MakeCurrent();
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    // Dropping the clip of an ended voice lets the buffer pass below see it expire.
    if (voices_[i].clip && !IsPlaying(i)) Release(voices_[i]);
  }
  // Negative or NaN time counts as 0, so a fade cannot grow longer. At 0.016 s per update, 0.05 s
  // runs down to 0.034, 0.018, 0.002 and then below zero, so the source stops on the fourth
  // update.
  const float dt = unscaledDt > 0 ? unscaledDt : 0.0f;
  for (auto it = fading_.begin(); it != fading_.end();) {
    it->secondsLeft -= dt;
    if (it->secondsLeft > 0) {
      ++it;
      continue;
    }
    alSourceStop(it->source);
    alSourcei(it->source, AL_BUFFER, 0);
    spare_.push_back(it->source);
    it = fading_.erase(it);
  }
  // Comes last because the two loops above may have released the final reference to a clip.
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.id);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

void OpenAlBackend::Render(float* out, int frames) {
  if (frames <= 0) return;
  if (!loopback_ || !context_) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * channels_);
    return;
  }
  MakeCurrent();
  // The entry point is not null here: loopback_ is set only by OpenLoopback, after it has checked
  // all three functions.
  Loopback().render(Dev(device_), out, frames);
}

}  // namespace platform
