/*
 * Shares a fixed number of backend voices among the sounds being played. Entry i of the voice
 * table mirrors voice i of the backend, and a handle names an entry plus its generation, so a late
 * call through an old handle finds nothing. The table keeps each sound's own parameters; category
 * gain and mute are mixed in on the way to the backend. Update has to run regularly, as it notices
 * ended sounds and frees their voices.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <string>

#include "platform/audio/openal_backend.h"
#include "platform/audio/silent_backend.h"
#include "platform/core/log.h"

namespace platform {
namespace {

// Only NaN differs from itself, so the self-comparisons turn a NaN pitch or volume into 1. Other
// values are pulled into range: pitch 20 becomes 16, volume -0.5 becomes 0.
PlayParams Clamped(PlayParams p) {
  p.pitch = (p.pitch == p.pitch) ? Clamp(p.pitch, 0.0f, 16.0f) : 1.0f;
  p.volume = (p.volume == p.volume) ? Clamp01(p.volume) : 1.0f;
  p.priority = std::clamp(p.priority, kMostImportantPriority, kLeastImportantPriority);
  return p;
}

}  // namespace

// Inverse distance curve, clamped at both ends. With reference 1, rolloff 1 and maximum 10,
// distance 4 gives 1 / (1 + 3) = 0.25, while distance 50 counts as 10 and gives 0.1.
float DistanceGain(const AudioSettings& s, float distance) {
  float ref = s.referenceDistance > 0 ? s.referenceDistance : 1e-3f;
  float d = std::clamp(distance, ref, std::max(ref, s.maxDistance));
  float denom = ref + s.rolloff * (d - ref);
  return denom > 0 ? std::min(1.0f, ref / denom) : 1.0f;
}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend, AudioSettings settings)
    : backend_(std::move(backend)), settings_(settings) {
  settings_.voices = std::max(settings_.voices, 1);
  int voices = backend_ ? backend_->Open(settings_) : 0;
  if (voices <= 0) {
    if (backend_)
      Log::Warning("audio: the " + std::string(backend_->Name()) + " backend has no voices; sound is silent");
    backend_ = std::make_unique<SilentBackend>();
    voices = backend_->Open(settings_);
  }
  voices_.resize(static_cast<size_t>(voices));
  backend_->SetListener(listener_);
}

AudioSystem::~AudioSystem() { StopAll(); }

// Slot 0 is the empty handle, so slot 3 means voices_[2]. The generation must match too, or a
// handle to an ended sound would steer whichever sound got the voice next.
AudioSystem::Voice* AudioSystem::Find(SoundHandle h) {
  if (h.slot == 0 || h.slot > voices_.size()) return nullptr;
  Voice& v = voices_[h.slot - 1];
  return v.busy && v.generation == h.generation ? &v : nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(SoundHandle h) const {
  return const_cast<AudioSystem*>(this)->Find(h);
}

// Touches only the table; a voice that still sounds has to be stopped in the backend first.
void AudioSystem::Free(int index) {
  Voice& v = voices_[index];
  v.busy = false;
  v.clip.reset();
  ++v.generation;  // every handle to the old sound goes stale
}

// Ranks sounds for replacement. Category gain and mute are left out, so they do not affect which
// sound loses its voice.
float AudioSystem::AudibleGain(const Voice& v) const {
  float g = v.params.volume;
  if (v.params.positional) g *= DistanceGain(settings_, Distance(v.params.position, listener_));
  return g;
}

// Returns an empty handle for a null or empty clip, or when every voice holds a more important
// sound. With voices at priorities 1, 5 and 5, a newcomer at 5 replaces the quieter of the two
// fives, while one at 6 is turned away.
SoundHandle AudioSystem::Play(std::shared_ptr<const SoundClip> clip, const PlayParams& requested) {
  if (!clip || clip->Empty()) return {};
  PlayParams params = Clamped(requested);

  int chosen = -1;
  for (int i = 0; i < VoiceCount(); ++i) {
    // A voice whose sound ended since the last Update is free as well; asking the backend once
    // decides it, and the old sound's handle goes stale below.
    if (!voices_[i].busy || !backend_->IsPlaying(i)) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    // Every voice is busy: pick the least important sound (largest priority number, then
    // quietest, then oldest) and take its voice if it is not more important than the newcomer.
    int victim = 0;
    for (int i = 1; i < VoiceCount(); ++i) {
      const Voice& a = voices_[i];
      const Voice& b = voices_[victim];
      if (a.params.priority != b.params.priority) {
        if (a.params.priority > b.params.priority) victim = i;
        continue;
      }
      float ga = AudibleGain(a), gb = AudibleGain(b);
      if (ga != gb) {
        if (ga < gb) victim = i;
        continue;
      }
      if (a.started < b.started) victim = i;
    }
    if (voices_[victim].params.priority < params.priority) return {};
    backend_->Stop(victim);
    chosen = victim;
  }
  // Must come before the entry is filled: it clears the old sound and raises the generation that
  // the new handle copies below.
  Free(chosen);
  Voice& v = voices_[chosen];
  v.busy = true;
  v.clip = clip;
  v.params = params;
  v.started = ++startCounter_;
  backend_->Start(chosen, std::move(clip), ToVoice(params));
  return SoundHandle{static_cast<uint32_t>(chosen + 1), v.generation};
}

void AudioSystem::Stop(SoundHandle sound) {
  if (!Find(sound)) return;
  backend_->Stop(static_cast<int>(sound.slot - 1));
  Free(static_cast<int>(sound.slot - 1));
}

void AudioSystem::StopAll() {
  for (int i = 0; i < VoiceCount(); ++i) {
    if (!voices_[i].busy) continue;
    backend_->Stop(i);
    Free(i);
  }
}

// Answers from the table, so a sound that has run out still counts as playing until Update, or a
// Play that reuses its voice, frees it.
bool AudioSystem::IsPlaying(SoundHandle sound) const { return Find(sound) != nullptr; }

float AudioSystem::Offset(SoundHandle sound) const {
  return Find(sound) ? backend_->Offset(static_cast<int>(sound.slot - 1)) : 0.0f;
}

const PlayParams* AudioSystem::Params(SoundHandle sound) const {
  const Voice* v = Find(sound);
  return v ? &v->params : nullptr;
}

// Scales only the copy sent to the backend: volume 0.5 in a category at 0.5 goes out as 0.25, or
// as 0 when muted. The stored volume stays 0.5, so unmuting restores it.
VoiceParams AudioSystem::ToVoice(const PlayParams& p) const {
  const float gain = muted_ ? 0.0f : categoryGain_[static_cast<int>(p.category)];
  return VoiceParams{p.loop, p.pitch, p.volume * gain, p.positional, p.position};
}

void AudioSystem::Push(int index) { backend_->Set(index, ToVoice(voices_[index].params)); }

void AudioSystem::PushAll() {
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].busy) Push(static_cast<int>(i));
}

void AudioSystem::SetCategoryGain(SoundCategory category, float gain) {
  const int i = static_cast<int>(category);
  if (i < 0 || i >= kSoundCategories) return;
  gain = gain == gain ? Clamp01(gain) : 1.0f;
  if (categoryGain_[i] == gain) return;
  categoryGain_[i] = gain;
  PushAll();
}

float AudioSystem::CategoryGain(SoundCategory category) const {
  const int i = static_cast<int>(category);
  return i >= 0 && i < kSoundCategories ? categoryGain_[i] : 1.0f;
}

void AudioSystem::SetMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  PushAll();
}

// Clamps the whole set after the change, so setters can store their argument unchecked, then
// resends it to the backend. A stale handle changes nothing.
template <class Change>
void AudioSystem::Modify(SoundHandle sound, Change change) {
  if (Voice* v = Find(sound)) {
    change(v->params);
    v->params = Clamped(v->params);
    Push(static_cast<int>(sound.slot - 1));
  }
}

void AudioSystem::SetPitch(SoundHandle sound, float pitch) {
  Modify(sound, [pitch](PlayParams& p) { p.pitch = pitch; });
}

void AudioSystem::SetCategory(SoundHandle sound, SoundCategory category) {
  Modify(sound, [category](PlayParams& p) { p.category = category; });
}

void AudioSystem::SetVolume(SoundHandle sound, float volume) {
  Modify(sound, [volume](PlayParams& p) { p.volume = volume; });
}

// Skips the backend, whose parameters carry no priority; the new value counts when Play next looks
// for a victim.
void AudioSystem::SetPriority(SoundHandle sound, int priority) {
  if (Voice* v = Find(sound))
    v->params.priority = std::clamp(priority, kMostImportantPriority, kLeastImportantPriority);
}

void AudioSystem::SetLoop(SoundHandle sound, bool loop) {
  Modify(sound, [loop](PlayParams& p) { p.loop = loop; });
}

void AudioSystem::SetPosition(SoundHandle sound, Vec2 position) {
  Modify(sound, [position](PlayParams& p) { p.position = position; });
}

void AudioSystem::SetListener(Vec2 position) {
  listener_ = position;
  backend_->SetListener(position);
}

void AudioSystem::Update(float unscaledDt) {
  // Advanced first, so clips that end in this step are found by the loop below.
  backend_->Update(unscaledDt);
  // The one place a sound's end is learnt: one question per voice, and the answers hold until the
  // next Update, however far the device's mixer thread gets in between.
  for (int i = 0; i < VoiceCount(); ++i) {
    if (voices_[i].busy && !backend_->IsPlaying(i)) Free(i);
  }
}

int AudioSystem::PlayingCount() const {
  int n = 0;
  for (const Voice& v : voices_) n += v.busy;
  return n;
}

std::unique_ptr<AudioBackend> MakeAudioBackend(bool mute) {
  if (mute) return std::make_unique<SilentBackend>();
  std::string why;
  // Success means only that the device opened. The voices come with Open, and AudioSystem still
  // falls back to silence if that grants none.
  if (auto device = OpenAlBackend::OpenDevice(nullptr, &why)) return device;
  Log::Warning("audio: " + why + "; sound is silent");
  return std::make_unique<SilentBackend>();
}

}  // namespace platform
