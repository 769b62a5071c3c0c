/*
 * Simulates and draws a particle emitter. Play resets the clock and burst index and clears old
 * particles; OnFrame then calls Simulate, which ages and moves the living, spawns what falls due
 * in the elapsed time, removes the expired and finally runs the stop action. Progress lives in
 * time_, nextBurst_ and rateCarry_, which carry over from one frame to the next. Emit has two
 * roles: with a count it spawns particles, with a DrawList it draws them.
 */
#include "platform/render/particles.h"

#include <algorithm>

#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace platform {

void FieldCodec<ParticleBurst>::Load(const Json& j, ParticleBurst& v, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected a burst {\"time\": s, \"count\": n}");
  // A missing key leaves v.time or v.count as it was.
  if (j.contains("time")) FieldCodec<float>::Load(j["time"], v.time, r);
  if (j.contains("count")) FieldCodec<int>::Load(j["count"], v.count, r);
}

void ParticleEmitter::OnEnable() {
  VisualComponent::OnEnable();
  if (playOnAwake) Play();
}

void ParticleEmitter::Play() {
  particles_.clear();
  emitting_ = true;
  time_ = 0;
  rateCarry_ = 0;
  nextBurst_ = 0;
  // Simulate walks the bursts with the single index nextBurst_ and stops at the first one not yet
  // due, so an unsorted list would hold back earlier bursts.
  std::sort(bursts.begin(), bursts.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

void ParticleEmitter::Stop() { emitting_ = false; }

void ParticleEmitter::SpawnOne() {
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  const Vec2 origin = transform().position().xy();
  Vec2 offset{}, dir{};
  switch (shape) {
    case EmitterShape::Point:
      dir = Rotate({1, 0}, Random::Range(0.0f, 360.0f));
      break;
    case EmitterShape::Circle: {
      offset = Random::InsideUnitCircle() * radius;
      // An offset of almost zero has no usable direction, so a random one replaces it.
      dir =
          offset.LengthSquared() > 1e-12f ? offset.Normalized() : Rotate({1, 0}, Random::Range(0.0f, 360.0f));
      break;
    }
    case EmitterShape::Box:
      offset = {Random::Range(-0.5f, 0.5f) * boxSize.x, Random::Range(-0.5f, 0.5f) * boxSize.y};
      offset = Rotate(offset, transform().rotation());
      dir = Rotate({1, 0}, Random::Range(0.0f, 360.0f));
      break;
    case EmitterShape::Cone:
      dir = Rotate(transform().up(), Random::Range(-coneAngle, coneAngle));
      break;
  }
  // Orders the two ends, so a range given as 5 to 2 works like 2 to 5.
  auto pick = [](float a, float b) { return Random::Range(std::min(a, b), std::max(a, b)); };
  Particle p;
  p.position = origin + offset;
  p.velocity = dir * pick(startSpeed.x, startSpeed.y);
  p.age = 0;
  p.lifetime = pick(startLifetime.x, startLifetime.y);
  p.size = pick(startSize.x, startSize.y);
  p.color = {pick(startColorMin.r, startColorMax.r), pick(startColorMin.g, startColorMax.g),
             pick(startColorMin.b, startColorMax.b), pick(startColorMin.a, startColorMax.a)};
  particles_.push_back(p);
}

void ParticleEmitter::Emit(int n) {
  for (int i = 0; i < n; ++i) SpawnOne();
}

void ParticleEmitter::SpawnAged(int n, float age) {
  std::size_t first = particles_.size();
  Emit(n);
  // Starts at the old size because maxParticles may have let fewer than n through. One step of
  // length age, velocity first as in Simulate, brings each newcomer to the end of the frame.
  for (std::size_t i = first; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.age = age;
    p.velocity += gravity * age;
    p.position += p.velocity * age;
  }
}

void ParticleEmitter::Simulate(float dt) {
  if (dt <= 0) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  if (emitting_) {
    // This call covers emitter time [start, end); what is born inside it has aged until `end`.
    float start = time_;
    float end = time_ + dt;
    float cycleStart = 0;
    // Each pass covers the part of the frame that lies within one cycle. With looping, duration 1,
    // time_ 0.9 and dt 0.3, the first pass runs from 0.9 to 1.0, the second from 1.0 to 1.2, and
    // time_ ends at 0.2.
    while (emitting_ && start < end) {
      float cycleEnd = std::min(end, cycleStart + std::max(duration, 0.0f));
      while (nextBurst_ < bursts.size() && cycleStart + bursts[nextBurst_].time < cycleEnd) {
        if (cycleStart + bursts[nextBurst_].time >= start)
          SpawnAged(bursts[nextBurst_].count, end - (cycleStart + bursts[nextBurst_].time));
        ++nextBurst_;
      }
      if (rateOverTime > 0 && cycleEnd > start) {
        float span = cycleEnd - start;
        // The fraction of a birth is carried on: a rate of 10 over 0.25 s gives 2.5, so two are
        // born now and 0.5 waits.
        rateCarry_ += rateOverTime * span;
        int n = static_cast<int>(rateCarry_);
        rateCarry_ -= n;
        // Spread the births evenly over the span.
        for (int i = 0; i < n; ++i) SpawnAged(1, end - (start + span * (i + 0.5f) / n));
      }
      start = cycleEnd;
      if (cycleEnd >= cycleStart + duration) {
        // A duration of zero or less must end emission here, since a cycle of no length would
        // never move start forward.
        if (looping && duration > 0) {
          cycleStart += duration;
          nextBurst_ = 0;
        } else {
          emitting_ = false;
        }
      }
    }
    // Keep emitter time within one cycle.
    time_ = end - cycleStart;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!emitting_ && particles_.empty()) {
    // Stopped and empty: the stop action runs once (it also ends further simulation).
    switch (stopAction) {
      case StopAction::None:
        break;
      case StopAction::Disable:
        object().SetActive(false);
        break;
      case StopAction::Destroy:
        if (!object().destroyPending()) Destroy(&object());
        break;
    }
  }
}

void ParticleEmitter::OnFrame() {
  // Skipping an idle emitter also keeps Simulate from running the stop action again on each frame.
  if (!emitting_ && particles_.empty()) return;
  Simulate(Time::delta);
}

bool ParticleEmitter::Bounds(Rect& out) const {
  if (particles_.empty()) return false;
  out.min = out.max = particles_[0].position;
  for (const Particle& p : particles_) {
    float h = p.size * 0.5f;
    out.min = {std::min(out.min.x, p.position.x - h), std::min(out.min.y, p.position.y - h)};
    out.max = {std::max(out.max.x, p.position.x + h), std::max(out.max.y, p.position.y + h)};
  }
  return true;
}

void ParticleEmitter::Emit(DrawList& list, const WorldView& view) {
  const Sprite* s = sprite.get();
  const TextureImage& tex = s && s->sheet ? *s->sheet : *TextureImage::White();
  // Without a sheet this is the middle of the 4 by 4 white texture, the same region SolidQuad
  // uses.
  float u0 = 1, v0 = 1, u1 = 3, v1 = 3;
  if (s && s->sheet) {
    u0 = static_cast<float>(s->x);
    v0 = static_cast<float>(s->y);
    u1 = static_cast<float>(s->x + s->w);
    v1 = static_cast<float>(s->y + s->h);
  }
  for (const Particle& p : particles_) {
    Vec2 c = view.ToScreen(p.position);
    float h = p.size * 0.5f * view.pixelsPerUnit;
    const Vec2 q[4] = {{c.x - h, c.y + h}, {c.x + h, c.y + h}, {c.x + h, c.y - h}, {c.x - h, c.y - h}};
    list.Quad(tex, q, u0, v0, u1, v1, p.color);
  }
}

}  // namespace platform
