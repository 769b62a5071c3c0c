/*
 * Builds a garage scene in code and gives tests the means to run it frame by frame and look at the
 * result. SetUp loads art, sound and templates, installs a recording host and then creates the
 * runtime; OpenGarage wires a garage to its panels, buttons and car templates and hands the tree
 * to that runtime. Tests step it with Frames and read back previews, cars and host reports. The
 * scene refers to templates and sprites that the fixture owns, so the runtime has to go first at
 * the end.
 */
#pragma once
// The garage on the real runtime: a saved game on a temporary store, the physics world, the sound
// service over the silent backend, the shipped car templates and a garage built in code with the
// fields the scene sets, plus upgrade buttons made the way the upgrade panel makes them.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "game/audio/sounds_manager.h"
#include "game/host/pelvanto_adapter.h"
#include "game/progress/btn_upgrade_car.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/audio/silent_backend.h"
#include "platform/content/content.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/host/host.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/widgets.h"
#include "tests/game/saved_game_fixture.h"

namespace test {

inline constexpr float kFrame = 1.0f / 60.0f;

class GarageTest : public SavedGameTest {
 protected:
  void SetUp() override {
    SavedGameTest::SetUp();
    game::RegisterGameTypes();
    std::string error;
    ASSERT_TRUE(sprites.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art", &error)) << error;
    // The clip catalog is static, so clips left by an earlier test are dropped before loading.
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(SCRAPDRIVE_GENERATED_DIR "/sound");
    content =
        std::make_unique<platform::ContentLibrary>(std::filesystem::path(SCRAPDRIVE_SOURCE_DIR) / "content");
    // The log is installed before the runtime exists, so reports sent from the first frame on are
    // recorded.
    game::SetHost(&hostLog);
    rt = std::make_unique<platform::Runtime>();
    rt->AddSubsystem(&physics);
    rt->AddSubsystem(&service);
    // This object is never added to the scene: the fixture owns it and the upgrade buttons only
    // refer to it as their stage icon.
    iconTemplate = std::make_unique<platform::SceneObject>("Stage");
    iconTemplate->Add<platform::Image>()->color = kIconColor;
  }
  void TearDown() override {
    // Destroying the runtime first takes the scene objects down while the host log and the
    // templates they refer to are still there. The static host pointer is cleared next, since
    // hostLog dies with the fixture.
    rt.reset();
    game::SetHost(nullptr);
    content.reset();
    platform::ClipCatalog::Clear();
    platform::Time::Reset();
    SavedGameTest::TearDown();
  }

  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) rt->Frame(dt);
  }
  platform::Ref<platform::SceneObject> TemplateRef(const std::string& name) {
    // Ref takes a non-const pointer while the library hands out const templates, hence the cast.
    // The template is shared by every user of the library in this test, so change a copy of it and
    // not the object behind this reference.
    return platform::Ref<platform::SceneObject>(const_cast<platform::SceneObject*>(&content->Template(name)));
  }

  // Plain pointers into the tree that OpenGarage builds. The runtime owns those objects, so the
  // pointers are good only while the scene lives.
  struct Scene {
    game::Garage* garage = nullptr;
    platform::SceneObject* upgradePanel = nullptr;
    platform::SceneObject* mapsPanel = nullptr;
    platform::SceneObject* iconUnlock = nullptr;
    platform::Image* iconBlood = nullptr;
    platform::Image* soundCross = nullptr;
    platform::Text* coins = nullptr;
    std::vector<platform::SceneObject*> switchButtons;
    std::vector<game::BtnUpgradeCar*> buttons;
  };

