#pragma once
// Particle emitters, simulated in game time (Time::delta) in world space.

#include <vector>

#include "platform/render/visual.h"

namespace platform {

enum class EmitterShape { Point, Circle, Box, Cone };
enum class StopAction { None, Disable, Destroy };

template <>
struct EnumNames<EmitterShape> {
  static constexpr std::pair<EmitterShape, const char*> values[] = {{EmitterShape::Point, "point"},
                                                                    {EmitterShape::Circle, "circle"},
                                                                    {EmitterShape::Box, "box"},
                                                                    {EmitterShape::Cone, "cone"}};
};
template <>
struct EnumNames<StopAction> {
  static constexpr std::pair<StopAction, const char*> values[] = {
      {StopAction::None, "none"}, {StopAction::Disable, "disable"}, {StopAction::Destroy, "destroy"}};
};

/// `count` particles at `time` seconds after the emitter started.
struct ParticleBurst {
  float time = 0;
  int count = 10;
};
template <>
struct FieldCodec<ParticleBurst> : PlainCodec<ParticleBurst> {
  static void Load(const Json& j, ParticleBurst& v, FieldReader& r);
  static Json Dump(const ParticleBurst& v) { return Json{{"time", v.time}, {"count", v.count}}; }
};

/// Emits for `duration` seconds (then again if looping). Each particle draws its random start
/// values uniformly from the ranges (colour per channel between startColorMin and startColorMax),
/// moves in a direction given by the shape, falls with `gravity` (world units/s², +y is up; the
/// default pulls down) and dies at the end of its lifetime. Emission: `rateOverTime` particles per
/// second plus the bursts, never more than maxParticles alive.
///
/// Shapes: point (any direction), circle (from a point inside `radius`, outward), box (from a point
/// inside `boxSize`, any direction), cone (from the centre, within `coneAngle` degrees either side of
/// the object's up). Particles draw the sprite (a white square without one), `size` world units wide.
///
/// When stopped (Stop(), or a non-looping emitter past its duration) and empty, the stop action
/// runs: nothing, deactivate the object, or destroy it. With playOnAwake the emitter restarts from
/// scratch every time it becomes enabled and active.
class ParticleEmitter : public VisualComponent {
 public:
  float duration = 1;
  bool looping = false;
  Vec2 startLifetime{1, 1};  // min, max seconds
  Vec2 startSpeed{1, 3};     // min, max units/s
  Vec2 startSize{0.1f, 0.2f};
  Color startColorMin{};
  Color startColorMax{};
  Vec2 gravity{0, 0};
  float rateOverTime = 10;
  std::vector<ParticleBurst> bursts;
  EmitterShape shape = EmitterShape::Point;
  float radius = 0.5f;
  Vec2 boxSize{1, 1};
  float coneAngle = 25;
  int maxParticles = 1000;
  bool playOnAwake = true;
  StopAction stopAction = StopAction::None;
  SpriteRef sprite;

  /// Clears all particles and starts emitting from time 0.
  void Play();
  /// Ends emission; live particles run out their lifetimes.
  void Stop();
  /// Emitting, or particles still alive.
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  /// Emits n particles now (outside the schedule).
  void Emit(int n);

  struct Particle {
    Vec2 position, velocity;
    float age, lifetime, size;
    Color color;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  /// Advances the simulation by dt game seconds (OnFrame does this with Time::delta).
  void Simulate(float dt);

  void OnEnable() override;
  void OnFrame() override;
  bool Bounds(Rect& out) const override;
  void Emit(DrawList& list, const WorldView& view) override;

 private:
  void SpawnOne();
  void SpawnAged(int n, float age);
  std::vector<Particle> particles_;
  bool emitting_ = false;
  float time_ = 0;
  float rateCarry_ = 0;
  std::size_t nextBurst_ = 0;
};

}  // namespace platform
