// The shipped garage scene: the parade ends with the current car on the platform and the previews
// removed, the upgrade panel is bound to the car, a click on a button pays and saves, and a switch to a
// locked car removes the outgoing car and shows the preview.

#include "game/audio/sounds_manager.h"
#include "game/progress/maps.h"
#include "game/startup/language.h"
#include "platform/core/device.h"
#include "platform/core/random.h"
#include "platform/render/animator.h"
#include "platform/ui/ui_system.h"
#include "tests/game/garage/garage_fixture.h"

namespace test {
namespace {

using game::Garage;
using game::PartName;

/// The shipped garage scene, with the levels recorded by name and built empty (their types are the
/// level's).
class WithGarage : public platform::SceneSource {
 public:
  // "Garage" comes first and the maps follow in index order. The library is kept by reference, so
  // it has to outlive this source.
  explicit WithGarage(platform::ContentLibrary& content) : content_(content) {
    list_ = {"Garage", "Map_1", "Map_2", "Map_3"};
  }
  const std::vector<std::string>& buildList() const override { return list_; }
  // The name is recorded before the choice, so built.back() is the latest scene asked for even
  // when nothing was put into it. A level stays an empty scene, which lets a test check that it
  // was loaded without registering the level's types.
  void Build(const std::string& name, platform::Scene& scene) override {
    built.push_back(name);
    if (name == "Garage") content_.Build(name, scene);
  }
  std::vector<std::string> built;

 private:
  platform::ContentLibrary& content_;
  std::vector<std::string> list_;
};

class GarageSceneTest : public GarageTest {
 protected:
  // The base set-up has to run first, because the lines after it use content, physics and rt,
  // which this class does not declare. The physics settings come from the shipped project, so
  // falling and resting behave here as they do with the game's own values.
  void SetUp() override {
    GarageTest::SetUp();
    physics.SetSettings(platform::ParsePhysicsSettings(content->project().physics));
    source = std::make_unique<WithGarage>(*content);
    rt->SetSceneSource(source.get());
  }
  // The runtime was handed a raw pointer to the source, so the source is released only after the
  // base has finished its own teardown.
  void TearDown() override {
    GarageTest::TearDown();
    source.reset();
  }
  std::unique_ptr<WithGarage> source;
  platform::SceneObject* Find(const std::string& path) { return platform::FindByReference(path); }
  // Invokes the button's bindings directly, without a pointer event, so it needs no UiSystem and
  // does not care whether something covers the button. A failed ASSERT_NE leaves this helper only;
  // the calling test goes on.
  void Click(const std::string& path) {
    platform::SceneObject* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    for (const auto& binding : o->Get<platform::Button>()->onClick) EXPECT_TRUE(binding.Invoke()) << path;
  }
};

TEST_F(GarageSceneTest, ParadeUpgradeAndSwitchInTheShippedScene) {
  game::SetCurrentCoins(1000);
  rt->LoadSceneNow("Garage");
  // At 60 frames a second this is 4 s, enough for the parade to finish and for the previews to
  // slide out and fall.
  Frames(240);
  std::vector<game::Car*> cars = Cars();
  // An assertion rather than an expectation, since cars[0] is dereferenced from here on.
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0]->object().name, "Car_1(Clone)");
  EXPECT_NEAR(cars[0]->transform().position().x, 0, 0.3f);
  EXPECT_GT(cars[0]->transform().position().y, 0.3f) << "the car rests on the platform";
  EXPECT_TRUE(Previews().empty()) << "the parade's previews fell into the removal areas";
  EXPECT_FALSE(Find("Canvas/MapPanel")->activeSelf());
  EXPECT_TRUE(Find("Canvas/UpgradePanel")->activeSelf());
  EXPECT_FALSE(Find("Canvas/IconUnlock")->activeSelf());

  std::vector<game::BtnUpgradeCar*> buttons = platform::FindAll<game::BtnUpgradeCar>();
  ASSERT_EQ(buttons.size(), 7u);
  for (auto* b : buttons) EXPECT_EQ(b->car.get(), cars[0]) << game::PartWord(b->name);
  auto* engine = Find("Canvas/UpgradePanel/BtnEngine")->Get<game::BtnUpgradeCar>();
  // The first engine stage costs 50 and the panel holds one icon for each of the four stages.
  // After the purchase the factor is 2, so the text becomes 2 * 50 = "100".
  EXPECT_EQ(engine->txtPrice->text, "50");
  EXPECT_EQ(engine->holderStages->children().size(), 4u);