  /// A garage with the three shipped cars and one upgrade button per part kind in `parts` on its
  /// upgrade panel, as the garage scene lays them out.
  Scene OpenGarage(const std::vector<game::PartName>& parts = {}) {
    // The tree is built detached from the runtime, so every field of the garage and its buttons is
    // set before the scene first runs them.
    Scene s;
    auto root = std::make_unique<platform::SceneObject>("Garage");
    platform::SceneObject* spawn = root->CreateChild("Point Spawn Car");
    spawn->transform().SetLocalPosition({0, 1.98f, 0});
    platform::SceneObject* canvas = root->CreateChild("Canvas");
    s.upgradePanel = canvas->CreateChild("Upgrade Panel");
    s.mapsPanel = canvas->CreateChild("MapPanel");
    s.iconUnlock = canvas->CreateChild("Unlock");
    s.iconBlood = canvas->CreateChild("Blood Icon")->Add<platform::Image>();
    s.soundCross = canvas->CreateChild("Sound Cross")->Add<platform::Image>();
    s.coins = canvas->CreateChild("Coins")->Add<platform::Text>();
    s.switchButtons = {canvas->CreateChild("Left"), canvas->CreateChild("Right")};
    for (game::PartName part : parts) {
      platform::SceneObject* b = s.upgradePanel->CreateChild("Btn " + std::string(game::PartWord(part)));
      b->CreateChild("Picture")->Add<platform::Image>();
      platform::SceneObject* holder = b->CreateChild("Stages");
      auto* price = b->CreateChild("Price")->Add<platform::Text>();
      auto* button = b->Add<game::BtnUpgradeCar>();
      // Here name is the part kind the button sells, not the name of its object.
      button->name = part;
      button->holderStages = platform::Ref<platform::SceneObject>(holder);
      button->txtPrice = platform::Ref<platform::Text>(price);
      button->colorUpgraded = kBoughtColor;
      button->iconStage = platform::Ref<platform::SceneObject>(iconTemplate.get());
      s.buttons.push_back(button);
    }
    auto* g = root->Add<game::Garage>();
    // Position in this list is the car index: 0 is Car_1 and 2 is Car_3.
    g->cars = {TemplateRef("Car_1"), TemplateRef("Car_2"), TemplateRef("Car_3")};
    g->iconsBlood = {sprites.Find("ui_blood_dark"), sprites.Find("ui_blood_red")};
    g->pointSpawnCar = platform::Ref<platform::SceneObject>(spawn);
    g->txtCoins = platform::Ref<platform::Text>(s.coins);
    g->p_Upgrade = platform::Ref<platform::SceneObject>(s.upgradePanel);
    g->p_Maps = platform::Ref<platform::SceneObject>(s.mapsPanel);
    g->iconUnlock = platform::Ref<platform::SceneObject>(s.iconUnlock);
    for (auto* b : s.switchButtons) g->btnsSwithcCar.emplace_back(b);
    g->iconBlood = platform::Ref<platform::Image>(s.iconBlood);
    g->soundCrossOut = platform::Ref<platform::Image>(s.soundCross);
    s.garage = g;
    // Ownership passes to the runtime here. The objects themselves do not move, so the pointers
    // gathered in s stay valid.
    rt->AddToScene(std::move(root));
    return s;
  }

  /// Every car preview in the scene.
  static std::vector<platform::SceneObject*> Previews() {
    std::vector<platform::SceneObject*> out;
    // The search goes through sprite renderers, so a tagged object counts only if it carries one
    // itself; a renderer on its child does not make it count.
    for (auto* r : platform::FindAll<platform::SpriteRenderer>())
      if (r->object().tag == "CAR_PREVIEW") out.push_back(&r->object());
    return out;
  }
  static std::vector<game::Car*> Cars() { return platform::FindAll<game::Car>(); }
  /// The "menu" reports sent to the host, by name.
  int MenuReports(const std::string& name) const {
    int n = 0;
    // The size test comes before the indexing, so calls with fewer arguments are passed over. A
    // call with the arguments "menu", name and some third value adds 1, whatever that third value
    // is.
    for (const auto& c : hostLog.Calls())
      n += c.method == "OnGameAction" && c.args.size() == 3 && c.args[0] == "menu" && c.args[1] == name;
    return n;
  }

  static constexpr platform::Color kIconColor{0.3f, 0.3f, 0.3f, 1};
  static constexpr platform::Color kBoughtColor{1, 0.8f, 0, 1};

  platform::SpriteCatalog sprites;
  std::unique_ptr<platform::ContentLibrary> content;
  // Declaration order matters from here on: hostLog wraps noHost and service wraps system, so each
  // wrapped object comes first. The runtime is last and is therefore destroyed before the physics
  // and sound subsystems registered with it.
  platform::NoneHost noHost;
  platform::HostCallLog hostLog{noHost};
  std::unique_ptr<platform::SceneObject> iconTemplate;
  platform::PhysicsWorld physics;
  platform::AudioSystem system{std::make_unique<platform::SilentBackend>()};
  platform::AudioService service{system};
  std::unique_ptr<platform::Runtime> rt;
};

}  // namespace test
