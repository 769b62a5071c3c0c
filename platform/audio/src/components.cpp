/*
 * Connects sound and listener components in the scene to the AudioSystem through the current
 * AudioService. Playing a source stores the handle of its sound and puts the source on the
 * service's list. On each render the service passes on changes such as volume, pitch and position,
 * then advances the system. Without a service, playing a source does nothing.
 */
#include "platform/audio/components.h"

#include <algorithm>

#include "platform/core/time.h"

namespace platform {
namespace {
AudioService* g_current = nullptr;
// Enabled listeners in the order they were enabled; the last one is used.
std::vector<Ref<SoundListener>>& Listeners() {
  static std::vector<Ref<SoundListener>> listeners;
  return listeners;
}
}  // namespace

// ---- SoundSource ----

PlayParams SoundSource::Params() const {
  PlayParams p;
  p.loop = loop;
  p.pitch = pitch;
  p.volume = volume;
  p.priority = priority;
  p.positional = spatial;
  p.position = transform().position().xy();
  p.category = category;
  return p;
}

void SoundSource::Play() {
  AudioService* service = AudioService::Current();
  if (!service || !clip || !isActiveAndEnabled()) return;
  // A source has one sound at a time, so playing again restarts it. A handle that is empty or
  // stale makes this a no-op.
  service->system().Stop(handle_);
  handle_ = service->system().Play(clip, Params());
  if (handle_) service->Track(*this);
}

void SoundSource::Stop() {
  if (AudioService* service = AudioService::Current()) service->system().Stop(handle_);
  handle_ = {};
}

bool SoundSource::isPlaying() const {
  AudioService* service = AudioService::Current();
  return service && service->system().IsPlaying(handle_);
}

float SoundSource::time() const {
  AudioService* service = AudioService::Current();
  return service ? service->system().Offset(handle_) : 0.0f;
}

void SoundSource::OnEnable() {
  if (playOnEnable) Play();
}

void SoundSource::OnDisable() { Stop(); }
void SoundSource::OnDestroy() { Stop(); }

// ---- SoundListener ----

void SoundListener::OnEnable() { Listeners().push_back(Ref<SoundListener>(this)); }

void SoundListener::OnDisable() {
  auto& l = Listeners();
  // Also sweeps out references whose listener is already gone.
  l.erase(std::remove_if(l.begin(), l.end(),
                         [this](const Ref<SoundListener>& r) { return !r || r.get() == this; }),
          l.end());
}

// ---- AudioService ----

AudioService::AudioService(AudioSystem& system) : system_(system) { g_current = this; }

AudioService::~AudioService() {
  // A service constructed later has taken over g_current, and destroying the older one must not
  // clear it.
  if (g_current == this) g_current = nullptr;
}

AudioService* AudioService::Current() { return g_current; }

SoundListener* AudioService::listener() const {
  auto& l = Listeners();
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (*it) return it->get();
  return nullptr;
}

// Replaying a source that is still listed must not add it twice, or Sync would handle it twice per
// frame.
void AudioService::Track(SoundSource& source) {
  for (auto& r : playing_)
    if (r.get() == &source) return;
  playing_.push_back(Ref<SoundSource>(&source));
}

void AudioService::Sync() {
  if (SoundListener* l = listener()) system_.SetListener(l->transform().position().xy());
  // One question per source: the parameters of its sound, or nothing once that has ended.
  std::size_t kept = 0;
  // Compacts the list in place while walking it: if A and C have ended in A, B, C, D, then B moves
  // to index 0, D to index 1, and the resize to 2 drops the rest.
  for (std::size_t i = 0; i < playing_.size(); ++i) {
    SoundSource* s = playing_[i].get();
    const PlayParams* now = s ? system_.Params(s->handle_) : nullptr;
    if (!now) continue;
    const PlayParams want = s->Params();
    const SoundHandle h = s->handle_;
    if (now->pitch != want.pitch) system_.SetPitch(h, want.pitch);
    if (now->volume != want.volume) system_.SetVolume(h, want.volume);
    if (now->loop != want.loop) system_.SetLoop(h, want.loop);
    if (now->category != want.category) system_.SetCategory(h, want.category);
    if (now->priority != want.priority) system_.SetPriority(h, want.priority);
    // Position has no effect on a sound that is not positional, so such a source can move without
    // a call to the backend.
    if (want.positional && !(now->position == want.position)) system_.SetPosition(h, want.position);
    if (kept != i) playing_[kept] = playing_[i];
    ++kept;
  }
  playing_.resize(kept);
}

void AudioService::OnRender() {
  // Runs before Update so that this frame's changes reach the mixer first. Sounds that Update
  // finds ended leave the list at the next Sync.
  Sync();
  system_.Update(Time::unscaledDelta);
}

}  // namespace platform