  Click("Canvas/UpgradePanel/BtnEngine");
  EXPECT_EQ(game::CurrentCoins(), 950);
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Engine), 1);
  EXPECT_EQ(engine->txtPrice->text, "100");
  // The price text is already new when the click returns, but the coin label is compared only
  // after one more frame.
  Frames(1);
  EXPECT_EQ(Find("Canvas/Coins")->Get<platform::Text>()->text, "950");

  // Nothing has unlocked the second car, so this step brings its preview and no Car object. That
  // is why Cars() ends empty while one preview stands on the platform.
  Click("Canvas/BtnRight");
  Frames(240);
  EXPECT_TRUE(Cars().empty()) << "the outgoing car fell into a removal area";
  ASSERT_EQ(Previews().size(), 1u);
  EXPECT_EQ(Previews()[0]->name, "Car_2_Preview(Clone)");
  EXPECT_NEAR(Previews()[0]->transform().position().x, 0, 0.3f);
  // Looking at a locked car does not make it the current one: the stored index stays at the
  // pickup's 0.
  EXPECT_EQ(Garage::indexCurrentCar(), 0);

  // The start button loads the chosen map: map index 1 is the scene "Map_2".
  game::Maps::Unlock(1);
  game::Maps::SetCurrentMap(1);
  Click("Canvas/BtnStart");
  Frames(1);
  EXPECT_EQ(source->built.back(), "Map_2");
}

TEST_F(GarageSceneTest, TheOpenMapPanelDrawsOverTheGarageButtonsAndTakesThePressesOverItsArea) {
  rt->LoadSceneNow("Garage");
  Frames(60);
  // Wide, 4:3 and extra-wide screens, since the anchored layout puts the panel and the buttons in
  // different places on each. The same loaded scene serves all three, so each pass has to leave it
  // as it found it.
  for (auto [w, h] : {std::pair{1920, 1080}, {800, 600}, {2560, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    platform::UiSystem ui(nullptr, w, h);
    // The runtime gets the address of a local object, so the matching RemoveSubsystem at the end
    // of the pass must run before ui goes out of scope.
    rt->AddSubsystem(&ui);
    Click("Canvas/BtnMaps");
    Frames(1);
    platform::SceneObject* maps = Find("Canvas/MapPanel");
    ASSERT_NE(maps, nullptr);
    ASSERT_TRUE(maps->activeSelf());
    // The layout keeps the garage's buttons clear of the panel; one moved under it shows what an open
    // panel does with the presses over its area.
    auto* under = Find("Canvas/BtnMaps")->Get<platform::RectTransform>();
    // Saved so that the end of the pass can put the button back before the next screen size. One
    // anchor value is restored to both anchorMin and anchorMax, which relies on the button being
    // anchored at a point.
    const platform::Vec2 anchor = under->anchorMin, pivot = under->pivot, placed = under->anchoredPosition();
    // With anchors and pivot at one half and no offset, the button's centre falls on the centre of
    // its parent.
    under->anchorMin = under->anchorMax = under->pivot = {0.5f, 0.5f};
    under->SetAnchoredPosition({0, 0});
    // The hit tests below run before another frame passes, so the layout is computed here to take
    // in the moved button.
    ui.Layout();
    auto* panel = maps->Get<platform::RectTransform>();
    // A miss gives null and counts as outside. A hit on the panel itself or on anything nested in
    // it counts as inside.
    auto inPanel = [&](platform::RectTransform* hit) {
      return hit && (&hit->object() == maps || hit->transform().IsChildOf(maps->transform()));
    };
    // Every point of the panel's area belongs to the panel, whatever garage button lies below it.
    platform::Vec2 c[4];
    panel->ScreenCorners(c);
    int covered = 0;
    // Samples a 19 by 19 grid at 1/20 to 19/20 of the width and height. The edges are left out, so
    // a point exactly on the border cannot decide the result.
    for (int i = 1; i < 20; ++i)
      for (int j = 1; j < 20; ++j) {
        // c[0] and c[2] are opposite corners; i = 10 and j = 10 give the middle of the panel.
        platform::Vec2 p{c[0].x + (c[2].x - c[0].x) * i / 20, c[0].y + (c[2].y - c[0].y) * j / 20};
        EXPECT_TRUE(inPanel(ui.HitTest(p))) << "at " << p.x << ", " << p.y;
      }
    // A real press and release where a garage button lies under the panel reaches no garage button.
    for (auto& child : Find("Canvas")->children()) {
      // The panel is itself a child of the canvas, so it is skipped along with hidden children and
      // those without a button.
      if (!child->activeSelf() || !child->Get<platform::Button>() || child.get() == maps) continue;
      platform::Vec2 centre = child->Get<platform::RectTransform>()->ScreenCentre();
      if (!panel->ContainsScreenPoint(centre)) continue;
      ++covered;
      // The host log keeps growing through the test. Starting from its present size limits the
      // check below to calls caused by this one press.
      const int before = static_cast<int>(hostLog.Calls().size());
      ui.QueuePointerDown(0, centre);
      ui.QueuePointerUp(0, centre);
      Frames(1);
      // If a press closed the panel, the presses after it would no longer be made over an open
      // panel.
      EXPECT_TRUE(maps->activeSelf()) << child->name;
      for (size_t k = before; k < hostLog.Calls().size(); ++k)
        EXPECT_NE(hostLog.Calls()[k].method, "OnGameAction") << child->name << " took a press over the panel";
    }
    // Without this the loop could skip all the children and the test would pass having pressed
    // nothing.
    EXPECT_GT(covered, 0) << "the moved map button lies under the panel";
    under->anchorMin = under->anchorMax = anchor;
    under->pivot = pivot;
    under->SetAnchoredPosition(placed);
    Click("Canvas/MapPanel/Close");
    Frames(1);
    EXPECT_FALSE(maps->activeSelf());
    // Has to come before the end of the scope, or the runtime would keep a pointer to a destroyed
    // UiSystem.
    rt->RemoveSubsystem(&ui);
  }
}

TEST_F(GarageSceneTest, ALockedCarShowsALockAndWhatUnlocksItAndTheUpgradesLookUnavailable) {
  struct Case {
    platform::SystemLanguage language;
    // The expected text names the car that must be upgraded, not the one on show: the second car
    // asks for the pickup and the third for the buggy.
    const char* car2;
    const char* car3;
  };
  for (const Case& c :
       {Case{platform::SystemLanguage::English, "Upgrade every part of the pickup",
             "Upgrade every part of the buggy"},
        Case{platform::SystemLanguage::Russian, "Улучши все детали пикапа", "Улучши все детали багги"}}) {
    SCOPED_TRACE(c.car2);
    // Set before the load, so the scene is opened with this language already in force.
    platform::Device::language = c.language;
    rt->LoadSceneNow("Garage");
    Frames(240);
    platform::SceneObject* info = Find("Canvas/LockedInfo");
    platform::SceneObject* veil = Find("Canvas/UpgradeVeil");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(veil, nullptr);
    EXPECT_FALSE(info->activeSelf()) << "the unlocked pickup needs no word";
    EXPECT_FALSE(veil->activeSelf());
    // Looks the label up again at each call, so it reads the text as it is at that moment.
    auto label = [&] { return Find("Canvas/LockedInfo/Label")->Get<platform::Text>()->text; };

    Click("Canvas/BtnRight");
    Frames(60);
    EXPECT_TRUE(info->activeSelf());
    EXPECT_NE(Find("Canvas/LockedInfo/Lock")->Get<platform::Image>(), nullptr);
    EXPECT_EQ(label(), c.car2);
    EXPECT_TRUE(veil->activeSelf()) << "the upgrades of the last car look unavailable under the preview";
    // The panel still shows the pickup's stages.
    for (auto* b : platform::FindAll<game::BtnUpgradeCar>()) EXPECT_NE(b->car.get(), nullptr);

    Click("Canvas/BtnRight");
    Frames(60);
    EXPECT_EQ(label(), c.car3);
    EXPECT_TRUE(info->activeSelf());

    // Two steps with no frame between them take the selection from the third car to the first, so
    // a switch has to work while the previous slide is still under way.
    Click("Canvas/BtnLeft");
    Click("Canvas/BtnLeft");
    Frames(60);
    EXPECT_FALSE(info->activeSelf()) << "back on the pickup";
    EXPECT_FALSE(veil->activeSelf());
  }
  // The language is static and would otherwise stay Russian for the tests that run later in this
  // process.
  platform::Device::language = platform::SystemLanguage::English;
}

TEST_F(GarageSceneTest, TheSoundButtonShowsTheStoredStateFromTheFirstFrame) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "sound on" : "sound off");
    // Stored before the load, because the test is about what the opening garage reads, not about a
    // click on the button.
    game::SoundsManager::SetEnabled(on);
    game::Garage::firstStart = true;  // the parade keeps the garage's opening busy for seconds
    rt->LoadSceneNow("Garage");
    Frames(1);
    // The cross marks silence, so it is enabled exactly when sound is off. One frame is allowed,
    // long before the parade ends.
    EXPECT_EQ(Find("Canvas/BtnSound/Cross")->Get<platform::Image>()->enabled(), !on);
  }
}

