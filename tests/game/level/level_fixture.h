#pragma once
// A level scene built in code on a real runtime: physics world, UI system (no renderer), camera system,
// a store on a temporary file and a host that records every call (and fails it, as off Android).
//
// The scene "Map_1" holds the HUD canvas with every panel and text of the level UI, the camera director
// with its six virtual cameras, the main camera with its controller, a slow-motion manager and the
// finish trigger. Tests add the car and anything else with Add().

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/behavior_camera.h"
#include "game/level/level_manager.h"
#include "game/level/level_types.h"
#include "game/level/slow_mo_manager.h"
#include "game/level/ui.h"
#include "game/vehicle/controls.h"
#include "platform/camera/cameras.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/host/host.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace test {

/// Scenes made by code, by name.
class CodeScenes : public platform::SceneSource {
 public:
  std::vector<std::string> names{"Start", "Map_1", "Garage"};
  std::function<void(const std::string&, platform::Scene&)> build;
  const std::vector<std::string>& buildList() const override { return names; }
  void Build(const std::string& name, platform::Scene& scene) override {
    if (build) build(name, scene);
  }
};

class LevelTest : public SavedGameTest {
 protected:
  void SetUp() override {
    SavedGameTest::SetUp();
    game::RegisterLevelTypes();
    game::SetHost(&calls_);
    platform::Time::scale = 1;
    platform::Time::fixedStep = 0.02f;
    runtime_ = std::make_unique<platform::Runtime>();
    runtime_->AddSubsystem(&physics_);
    runtime_->AddSubsystem(&uiSystem_);
    runtime_->AddSubsystem(&cameras_);
    scenes_.build = [this](const std::string& name, platform::Scene& scene) {
      if (name == "Map_1") BuildLevel(scene);
      if (extraBuild) extraBuild(name, scene);
    };
    runtime_->SetSceneSource(&scenes_);
  }
  void TearDown() override {
    runtime_.reset();
    game::SetHost(nullptr);
    SavedGameTest::TearDown();
  }

  /// Loads "Map_1" and runs its first frame (level start).
  void StartLevel(bool follow = true) {
    game::SetFollowEnabled(follow);
    runtime_->LoadSceneNow("Map_1");
    Frame();
  }
  void Frame(float dt = 1.0f / 60) { runtime_->Frame(dt); }
  /// Runs frames of 1/60 s until `seconds` of game time have passed.
  void RunGameSeconds(double seconds) {
    double end = platform::Time::now + seconds;
    while (platform::Time::now < end - 1e-9) Frame();
  }

  game::UI& ui() { return *game::UI::ui; }
  game::BehaviorCamera& director() { return *game::BehaviorCamera::inst; }
  platform::SceneObject* Find(const std::string& path) { return runtime_->scene().FindPath(path); }
  std::string TextOf(const std::string& path) { return Find(path)->Get<platform::Text>()->text; }
  platform::VirtualCamera& Cam(const char* name) {
    return *Find(std::string("Director/") + name)->Get<platform::VirtualCamera>();
  }
  float Blend() { return game::BehaviorCamera::cBrain->defaultBlend; }

