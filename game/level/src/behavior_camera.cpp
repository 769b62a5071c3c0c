/*
 * Directs a level's views by changing camera priorities and the default blend time. OnCreate
 * publishes the director, OnBegin finds the car, enemy vehicle, finish and camera controller and
 * wires them to the cameras, and the static calls then work through the published instance.
 * Physics steps set the main lens and the group view, while frames run the group timer and bring
 * up the HUD late in a blend. A cinematic trigger uses the same static calls to open, tighten and
 * close its own view.
 */
#include "game/level/behavior_camera.h"

#include <cmath>

#include "game/audio/car_sound.h"
#include "game/enemies/enemy_vehicle.h"
#include "game/level/level_manager.h"
#include "game/level/slow_mo_manager.h"
#include "game/level/ui.h"
#include "game/progress/progress.h"
#include "platform/core/class_state.h"
#include "platform/core/input.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::BehaviorCamera", [] {
  BehaviorCamera::inst.reset();
  BehaviorCamera::cBrain.reset();
});
}  // namespace

void BehaviorCamera::SetBlend(float seconds) {
  if (platform::CameraController* brain = cBrain.get()) brain->defaultBlend = seconds;
}

void BehaviorCamera::SetPriority(const platform::Ref<platform::VirtualCamera>& cam, int priority) {
  if (platform::VirtualCamera* c = cam.get()) c->SetPriority(priority);
}

void BehaviorCamera::OnCreate() { inst = this; }

void BehaviorCamera::OnDestroy() {
  // Only the published director clears the reference, so a newer one that has already replaced it
  // stays in place.
  if (inst.get() == this) inst.reset();
}

void BehaviorCamera::OnBegin() {
  if (EnemyVehicle* enemy = platform::FindFirst<EnemyVehicle>())
    enemyCar = platform::Ref<platform::SceneObject>(&enemy->object());
  if (auto* finish = platform::FindFirst<LevelManager>(); finish && vcamFinish)
    vcamFinish->follow = platform::Ref<platform::SceneObject>(&finish->object());
  if (Car* found = platform::FindFirst<Car>()) {
    car = found;
    transformCar = &found->object();
    carBody = found->Get<platform::RigidBody>();
  }
  platform::CameraController* brain = nullptr;
  if (platform::Camera* main = platform::Camera::main()) brain = main->Get<platform::CameraController>();
  // The controller on the main camera is preferred; any other one in the scene is the fallback.
  if (!brain) brain = platform::FindFirst<platform::CameraController>();
  cBrain = brain;
  if (vcamEnemyCar) vcamEnemyCar->follow = enemyCar;
  // The finish line reaches the main camera through this reference, so that it can release it from
  // the car.
  LevelManager::cvcb = vcamMain;
  if (targetGroup) targetGroup->members = {{transformCar, 10, 5}, {enemyCar, 3, 5}};
  if (vcamMain) vcamMain->follow = transformCar;
  if (vcamMainFly) vcamMainFly->follow = transformCar;
  // The opening shot starts only after the cameras have their targets.
  if (FollowEnabled()) StartRoutine(StartBehaviorCamera());
}

platform::Routine BehaviorCamera::StartBehaviorCamera() {
  // At 12 the enemy view outranks the car views, whose highest flight priority is 11; dropping it
  // to 9 hands the picture back.
  SetPriority(vcamEnemyCar, 12);
  co_await platform::Wait::Seconds(kOpeningSeconds);
  SetBlend(kBlendNormal);
  SetPriority(vcamEnemyCar, 9);
  // The engine start is played only if the sound set has one and nothing is already playing on the
  // source.
  if (CarSound* sound = CarSound::inst.get();
      sound && sound->soundSet.startEngine && !(sound->source && sound->source->isPlaying()))
    sound->StartRoutine(sound->StartEngine());
}

void BehaviorCamera::Skip() {
  BehaviorCamera* self = inst.get();
  if (!self) return;
  SetBlend(kBlendNormal);
  // The opening routine is not stopped here. When its wait ends it sets the same blend and
  // priority again, and then still starts the engine sound.
  SetPriority(self->vcamEnemyCar, 9);
}

void BehaviorCamera::StartFly() {
  if (BehaviorCamera* self = inst.get()) SetPriority(self->vcamMainFly, 11);
}

void BehaviorCamera::StopFly() {
  BehaviorCamera* self = inst.get();
  if (!self) return;
  // Until an enemy is down, landing leaves the blend time as it was.
  if (UI* ui = UI::ui.get(); ui && ui->countShotDown > 0) SetBlend(kBlendLanding);
  SetPriority(self->vcamMainFly, 8);
}

void BehaviorCamera::Finish() {
  if (BehaviorCamera* self = inst.get()) SetPriority(self->vcamFinish, 18);
}

