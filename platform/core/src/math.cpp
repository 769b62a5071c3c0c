/*
 * Angle and smoothing helpers: angles are in degrees and wrapped to one turn, and SmoothDamp moves
 * a value towards a target while the caller keeps its velocity between calls.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace platform {

float NormalizeAngle(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;  // fmod of a tiny negative can round up to 360
  return a;
}

// The result lies in (-180, 180], the shorter way round: from 350 to 10, the difference -340
// normalizes to 20.
float DeltaAngle(float current, float target) {
  float d = NormalizeAngle(target - current);
  return d > 180.0f ? d - 360.0f : d;
}

float SignedAngle(Vec2 from, Vec2 to) {
  if (from.LengthSquared() < 1e-20f || to.LengthSquared() < 1e-20f) return 0.0f;
  float a = std::atan2(Cross(from, to), Dot(from, to)) * kRadToDeg;
  // Folds -180 into 180, so a half turn has one sign.
  return a <= -180.0f ? 180.0f : a;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  // Critically damped spring integrated with a Padé approximation of exp(-omega dt).
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance caps the speed; the target is then moved to match the shortened change.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float result = target + (change + temp) * e;
  // Never overshoot the target.
  if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
    result = originalTarget;
    // The result now equals the target, so the velocity becomes 0.
    velocity = dt > 0 ? (result - originalTarget) / dt : 0.0f;
  }
  return result;
}

Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float dt) {
  return {SmoothDamp(current.x, target.x, velocity.x, smoothTime, dt),
          SmoothDamp(current.y, target.y, velocity.y, smoothTime, dt)};
}

}  // namespace platform