  /// The "OnGameAction" calls with kind "game" so far, as (name, argument).
  std::vector<std::pair<std::string, std::string>> GameEvents() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = mark_; i < calls_.Calls().size(); ++i)
      if (auto& c = calls_.Calls()[i];
          c.method == "OnGameAction" && c.args.size() == 3 && c.args[0] == "game")
        out.emplace_back(c.args[1], c.args[2]);
    return out;
  }
  int CallsOf(const std::string& method) const {
    int n = 0;
    for (std::size_t i = mark_; i < calls_.Calls().size(); ++i) n += calls_.Calls()[i].method == method;
    return n;
  }

  /// Later GameEvents() and CallsOf() count only calls from now on.
  void MarkCalls() { mark_ = calls_.Calls().size(); }
  std::size_t mark_ = 0;

  /// Called for every scene built, after the level's own objects.
  std::function<void(const std::string&, platform::Scene&)> extraBuild;

  game::Autopilot pilot_;
  platform::NoneHost none_;
  platform::HostCallLog calls_{none_};
  platform::PhysicsWorld physics_;
  platform::UiSystem uiSystem_{nullptr};
  platform::CameraSystem cameras_;
  CodeScenes scenes_;
  std::unique_ptr<platform::Runtime> runtime_;

 private:
  static platform::SceneObject* Child(platform::SceneObject& parent, const std::string& name,
                                      bool active = true) {
    platform::SceneObject* o = parent.CreateChild(name);
    o->SetActive(active);
    return o;
  }
  static platform::Text* TextChild(platform::SceneObject& parent, const std::string& name) {
    platform::SceneObject* o = Child(parent, name);
    o->Add<platform::RectTransform>();
    return o->Add<platform::Text>();
  }

  void BuildLevel(platform::Scene& scene) {
    // Main camera with the controller.
    auto camera = std::make_unique<platform::SceneObject>("Main Camera");
    camera->tag = "MainCamera";
    camera->Add<platform::Camera>();
    camera->Add<platform::CameraController>();
    scene.AddRoot(std::move(camera));

    auto slowMo = std::make_unique<platform::SceneObject>("SlowMo");
    slowMo->Add<game::SlowMoManager>();
    scene.AddRoot(std::move(slowMo));

    auto finish = std::make_unique<platform::SceneObject>("Finish");
    finish->transform().SetLocalPosition({100, 0, 0});
    auto* box = finish->Add<platform::BoxCollider>();
    box->SetTrigger(true);
    box->SetSize({2, 20});
    finish->Add<game::LevelManager>();
    scene.AddRoot(std::move(finish));

    // The director and its cameras; the main camera's scene priority lies between 9 and 11.
    auto dir = std::make_unique<platform::SceneObject>("Director");
    auto* bc = dir->Add<game::BehaviorCamera>();
    auto cam = [&](const char* name, int priority) {
      auto* v = Child(*dir, name)->Add<platform::VirtualCamera>();
      v->SetPriority(priority);
      return platform::Ref<platform::VirtualCamera>(v);
    };
    bc->vcamMain = cam("Main", 10);
    bc->vcamMainFly = cam("Fly", 8);
    bc->vcamEnemyCar = cam("Enemy", 7);
    bc->vcamGroup = cam("Group", 8);
    bc->vcamTriggerGroup = cam("Trigger", 5);
    bc->vcamFinish = cam("Finish", 6);
    bc->targetGroup = Child(*dir, "TargetGroup")->Add<platform::TargetGroup>();
    bc->targetTriggerGroup = Child(*dir, "TriggerGroup")->Add<platform::TargetGroup>();
    bc->vcamGroup->follow = &bc->targetGroup->object();
    bc->vcamTriggerGroup->follow = &bc->targetTriggerGroup->object();
    bc->curveCameraDistance = platform::Curve::Linear(0, 6, 30, 12);
    scene.AddRoot(std::move(dir));

    // The HUD canvas and the panels.
    auto canvas = std::make_unique<platform::SceneObject>("Canvas");
    canvas->Add<platform::Canvas>();
    canvas->Add<platform::RectTransform>();
    auto* u = canvas->Add<game::UI>();
    platform::SceneObject* hud = Child(*canvas, "HUD");
    hud->Add<platform::RectTransform>()->sizeDelta = {1920, 1080};
    hud->Add<game::InputController>();
    auto button = [&](const char* name, platform::Vec2 at, platform::OperationBinding down,
                      platform::OperationBinding up) {
      platform::SceneObject* o = Child(*hud, name);
      o->Add<platform::RectTransform>()->sizeDelta = {150, 150};
      o->transform().SetLocalPosition({at.x, at.y, 0});
      auto* b = o->Add<platform::Button>();
      b->onDown.push_back(down);
      b->onUp.push_back(up);
    };
    platform::Ref<platform::SceneObject> hudRef(hud), canvasRef(canvas.get());
    button("Gas", {700, -350}, {hudRef, "GasDown", ""}, {hudRef, "GasUp", ""});
    button("TiltLeft", {300, -350}, {canvasRef, "RotateCar", "1"}, {canvasRef, "StopRotate", ""});
    button("TiltRight", {480, -350}, {canvasRef, "RotateCar", "-1"}, {canvasRef, "StopRotate", ""});
    u->hud = hud;
    u->txtCoins = TextChild(*hud, "Coins");
    u->p_ToSkip = Child(*canvas, "Skip");
    u->p_Pause = Child(*canvas, "Pause");
    platform::SceneObject* result = Child(*canvas, "Result");
    u->p_LevelComplete = result;
    u->txtMessage = TextChild(*result, "Message");
    u->txtDownedEnemies = TextChild(*result, "Downed");
    u->txtCoinsByDowned = TextChild(*result, "CoinsByDowned");
    u->txtDamagesDone = TextChild(*result, "Damages");
    u->txtCoinsByDamage = TextChild(*result, "CoinsByDamage");
    u->txtEarned = TextChild(*result, "Earned");
    scene.AddRoot(std::move(canvas));
  }
};

}  // namespace test