TEST_F(GarageSceneTest, ThePlatformFlashesNowAndThenAfterTheFirstSeconds) {
  // Flashes start by chance, so a fixed seed makes the count repeatable.
  platform::Random::Seed(7);
  rt->LoadSceneNow("Garage");
  auto* animator = Find("Car Platform")->Get<platform::Animator>();
  ASSERT_NE(animator, nullptr);
  int starts = 0;
  int framesFlashing = 0;
  std::string last = animator->currentState();
  // 3600 frames, one minute at 60 frames a second.
  for (int frame = 0; frame < 60 * 60; ++frame) {
    Frames(1);
    const std::string& now = animator->currentState();
    framesFlashing += now == "Car Switch Effect";
    // Only the change into the state counts as a start; the frames that follow within the same
    // flash add to framesFlashing alone.
    if (now == "Car Switch Effect" && last != now) {
      ++starts;
      EXPECT_GT(platform::Time::now, 3.0) << "not before three seconds";
    }
    last = now;
  }
  // 3 chances in 1800 per frame over 57 s of frames: about 6; a flash lasts 0.6 s.
  EXPECT_GE(starts, 1);
  // The bounds are wide around the expected 3420 * 3 / 1800 = 5.7 starts, so another random
  // sequence would be likely to pass too.
  EXPECT_LE(starts, 20);
  // Six flashes of 0.6 s take about 216 frames, well below the limit of 900.
  EXPECT_LT(framesFlashing, 60 * 60 / 4) << "the flash is rare, not constant";
}

}  // namespace
}  // namespace test
