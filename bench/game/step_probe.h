#pragma once
// What the game benchmarks measure per fixed step: awake bodies, the time inside Box2D's own step and the
// whole fixed step around it.

#include <algorithm>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/physics/physics.h"

namespace bench {

/// Records every fixed step's figures right after the physics world's own step.
class StepProbe : public platform::Subsystem {
 public:
  explicit StepProbe(platform::PhysicsWorld& world) : world_(world) {}
  struct Step {
    int awake;
    double box2dMs, wholeMs;
  };
  std::vector<Step> steps;
  void OnFixedStep() override {
    steps.push_back({world_.awakeBodyCount(), world_.lastStepMs(), world_.lastFixedStepMs()});
  }

 private:
  platform::PhysicsWorld& world_;
};

/// The middle value (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
