#pragma once
// The destructible world on the real runtime: a saved game on a temporary store, a Box2D world, the
// sound service over the silent backend with a sound manager whose holder templates are built here, the
// test content as scene source (for scene loads), and builders for a car, the ground and obstacles.

#include <memory>
#include <string>
#include <vector>

#include "game/audio/sounds_manager.h"
#include "game/pool/pool_objects.h"
#include "game/vehicle/car.h"
#include "game/world/blood.h"
#include "game/world/hazards.h"
#include "game/world/obstacles.h"
#include "game/world/world_types.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/components.h"
#include "platform/audio/silent_backend.h"
#include "platform/content/content.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "tests/game/saved_game_fixture.h"

namespace test {

inline constexpr float kFrame = 1.0f / 60.0f;

/// A silent clip of `seconds`.
inline platform::ClipRef Clip(const std::string& name, float seconds) {
  constexpr int kRate = 1000;
  return std::make_shared<platform::SoundClip>(name, kRate, 1,
                                               std::vector<int16_t>(static_cast<size_t>(seconds * kRate), 0));
}

class WorldTest : public SavedGameTest {
 protected:
  void SetUp() override {
    SavedGameTest::SetUp();
    platform::RegisterPhysicsTypes();
    platform::RegisterRenderTypes();
    platform::RegisterAudioTypes();
    game::RegisterAudioTypes();
    game::RegisterVehicleTypes();
    game::RegisterWorldTypes();
    logSink_ = platform::Log::AddSink(
        [this](platform::LogLevel, std::string_view line) { logLines.emplace_back(line); });
    content = std::make_unique<platform::ContentLibrary>(SCRAPDRIVE_SOURCE_DIR "/tests/data/content");
    rt = std::make_unique<platform::Runtime>();
    rt->SetSceneSource(content.get());
    rt->AddSubsystem(&physics);
    rt->AddSubsystem(&service);
    holder = std::make_unique<platform::SceneObject>("SoundHolder");
    holder->Add<platform::SoundSource>();
    holder3D = std::make_unique<platform::SceneObject>("SoundHolder3D");
    holder3D->Add<platform::SoundSource>()->spatial = true;
    holder3D->Add<game::SoundHolder>();
    PlaceSoundsManager();
  }
  void TearDown() override {
    rt.reset();
    content.reset();
    platform::Log::RemoveSink(logSink_);
    platform::Time::Reset();
    SavedGameTest::TearDown();
  }

  void PlaceSoundsManager() {
    auto* manager = MakeObject("SoundsManager")->Add<game::SoundsManager>();
    manager->soundHolder = holder.get();
    manager->soundHolder3D = holder3D.get();
  }

  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) rt->Frame(dt);
  }
  /// Runs frames until `seconds` of game time have passed.
  void Run(float seconds, float dt = kFrame) { Frames(static_cast<int>(seconds / dt + 0.5f), dt); }
  platform::SceneObject* MakeObject(const std::string& name, platform::Vec3 at = {}) {
    auto o = std::make_unique<platform::SceneObject>(name);
    o->transform().SetLocalPosition(at);
    return rt->AddToScene(std::move(o));
  }
  int CountLog(const std::string& line) const {
    int n = 0;
    for (auto& l : logLines) n += l == line;
    return n;
  }

  platform::SceneObject* Ground(float x0 = -200, float x1 = 400, float y = 0) {
    auto g = std::make_unique<platform::SceneObject>("Ground");
    g->tag = "GROUND";
    auto* chain = g->Add<platform::ChainCollider>();
    chain->SetPoints({{x1, y}, {x0, y}});
    return rt->AddToScene(std::move(g));
  }

  struct FixtureCar {
    platform::SceneObject* root = nullptr;
    platform::SceneObject* chassis = nullptr;
    platform::RigidBody* body = nullptr;
  };
  /// A car as the levels lay it out: a light root "Car_1" carrying the Car, welded to the chassis (body,
  /// collider, tag "CAR") below it; out of gravity, so it moves only as a test pushes it.
  FixtureCar MakeCar(platform::Vec2 at) {
    auto root = std::make_unique<platform::SceneObject>("Car_1");
    root->transform().SetLocalPosition({at.x, at.y, 0});
    auto* rootBody = root->Add<platform::RigidBody>();
    rootBody->SetMass(0.5f);
    rootBody->SetGravityScale(0);
    rootBody->SetFixedRotation(true);
    platform::SceneObject* chassis = root->CreateChild("Chassis");
    chassis->tag = "CAR";
    chassis->layer = 12;
    auto* body = chassis->Add<platform::RigidBody>();
    body->SetMass(20);
    body->SetGravityScale(0);
    body->SetFixedRotation(true);
    chassis->Add<platform::BoxCollider>()->SetSize({2.6f, 0.8f});
    root->Add<platform::FixedJoint>()->SetConnectedBody(platform::Ref<platform::RigidBody>(body));
    auto* car = root->Add<game::Car>();
    car->corpus = platform::Ref<platform::RigidBody>(body);
    FixtureCar out;
    out.root = rt->AddToScene(std::move(root));
    out.chassis = &out.root->transform().Child("Chassis")->object();
    out.body = body;
    return out;
  }
  /// Places the car (root and chassis) at a point.
  static void MoveCar(FixtureCar& car, platform::Vec2 at) {
    car.root->transform().SetPosition(platform::Vec3{at.x, at.y, 0});
    car.chassis->transform().SetLocalPosition({0, 0, 0});
  }

  /// A root with a trigger area (size `area`) and `pieces` boxes of 0.5 stacked above `at`, each with
  /// a body, a collider, a sprite renderer and an ObstaclePart. T is DestructabaleObstacle or Tower.
  template <class T>
  T* MakeStructure(platform::Vec2 at, int pieces, platform::Vec2 area = {3, 6}, float rotation = 0,
                   const std::string& name = "Obstacle") {
    auto root = std::make_unique<platform::SceneObject>(name);
    root->transform().SetLocalPosition({at.x, at.y, 0});
    root->transform().SetLocalRotation(rotation);
    auto* trigger = root->Add<platform::BoxCollider>();
    trigger->SetTrigger(true);
    trigger->SetSize(area);
    auto* structure = root->Add<T>();
    for (int i = 0; i < pieces; ++i) {
      platform::SceneObject* p = root->CreateChild("Piece_" + std::to_string(i));
      p->transform().SetLocalPosition({0, 0.26f + 0.52f * i, 0});
      p->Add<platform::RigidBody>()->SetMass(1);
      p->Add<platform::BoxCollider>()->SetSize({0.5f, 0.5f});
      p->Add<platform::SpriteRenderer>();
      p->Add<game::ObstaclePart>();
    }
    rt->AddToScene(std::move(root));
    return structure;
  }
  game::DestructabaleObstacle* MakeObstacle(platform::Vec2 at, int pieces, float rotation = 0) {
    return MakeStructure<game::DestructabaleObstacle>(at, pieces, {3, 6}, rotation);
  }
  static std::vector<platform::RigidBody*> Pieces(game::BreakableStructure& s) {
    std::vector<platform::RigidBody*> out;
    for (auto& b : s.bodyes) out.push_back(b.get());
    return out;
  }

  std::unique_ptr<platform::ContentLibrary> content;
  platform::PhysicsWorld physics;
  platform::AudioSystem system{std::make_unique<platform::SilentBackend>()};
  platform::AudioService service{system};
  std::unique_ptr<platform::Runtime> rt;
  std::unique_ptr<platform::SceneObject> holder, holder3D;
  std::vector<std::string> logLines;

 private:
  int logSink_ = -1;
};

}  // namespace test
