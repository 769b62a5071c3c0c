// The shipped garage scene played with taps, over the game's own content: every map button of the map
// panel bought and chosen page by page, the panel's way back to the upgrades, and the inscription car reached
// one step past the last car, shown, "upgraded" and driven in the chosen map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../level_run_fixture.h"
#include "game/progress/btn_upgrade_car.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/startup/language.h"
#include "game/vehicle/car.h"
#include "platform/physics/body.h"
#include "platform/ui/pager.h"
#include "platform/ui/widgets.h"

namespace {

using game::Garage;

class GarageLoopTest : public test::LevelRunFixture {
 protected:
  platform::SceneObject* Find(const std::string& path) { return platform::FindByReference(path); }
  bool Shown(const std::string& path) {
    platform::SceneObject* o = Find(path);
    return o && o->activeInHierarchy();
  }
  /// The garage opened from the title, its opening parade over.
  void OpenGarage() {
    runtime_->LoadSceneNow("Garage");
    Run(4);
    ASSERT_TRUE(Garage::inst);
  }
};

TEST_F(GarageLoopTest, TheMapPanelsCloseButtonBringsTheUpgradePanelBack) {
  game::Maps::Unlock(1);
  OpenGarage();
  const platform::SpriteRef map1 = Find("Canvas/BtnMaps/Icon")->Get<platform::Image>()->sprite;

  Tap("Canvas/BtnMaps");
  ASSERT_TRUE(Shown("Canvas/MapPanel"));
  EXPECT_FALSE(Shown("Canvas/UpgradePanel"));
  Tap("Canvas/MapPanel/Pages/Page_1/Map_2");
  EXPECT_EQ(game::Maps::currentMap(), 1);

  Tap("Canvas/MapPanel/Close");
  EXPECT_FALSE(Shown("Canvas/MapPanel"));
  EXPECT_TRUE(Shown("Canvas/UpgradePanel")) << "the garage is left with a panel";
  const platform::SpriteRef shown = Find("Canvas/BtnMaps/Icon")->Get<platform::Image>()->sprite;
  game::BtnMap* map2 = game::BtnMap::FindForMap(*Garage::inst->p_Maps, 1);
  ASSERT_TRUE(map2 && map2->iconMap);
  EXPECT_TRUE(shown == map2->iconMap->sprite) << "the map button shows the map just chosen";
  EXPECT_FALSE(shown == map1);
  // The panel's way back leads somewhere a tap works again: the upgrades take taps, the maps open.
  Tap("Canvas/BtnMaps");
  EXPECT_TRUE(Shown("Canvas/MapPanel"));
}

// Back from a level on a later map, the panel opens on the chosen map's page, and the arrows lead on
// from there.
TEST_F(GarageLoopTest, TheMapPanelOpensOnThePageOfTheChosenMap) {
  for (int chosen : {4, 2, 0}) {
    SCOPED_TRACE("map " + std::to_string(chosen));
    game::Maps::Unlock(chosen);
    game::Maps::SetCurrentMap(chosen);
    OpenGarage();
    Tap("Canvas/BtnMaps");
    ASSERT_TRUE(Shown("Canvas/MapPanel"));
    game::BtnMap* button = game::BtnMap::FindForMap(*Garage::inst->p_Maps, chosen);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->object().activeInHierarchy());
    EXPECT_TRUE(button->selectedBorder->activeSelf());
    auto* pager = Find("Canvas/MapPanel/Pages")->Get<platform::Pager>();
    const int page = static_cast<int>(button->transform().parent()->SiblingIndex());
    EXPECT_EQ(pager->page(), page);
    EXPECT_EQ(Find("Canvas/MapPanel/PrevPage")->Get<platform::Button>()->interactable, page > 0);
    EXPECT_EQ(Find("Canvas/MapPanel/NextPage")->Get<platform::Button>()->interactable,
              page < pager->pageCount() - 1);
  }
}

// With the build's own levels (0: the count the project sets), and with six levels as the whole campaign
// has them: a button whose map the build does not have takes no tap.
class MapPanelInTheGarageTest : public GarageLoopTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GarageLoopTest::SetUp();
    if (GetParam() == 0) return;
    platform::Json settings = content_->project().settings;
    settings["progress"]["countMaps"] = GetParam();
    game::ConfigureProgress(settings);
  }
  const platform::SpriteRef& MapButtonPicture() {
    return Find("Canvas/BtnMaps/Icon")->Get<platform::Image>()->sprite;
  }
};