void BehaviorCamera::StartTriggerGroupFollow(platform::SceneObject& target) {
  BehaviorCamera* self = inst.get();
  if (!self) return;
  if (self->targetTriggerGroup)
    self->targetTriggerGroup->members = {{self->transformCar, 0.5f, 50},
                                         {platform::Ref<platform::SceneObject>(&target), 0.5f, 30}};
  // 18 lies above the opening, flight and group views, so the trigger view wins over them.
  SetPriority(self->vcamTriggerGroup, 18);
  SetBlend(kBlendTrigger);
  SlowMoManager::StartSlowMo();
}

void BehaviorCamera::SetSizeTargets() {
  BehaviorCamera* self = inst.get();
  if (!self || !self->targetTriggerGroup) return;
  // Changes the members in place, so the followed objects and their other settings stay as
  // StartTriggerGroupFollow left them.
  for (auto& m : self->targetTriggerGroup->members) m.radius = 10;
}

void BehaviorCamera::StopTriggerGroupFollow() {
  BehaviorCamera* self = inst.get();
  if (!self) return;
  SetPriority(self->vcamTriggerGroup, 5);
  SetBlend(kBlendNormal);
}

void BehaviorCamera::OnPhysicsStep() {
  if (vcamMain && carBody) {
    platform::Vec2 v = carBody->velocity();
    // The lens follows the speed in any direction: a velocity of (3, 4) reads the curve at 5.
    vcamMain->orthographicSize = curveCameraDistance.Evaluate(std::sqrt(v.x * v.x + v.y * v.y));
  }
  // The group view, by the distance from the car's fuel tank to the enemy vehicle.
  platform::SceneObject* tank = car ? car->fuelTank.get() : nullptr;
  if (enemyCar && tank) {
    platform::Vec2 a = tank->transform().position().xy(), b = enemyCar->transform().position().xy();
    float d = std::hypot(a.x - b.x, a.y - b.y);
    // The timer holds each state for 3 s of game time. At distance 12 the view rises to 11; if the
    // gap grows to 20 a second later, it stays up until the timer is below zero. It then drops to
    // 8, and another 3 s must pass before it can rise again. While the distance stays in range,
    // the hold is simply renewed.
    if (d > 10 && d < 17 && timeFocusOnGroup < 0) {
      SetPriority(vcamGroup, 11);
      timeFocusOnGroup = 3;
    } else if (timeFocusOnGroup < 0 && vcamGroup && vcamGroup->priority() == 11) {
      // Reached only when the view is actually raised, so a lowered one does not restart the
      // timer.
      SetPriority(vcamGroup, 8);
      timeFocusOnGroup = 3;
    }
  }
}

void BehaviorCamera::OnFrame() {
  timeFocusOnGroup -= platform::Time::delta;
  if (platform::CameraController* brain = cBrain.get(); brain && brain->isBlending()) {
    auto curve = brain->blendCurve();
    // The curve is read at elapsed seconds, not at a fraction of the blend's length, and may be
    // empty.
    if (curve && curve(brain->blendElapsed()) > 0.9f) UI::ShowHud();
  }
  if (platform::Keyboard::Pressed(platform::Key::F)) ToggleFollow();
}

void CinematicTrigger::OnTriggerEnter(platform::Collider& other) {
  platform::SceneObject* parent = other.object().parent();
  // The car component sits on the parent of the collider that entered; anything else is ignored.
  if (!parent || !parent->Get<Car>()) return;
  BehaviorCamera::StartTriggerGroupFollow(object());
  car = platform::Ref<platform::SceneObject>(parent);
  StartRoutine(FollowCar());
}

platform::Routine CinematicTrigger::FollowCar() {
  co_await platform::Wait::Seconds(delay);
  // SmoothDamp carries its speed from frame to frame in this member, so each run has to start from
  // rest.
  velocity_ = 0;
  BehaviorCamera::SetSizeTargets();
  auto gap = [this] {
    platform::SceneObject* c = car.get();
    // A car that has gone counts as a gap of 0, which ends the loop and lets the view close
    // normally.
    return c ? std::fabs(transform().position().x - c->transform().position().x) : 0.0f;
  };
  while (gap() > 1) {
    co_await platform::Wait::NextFrame();
    // The car may have been destroyed during the wait, so it is looked up again before use.
    platform::SceneObject* c = car.get();
    if (!c) break;
    platform::Vec3 p = transform().position();
    // Only x moves; the point keeps its height and depth while it slides towards the car.
    p.x =
        platform::SmoothDamp(p.x, c->transform().position().x, velocity_, kSmoothTime, platform::Time::delta);
    transform().SetPosition(p);
  }
  BehaviorCamera::StopTriggerGroupFollow();
  // With its collider off, the trigger cannot start this view again.
  if (auto* collider = Get<platform::Collider>()) collider->SetEnabled(false);
}

}  // namespace game
