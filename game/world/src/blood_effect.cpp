/*
 * Gives a particle emitter one of two start-colour ranges, its own or a random grey, and keeps the
 * class-wide count of enabled effects that limbs check before they spawn more blood.
 */
#include "game/pool/pool_objects.h"
#include "game/world/blood.h"
#include "platform/core/class_state.h"
#include "platform/core/random.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Blood", [] { Blood::countParticleSys = 0; });
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::Blood", [] { return platform::Json(Blood::countParticleSys); },
    [](const platform::Json& j) { Blood::countParticleSys = j.get<int>(); });
}  // namespace

void Blood::OnCreate() {
  blackColor.resize(2, platform::Color{0, 0, 0, 0});
  redColor.resize(2, platform::Color{0, 0, 0, 0});
  particle = Get<platform::ParticleEmitter>();
  if (particle) {
    // Saves the emitter's own colours before SwitchColor overwrites them; read any later, the red
    // range would be lost.
    redColor[0] = particle->startColorMin;
    redColor[1] = particle->startColorMax;
  }
  float g = platform::Random::Range(kGreyMin, kGreyMax);
  // Entry 0 stays fully transparent black, so the range runs from that to an opaque grey.
  blackColor[1] = platform::Color{g, g, g, 1};
  SwitchColor();
}

void Blood::SwitchColor() {
  if (!particle) return;
  const std::vector<platform::Color>& range = currentColor() != 0 ? redColor : blackColor;
  if (range.size() < 2) return;
  particle->startColorMin = range[0];
  particle->startColorMax = range[1];
}

void Blood::OnEnable() { ++countParticleSys; }

void Blood::OnDisable() { --countParticleSys; }

void Blood::OnInvisible() { PoolObjects::BackToPool(object()); }

}  // namespace game