TEST_P(MapPanelInTheGarageTest, EveryMapButtonBuysAndChoosesItsMapPageByPageAndTheMapButtonShowsIt) {
  const int maps = game::Maps::countMaps();
  OpenGarage();
  Tap("Canvas/BtnMaps");
  ASSERT_TRUE(Shown("Canvas/MapPanel"));
  ASSERT_TRUE(game::Maps::inst);
  const std::vector<int> prices = game::Maps::inst->priceMaps;
  auto* pager = Find("Canvas/MapPanel/Pages")->Get<platform::Pager>();
  ASSERT_NE(pager, nullptr);
  auto* next = Find("Canvas/MapPanel/NextPage")->Get<platform::Button>();
  auto* prev = Find("Canvas/MapPanel/PrevPage")->Get<platform::Button>();
  EXPECT_FALSE(prev->interactable) << "the panel opens on its first page";

  for (int i = 0; i < static_cast<int>(prices.size()); ++i) {
    SCOPED_TRACE("map " + std::to_string(i));
    game::BtnMap* button = game::BtnMap::FindForMap(*Garage::inst->p_Maps, i);
    ASSERT_NE(button, nullptr);
    const int page = static_cast<int>(button->transform().parent()->SiblingIndex());
    // The arrow walks to the button's page.
    while (pager->page() < page && next->interactable) Tap("Canvas/MapPanel/NextPage");
    ASSERT_EQ(pager->page(), page);
    ASSERT_TRUE(button->object().activeInHierarchy());
    const std::string path =
        "Canvas/MapPanel/Pages/Page_" + std::to_string(page + 1) + "/Map_" + std::to_string(i + 1);
    ASSERT_EQ(Find(path), &button->object());

    // Map i is bought once the map before is completed, for its price.
    if (i > 0 && i - 1 < maps) game::Maps::Completed(i - 1);
    game::SetCurrentCoins(prices[i]);
    const int chosenBefore = game::Maps::currentMap();
    Tap(path);
    const bool exists = i < maps;
    EXPECT_EQ(game::Maps::GetUnlock(i), exists);
    EXPECT_EQ(game::CurrentCoins(), exists ? 0 : prices[i]);
    EXPECT_EQ(game::Maps::currentMap(), exists ? i : chosenBefore);
    EXPECT_EQ(button->selectedBorder->activeSelf(), exists);
    EXPECT_EQ(button->iconLock->activeSelf(), !exists);

    // The way back: the cross leads to the upgrades, and the map button shows the chosen map's picture.
    Tap("Canvas/MapPanel/Close");
    EXPECT_FALSE(Shown("Canvas/MapPanel"));
    EXPECT_TRUE(Shown("Canvas/UpgradePanel"));
    EXPECT_EQ(MapButtonPicture().id(), "ui_map_" + std::to_string(game::Maps::currentMap() + 1));
    Tap("Canvas/BtnMaps");
    EXPECT_EQ(pager->page(), page) << "the panel opens again on the page it was left on";
  }
  EXPECT_EQ(game::Maps::currentMap(), maps - 1);

  // The last page: Next stops there; Prev walks back through every page, one shown at a time.
  const int last = pager->pageCount() - 1;
  ASSERT_EQ(pager->page(), last);
  EXPECT_FALSE(next->interactable);
  Tap("Canvas/MapPanel/NextPage");
  EXPECT_EQ(pager->page(), last);
  for (int page = last - 1; page >= 0; --page) {
    Tap("Canvas/MapPanel/PrevPage");
    EXPECT_EQ(pager->page(), page);
    for (int p = 0; p <= last; ++p)
      EXPECT_EQ(Shown("Canvas/MapPanel/Pages/Page_" + std::to_string(p + 1)), p == page) << "page " << p;
  }
  EXPECT_FALSE(prev->interactable);
  EXPECT_TRUE(next->interactable);
}

INSTANTIATE_TEST_SUITE_P(BuildAndSixMaps, MapPanelInTheGarageTest, ::testing::Values(0, 6));

