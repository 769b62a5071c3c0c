#pragma once
// The game's sound code on the real runtime: a saved game on a temporary store, the physics world, the
// sound service over the silent backend, and the shipped sound templates loaded from content with the
// generated clips.

#include <memory>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/audio/car_sound.h"
#include "game/audio/sounds_manager.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/audio/silent_backend.h"
#include "platform/content/content.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

namespace test {

inline constexpr float kFrame = 1.0f / 60.0f;

/// A silent clip of `seconds` (at a low sample rate, so long clips stay small).
inline platform::ClipRef Clip(const std::string& name, float seconds) {
  constexpr int kRate = 1000;
  return std::make_shared<platform::SoundClip>(name, kRate, 1,
                                               std::vector<int16_t>(static_cast<size_t>(seconds * kRate), 0));
}

class AudioTest : public SavedGameTest {
 protected:
  void SetUp() override {
    SavedGameTest::SetUp();
    NewProcess(2, 1);  // as project.json: two garage cars, one map
    platform::RegisterPhysicsTypes();
    game::RegisterAudioTypes();
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(SCRAPDRIVE_GENERATED_DIR "/sound");
    content = std::make_unique<platform::ContentLibrary>(SCRAPDRIVE_SOURCE_DIR "/content");
    rt = std::make_unique<platform::Runtime>();
    rt->AddSubsystem(&physics);
    rt->AddSubsystem(&service);
  }
  void TearDown() override {
    rt.reset();
    content.reset();
    platform::ClipCatalog::Clear();
    SavedGameTest::TearDown();
  }

  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) rt->Frame(dt);
  }
  platform::SceneObject* MakeObject(const std::string& name) {
    return rt->AddToScene(std::make_unique<platform::SceneObject>(name));
  }
  /// The shipped manager template placed at the top of the scene, as a level's {"template":
  /// "SoundsManager"} entry places it.
  game::SoundsManager* PlaceManager() {
    return rt->AddToScene(platform::CloneTree(content->Template("SoundsManager")))
        ->Get<game::SoundsManager>();
  }
  /// A car without tuning components, out of gravity and held level: a root "name" tagged "CAR" with its
  /// body, a collider and a motorised wheel joint (on the root, as in the car templates) to one wheel.
  game::Car* MakeCar(const std::string& name = "Car_1", platform::Vec2 at = {0, 0}) {
    auto root = std::make_unique<platform::SceneObject>(name);
    root->tag = "CAR";
    root->transform().SetLocalPosition({at.x, at.y, 0});
    auto* body = root->Add<platform::RigidBody>();
    body->SetMass(20);
    body->SetGravityScale(0);
    body->SetFixedRotation(true);
    root->Add<platform::BoxCollider>()->SetSize({2.6f, 0.5f});
    platform::SceneObject* wheel = root->CreateChild("Wheel");
    wheel->tag = "CAR";
    wheel->transform().SetLocalPosition({1, -0.5f, 0});
    auto* wheelBody = wheel->Add<platform::RigidBody>();
    wheelBody->SetMass(1);
    wheelBody->SetGravityScale(0);
    wheel->Add<platform::CircleCollider>()->SetRadius(0.45f);
    auto* joint = root->Add<platform::WheelJoint>();
    joint->SetConnectedBody(platform::Ref<platform::RigidBody>(wheelBody));
    joint->SetAnchor({1, -0.5f});
    joint->SetMotor({0, 120});
    auto* car = root->Add<game::Car>();
    car->corpus = platform::Ref<platform::RigidBody>(body);
    rt->AddToScene(std::move(root));
    return car;
  }
  /// Moves the car and its wheel at `velocity` (both bodies, so the joint holds without pulling).
  static void SetCarVelocity(game::Car& car, platform::Vec2 velocity) {
    for (auto* body : car.object().FindAllInChildren<platform::RigidBody>()) body->SetVelocity(velocity);
  }

  std::unique_ptr<platform::ContentLibrary> content;
  platform::PhysicsWorld physics;
  platform::AudioSystem system{std::make_unique<platform::SilentBackend>()};
  platform::AudioService service{system};
  std::unique_ptr<platform::Runtime> rt;
};

}  // namespace test
