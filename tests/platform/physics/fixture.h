/*
 * Gives physics tests a world, a runtime and a clock they can step exactly. The constructor joins
 * world and runtime, then SetUp adds a counting subsystem, through which Frame learns how many
 * fixed steps a frame ran. Tests build objects with the helpers, advance with RunSteps or
 * RunSeconds, and read the results from the objects or from a Recorder attached to them. The
 * fixture owns the world, the runtime and the counter; the helpers return plain pointers to
 * objects handed to the runtime.
 */
#pragma once
// A real Box2D world under a real runtime, and the scenes the physics tests build in code.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

namespace platform::test {

/// Records every contact and trigger report its object receives; optional hooks act on them.
class Recorder : public Behaviour {
 public:
  int steps = 0;
  int begins = 0, stays = 0, ends = 0;
  int enters = 0, triggerStays = 0, exits = 0;
  // Values of steps at the latest report of each kind; -1 means none has come.
  int beginStep = -1, endStep = -1, enterStep = -1, exitStep = -1;
  int lastPointCount = -1;
  Vec2 beginRelativeVelocity;
  // Contacts and triggers share this list in order of arrival, and a collider that comes back is
  // listed again. The pointers are not owned.
  std::vector<const Collider*> others;
  std::function<void(const Collision&)> onBegin;
  std::function<void(Collider&)> onEnter;

  void OnPhysicsStep() override { ++steps; }
  void OnContactBegin(const Collision& c) override {
    ++begins;
    beginStep = steps;
    beginRelativeVelocity = c.relativeVelocity;
    lastPointCount = c.contactCount();
    others.push_back(c.otherCollider);
    // The hook runs last, so it already sees the updated counts and may change the scene.
    if (onBegin) onBegin(c);
  }
  void OnContactStay(const Collision& c) override {
    ++stays;
    lastPointCount = c.contactCount();
  }
  void OnContactEnd(const Collision&) override {
    ++ends;
    endStep = steps;
  }
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    enterStep = steps;
    others.push_back(&other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider&) override { ++triggerStays; }
  void OnTriggerExit(Collider&) override {
    ++exits;
    exitStep = steps;
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    ClassState::ResetAll();
    RegisterPhysicsTypes();
    world = std::make_unique<PhysicsWorld>();
    rt = std::make_unique<Runtime>();
    rt->AddSubsystem(world.get());
  }
  ~PhysicsTest() override {
    rt.reset();  // objects first, then the world
    world.reset();
  }

  /// Frames of 1/60 s until `steps` fixed steps have run.
  void RunSteps(int steps) {
    // A frame may run no step, one or several, so the loop goes by the count; with very short
    // steps it can pass the target.
    long long target = stepCount + steps;
    while (stepCount < target) Frame();
  }
  // Adding 0.5 rounds to the nearest step: 1.2 s at 0.02 s per step gives 60 even if the division
  // lands just below it.
  void RunSeconds(float seconds) { RunSteps(static_cast<int>(seconds / Time::fixedStep + 0.5f)); }
  void Frame() {
    long long before = counter_->count;
    rt->Frame(1.0f / 60.0f);
    // Steps a test runs by calling rt->Frame directly are not added to stepCount.
    stepCount += counter_->count - before;
  }

  SceneObject* Add(std::unique_ptr<SceneObject> o) { return rt->AddToScene(std::move(o)); }
  SceneObject* NewObject(const std::string& name, Vec2 at, float rotation = 0) {
    auto o = std::make_unique<SceneObject>(name);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    o->transform().SetLocalRotation(rotation);
    return Add(std::move(o));
  }
  /// A static ground chain from x0 to x1 at height y, authored left to right.
  SceneObject* Ground(float x0 = -50, float x1 = 200, float y = 0, int segments = 50) {
    SceneObject* g = NewObject("Ground", {0, 0});
    g->tag = "GROUND";
    std::vector<Vec2> pts;
    // One more point than segments: the defaults give 51 points 5 apart, from -50 to 200. segments
    // must be at least 1, as it divides.
    for (int i = 0; i <= segments; ++i) pts.push_back({x0 + (x1 - x0) * i / segments, y});
    g->Add<ChainCollider>()->SetPoints(pts);
    return g;
  }
  SceneObject* Box(const std::string& name, Vec2 at, Vec2 size, BodyType type = BodyType::Dynamic,
                   float mass = 1) {
    SceneObject* o = NewObject(name, at);
    auto* rb = o->Add<RigidBody>();
    rb->SetBodyType(type);
    // An explicit mass overrides the one from the collider's density, so size does not change it.
    rb->SetMass(mass);
    o->Add<BoxCollider>()->SetSize(size);
    return o;
  }

  // Index 0 is the back wheel and its joint, index 1 the front.
  struct Car {
    SceneObject* root;
    SceneObject* body;
    SceneObject* wheels[2];
    WheelJoint* joints[2];
  };
  /// A car: a root, a body part and two wheels on motorised wheel joints.
  Car BuildCar(Vec2 at, float motorSpeed = -2000, float torque = 1500) {
    // The whole car is put together outside the scene and added in one go, so bodies and joints
    // enter it complete.
    auto root = std::make_unique<SceneObject>("Car");
    root->transform().SetLocalPosition({at.x, at.y, 0});
    SceneObject* body = root->CreateChild("Body");
    body->layer = 12;
    body->tag = "CAR";
    body->Add<RigidBody>()->SetMass(10);
    body->Add<BoxCollider>()->SetSize({3, 0.8f});
    Car car{nullptr, body, {}, {}};
    // These serve twice, as wheel positions under the root and as joint anchors on the body, which
    // is left at the root's origin.
    const Vec2 offsets[2] = {{-1.1f, -0.7f}, {1.1f, -0.7f}};
    for (int i = 0; i < 2; ++i) {
      SceneObject* w = root->CreateChild(i == 0 ? "WheelBack" : "WheelFront");
      w->layer = 13;
      w->tag = "CAR";
      w->transform().SetLocalPosition({offsets[i].x, offsets[i].y, 0});
      w->Add<RigidBody>()->SetMass(1);
      auto* c = w->Add<CircleCollider>();
      c->SetRadius(0.5f);
      c->SetFriction(1.0f);
      auto* j = body->Add<WheelJoint>();
      j->SetConnectedBody(w->Get<RigidBody>());
      j->SetAnchor(offsets[i]);
      j->SetMotor({motorSpeed, torque});
      j->SetSuspension({0.7f, 4.0f, 90.0f});
      car.wheels[i] = w;
      car.joints[i] = j;
    }
    car.root = Add(std::move(root));
    return car;
  }

  std::unique_ptr<PhysicsWorld> world;
  std::unique_ptr<Runtime> rt;
  long long stepCount = 0;

 private:
  struct StepCounter : Subsystem {
    long long count = 0;
    void OnFixedStep() override { ++count; }
  };
  // Made before the constructor body runs and destroyed after the destructor body has dropped the
  // runtime, so the runtime's pointer to it stays valid.
  std::unique_ptr<StepCounter> counter_ = [this] {
    auto c = std::make_unique<StepCounter>();
    return c;
  }();

 public:
  // A derived fixture with its own SetUp must call this one; without the counter stepCount stays
  // at 0 and RunSteps never ends.
  void SetUp() override { rt->AddSubsystem(counter_.get()); }
};

}  // namespace platform::test