TEST_F(GarageLoopTest, TheInscriptionCarStandsSaysItsRemarkBuysNothingAndDrivesTheChosenMap) {
  for (int i = 0; i < Garage::countCars(); ++i) Garage::UnlockCar(i);
  Garage::SetIndexCurrentCar(Garage::countCars() - 1);
  game::SetCurrentCoins(5000);
  OpenGarage();
  ASSERT_NE(Garage::GetCurrentCar(), nullptr);
  EXPECT_EQ(Garage::GetCurrentCar()->object().name, "Car_3(Clone)");

  Tap("Canvas/BtnRight");
  Run(2);
  auto* texto = platform::FindFirst<game::Texto>();
  ASSERT_NE(texto, nullptr) << "one step right of the last car brings the inscription car in";
  platform::SceneObject& inscription = texto->object();
  EXPECT_EQ(Garage::indexCurrentCar(), Garage::countCars()) << "chosen for the next level";
  EXPECT_EQ(Garage::GetCurrentCar(), nullptr) << "the inscription car is no upgradable car";
  for (game::BtnUpgradeCar* b : platform::FindAll<game::BtnUpgradeCar>())
    EXPECT_NE(b->car.get(), inscription.Get<game::Car>())
        << "no upgrade button is bound to a car without parts: " << game::PartWord(b->name);
  EXPECT_NEAR(inscription.transform().position().x, 0, 0.05f) << "it arrived on the platform";

  // It stands as a display piece: neither it nor its letters move, fall or wake up.
  std::vector<std::pair<platform::SceneObject*, platform::Vec3>> before;
  for (platform::RigidBody* body : inscription.FindAllInChildren<platform::RigidBody>())
    before.push_back({&body->object(), body->object().transform().position()});
  Run(3);
  ASSERT_EQ(platform::FindFirst<game::Texto>(), texto);
  for (auto& [o, at] : before) {
    platform::Vec3 now = o->transform().position();
    EXPECT_NEAR(now.x, at.x, 0.01f) << o->name;
    EXPECT_NEAR(now.y, at.y, 0.01f) << o->name;
  }
  for (auto& piece : texto->objectsForDisable) {
    ASSERT_TRUE(piece);
    EXPECT_FALSE(piece->Get<platform::RigidBody>()->simulated()) << piece->name << " was woken";
  }

  // An upgrade tap pays nothing, stores no stage, and the inscription answers 0.3 s later.
  const std::string before_text = texto->mainText->text;
  Tap("Canvas/UpgradePanel/BtnEngine");
  EXPECT_EQ(game::CurrentCoins(), 5000);
  for (const char* car : {"Car_1", "Car_2", "Car_3", "Texto"})
    EXPECT_EQ(game::ReadStage(car, game::PartName::Engine), 0) << car;
  Run(0.2f);
  EXPECT_EQ(texto->mainText->text, before_text);
  Run(0.2f);
  EXPECT_EQ(texto->mainText->text, game::TextoRemarks::Upgrade(game::Language::rus));

  // A step back brings the last car in and removes the inscription once it is out of view; a step
  // forward brings a new one.
  Tap("Canvas/BtnLeft");
  Run(2);
  EXPECT_TRUE(platform::FindAll<game::Texto>().empty());
  ASSERT_NE(Garage::GetCurrentCar(), nullptr);
  EXPECT_EQ(Garage::GetCurrentCar()->object().name, "Car_3(Clone)");
  EXPECT_EQ(Garage::indexCurrentCar(), Garage::countCars() - 1);
  Tap("Canvas/BtnRight");
  Run(2);
  ASSERT_NE(platform::FindFirst<game::Texto>(), nullptr);
  EXPECT_EQ(Garage::indexCurrentCar(), Garage::countCars());

  // Start drives it in the chosen map.
  game::Maps::SetCurrentMap(0);
  Tap("Canvas/BtnStart");
  runtime_->Frame(1.0f / 60);
  ASSERT_EQ(platform::ActiveSceneName(), "Map_1");
  std::vector<game::Car*> cars = platform::FindAll<game::Car>();
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0]->object().name, "Texto(Clone)");
  const float startX = cars[0]->transform().position().x;
  Run(12);
  ASSERT_EQ(platform::FindFirst<game::Car>(), cars[0]);
  EXPECT_GT(cars[0]->transform().position().x, startX + 10) << "the autopilot drives the inscription";
  EXPECT_EQ(Garage::indexCurrentCar(), Garage::countCars());
}

}  // namespace
