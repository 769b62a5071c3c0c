#pragma once
// A real store, a Box2D world and a runtime, with the vehicle's types registered and the generated
// sound clips known (the car templates name their guns' shots), plus builders for a small car without
// tuning components and a flat ground chain.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/host/pelvanto_adapter.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "game/world/world_types.h"
#include "platform/audio/clip_catalog.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"
#include "tests/game/saved_game_fixture.h"

namespace test {

class VehicleTest : public SavedGameTest {
 protected:
  void SetUp() override {
    SavedGameTest::SetUp();
    platform::RegisterPhysicsTypes();
    platform::RegisterUiTypes();
    game::RegisterVehicleTypes();
    game::RegisterWorldTypes();  // the saw one car carries
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(std::filesystem::path(SCRAPDRIVE_GENERATED_DIR) / "sound");
    game::SetHost(nullptr);
    logSink_ = platform::Log::AddSink(
        [this](platform::LogLevel, std::string_view line) { logLines.emplace_back(line); });
    world = std::make_unique<platform::PhysicsWorld>();
    rt = std::make_unique<platform::Runtime>();
    rt->AddSubsystem(world.get());
  }
  void TearDown() override {
    rt.reset();
    world.reset();
    platform::Log::RemoveSink(logSink_);
    platform::Time::Reset();
    SavedGameTest::TearDown();
  }

  void Frame(float dt = 1.0f / 60.0f) { rt->Frame(dt); }

  /// What a car did with the gas held down.
  struct GasRun {
    float secondsTo10 = -1;  // first time its speed reached 10 units/s
    float topSpeed = 0;
    bool upright = true;  // never tipped past 60 degrees
  };
  /// Holds the gas on `car` for `seconds` of 60 Hz frames, then lets go and destroys the car.
  GasRun HoldGasThenRemove(platform::SceneObject* car, float seconds) {
    auto* body = car->Get<platform::RigidBody>();
    GasRun out;
    game::InputController::gas = true;
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      Frame();
      float v = body->velocity().x;
      if (out.secondsTo10 < 0 && v >= 10) out.secondsTo10 = (i + 1) / 60.0f;
      out.topSpeed = std::max(out.topSpeed, v);
      float a = car->Get<game::Car>()->angleCar;
      if (a > 60 || a < -60) out.upright = false;
    }
    game::InputController::gas = false;
    platform::Destroy(car);
    Frame();
    return out;
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  int CountLog(const std::string& line) const {
    int n = 0;
    for (auto& l : logLines) n += l == line;
    return n;
  }

  platform::SceneObject* Ground(float x0 = -50, float x1 = 400, float y = 0, int segments = 40) {
    auto g = std::make_unique<platform::SceneObject>("Ground");
    g->tag = "GROUND";
    std::vector<platform::Vec2> pts;
    for (int i = 0; i <= segments; ++i) pts.push_back({x0 + (x1 - x0) * i / segments, y});
    auto* chain = g->Add<platform::ChainCollider>();
    chain->SetPoints(pts);
    chain->SetFriction(0.9f);
    return rt->AddToScene(std::move(g));
  }

  struct FixtureCar {
    platform::SceneObject* root = nullptr;
    game::Car* car = nullptr;
    platform::RigidBody* body = nullptr;
    platform::WheelJoint* joints[2] = {};
  };
  /// A car "Car_1" held level (the root's body cannot rotate), with two motorised wheels and no tuning
  /// components; `edit` may change the tree before it enters the scene.
  template <class Edit>
  FixtureCar BuildCar(platform::Vec2 at, Edit&& edit) {
    auto root = std::make_unique<platform::SceneObject>("Car_1");
    root->tag = "CAR";
    root->layer = 12;
    root->transform().SetLocalPosition({at.x, at.y, 0});
    auto* body = root->Add<platform::RigidBody>();
    body->SetMass(20);
    body->SetFixedRotation(true);
    root->Add<platform::BoxCollider>()->SetSize({2.6f, 0.5f});
    FixtureCar out;
    const platform::Vec2 offsets[2] = {{-1.0f, -0.5f}, {1.0f, -0.5f}};
    for (int i = 0; i < 2; ++i) {
      platform::SceneObject* w = root->CreateChild(i == 0 ? "WheelBack" : "WheelFront");
      w->layer = 13;
      w->tag = "CAR";
      w->transform().SetLocalPosition({offsets[i].x, offsets[i].y, 0});
      w->Add<platform::RigidBody>()->SetMass(1);
      auto* c = w->Add<platform::CircleCollider>();
      c->SetRadius(0.45f);
      c->SetFriction(1.2f);
      auto* j = root->Add<platform::WheelJoint>();
      j->SetConnectedBody(platform::Ref<platform::RigidBody>(w->Get<platform::RigidBody>()));
      j->SetAnchor(offsets[i]);
      j->SetMotor({0, 120});
      j->SetSuspension({0.7f, 4.0f, 90.0f});
      out.joints[i] = j;
    }
    auto* car = root->Add<game::Car>();
    car->corpus = platform::Ref<platform::RigidBody>(body);
    edit(*root, *car);
    out.root = rt->AddToScene(std::move(root));
    out.car = car;
    out.body = body;
    return out;
  }
  FixtureCar BuildCar(platform::Vec2 at) {
    return BuildCar(at, [](platform::SceneObject&, game::Car&) {});
  }

  std::unique_ptr<platform::PhysicsWorld> world;
  std::unique_ptr<platform::Runtime> rt;
  std::vector<std::string> logLines;

 private:
  int logSink_ = -1;
};

}  // namespace test
