// The garage's map panel from content/templates/MapPanel.json: which map each button stands for across
// pages of equal size, the prices, what the buttons read, buying a map, choosing one and the chosen
// map's border.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/common/prefs.h"
#include "game/game_types.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/startup/language.h"
#include "platform/content/content.h"
#include "platform/core/runtime.h"
#include "platform/render/sprite.h"
#include "platform/ui/widgets.h"

namespace {

class MapPanelTest : public test::SavedGameTest {
 protected:
  void SetUp() override {
    test::SavedGameTest::SetUp();
    game::RegisterGameTypes();
    ASSERT_TRUE(sprites_.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art"))
        << "generated art missing";
    content_ = std::make_unique<platform::ContentLibrary>(std::string(SCRAPDRIVE_SOURCE_DIR) + "/content");
    runtime_ = std::make_unique<platform::Runtime>();
  }
  void TearDown() override {
    runtime_.reset();
    test::SavedGameTest::TearDown();
  }

  /// The shipped panel, or with other prices, placed in the running scene and started.
  platform::SceneObject& OpenPanel(const std::vector<int>* prices = nullptr) {
    const platform::SceneObject* tmpl = &content_->Template("MapPanel");
    if (prices) {
      platform::Json doc =
          platform::ReadJsonFile(content_->root() / "templates" / "MapPanel.json", "MapPanel");
      for (auto& c : doc["components"])
        if (c["type"] == "Maps") c["priceMaps"] = *prices;
      doc["name"] = "MapPanelPriced";
      tmpl = &content_->AddTemplate("MapPanelPriced", doc, "MapPanelPriced");
    }
    platform::SceneObject* panel = platform::Instantiate(*tmpl);
    runtime_->Frame(1.0f / 60);
    return *panel;
  }
  static game::BtnMap& Button(platform::SceneObject& panel, int map) {
    game::BtnMap* b = game::BtnMap::FindForMap(panel, map);
    if (!b) throw std::runtime_error("no button for map " + std::to_string(map));
    return *b;
  }
  static std::string PriceText(game::BtnMap& b) { return b.txtPrice->Get<platform::Text>()->text; }
  static bool Shows(const platform::Ref<platform::SceneObject>& o) { return o->activeSelf(); }
  /// A click as a finger makes it: press and release over the button.
  static void Click(game::BtnMap& b) {
    auto* button = b.object().Get<platform::Button>();
    button->PointerDown(0);
    button->PointerUp(0, true);
  }
  static void ShowPage(platform::SceneObject& panel, const char* arrow) {
    auto* b = panel.transform().Find(arrow)->object().Get<platform::Button>();
    b->PointerDown(0);
    b->PointerUp(0, true);
  }

  platform::SpriteCatalog sprites_;
  std::unique_ptr<platform::ContentLibrary> content_;
  std::unique_ptr<platform::Runtime> runtime_;
};

TEST_F(MapPanelTest, ButtonsStandForTheirPlaceAcrossPagesNotTheirPlaceInThePage) {
  platform::SceneObject& panel = OpenPanel();
  const std::vector<int>& prices = game::Maps::inst->priceMaps;
  // Pages of equal size; every price has its button and picture, every place past the last price is a
  // coming-soon sign, and every level of the build has its price.
  platform::Transform* placed = panel.transform().Find("Pages");
  ASSERT_NE(placed, nullptr);
  const std::size_t perPage = placed->Child(0)->childCount();
  ASSERT_GT(placed->childCount(), 1u);
  for (std::size_t p = 0; p < placed->childCount(); ++p) {
    EXPECT_EQ(placed->Child(p)->childCount(), perPage) << "page " << p;
    for (std::size_t place = 0; place < perPage; ++place) {
      const int map = static_cast<int>(place + p * perPage);
      platform::SceneObject& o = placed->Child(p)->Child(place)->object();
      SCOPED_TRACE(o.name);
      if (map >= static_cast<int>(prices.size())) {
        EXPECT_NE(o.Get<game::BtnMapComingSoon>(), nullptr);
        continue;
      }
      ASSERT_EQ(game::BtnMap::FindForMap(panel, map), o.Get<game::BtnMap>());
      EXPECT_EQ(o.name, "Map_" + std::to_string(map + 1));
      EXPECT_EQ(o.Get<game::BtnMap>()->iconMap->sprite.id(), "ui_map_" + std::to_string(map + 1));
    }
  }
  EXPECT_GE(prices.size(), 6u) << "the panel shows six maps";
  for (const std::string& scene : content_->project().scenes) {
    if (scene.rfind("Map_", 0) == 0) {
      EXPECT_LE(std::stoul(scene.substr(4)), prices.size()) << scene << " has no price";
    }
  }
  // The first map is free and each one costs more than the one before.
  EXPECT_EQ(prices[0], 0);
  for (std::size_t i = 1; i < prices.size(); ++i) EXPECT_GT(prices[i], prices[i - 1]) << "map " << i;

  // The second page's first button stands for the map after the first page's last one.
  game::BtnMap& first2 = Button(panel, static_cast<int>(perPage));
  EXPECT_EQ(first2.object().transform().SiblingIndex(), 0u);
  EXPECT_EQ(first2.object().parent()->name, "Page_2");
  EXPECT_EQ(first2.object().name, "Map_" + std::to_string(perPage + 1));

  // A hidden page's buttons take their index and price on their first activation.
  EXPECT_FALSE(first2.initialized());
  ShowPage(panel, "NextPage");
  runtime_->Frame(1.0f / 60);
  ASSERT_TRUE(first2.initialized());
  EXPECT_EQ(first2.index, static_cast<int>(perPage));
  EXPECT_EQ(first2.priceMap, game::Maps::GetPriceMap(first2.index));
  game::BtnMap& third = Button(panel, 2);
  ASSERT_TRUE(third.initialized());
  EXPECT_EQ(third.index, 2);
  EXPECT_EQ(third.priceMap, prices[2]);
  EXPECT_EQ(Button(panel, 0).index, 0);
  EXPECT_EQ(Button(panel, 1).index, 1);
  // The last page's last button: map 5, the sixth.
  ShowPage(panel, "NextPage");
  runtime_->Frame(1.0f / 60);
  game::BtnMap& sixth = Button(panel, 5);
  ASSERT_TRUE(sixth.initialized());
  EXPECT_EQ(sixth.index, 5);
  EXPECT_EQ(sixth.priceMap, prices[5]);

  // Pages of four: the second page's first button stands for map 4.
  auto pages = std::make_unique<platform::SceneObject>("Pages");
  for (int p = 0; p < 2; ++p) {
    platform::SceneObject* page = pages->CreateChild("Page" + std::to_string(p));
    for (int b = 0; b < 4; ++b) page->CreateChild("B" + std::to_string(b))->Add<game::BtnMap>();
  }
  platform::SceneObject* grid = runtime_->AddToScene(std::move(pages));
  EXPECT_EQ(game::BtnMap::FindForMap(*grid, 4)->object().Path(), "Pages/Page1/B0");
  EXPECT_EQ(game::BtnMap::IndexOf(grid->transform().Find("Page1/B3")->object()), 7);
}

TEST_F(MapPanelTest, LockedMapsAskForTheLevelBeforeInEachLanguage) {
  struct Case {
    bool rus;
    const char* second;
    const char* third;
  };
  for (Case c : {Case{false, "Complete 1 Level", "Complete 2 Level"},
                 Case{true, "Пройди уровень 1", "Пройди уровень 2"}}) {
    SCOPED_TRACE(c.second);
    game::Language::rus = c.rus;
    platform::SceneObject& panel = OpenPanel();
    ShowPage(panel, "NextPage");
    runtime_->Frame(1.0f / 60);
    EXPECT_EQ(PriceText(Button(panel, 1)), c.second);
    EXPECT_EQ(PriceText(Button(panel, 2)), c.third);
    platform::Destroy(&panel);
    runtime_->Frame(1.0f / 60);
  }
  game::Language::rus = false;
}

TEST_F(MapPanelTest, FirstRunReadsAsTheMapsBeforeNeedCompleting) {
  const std::vector<int> prices{0, 200, 400};
  platform::SceneObject& panel = OpenPanel(&prices);
  ShowPage(panel, "NextPage");
  runtime_->Frame(1.0f / 60);
  game::BtnMap& first = Button(panel, 0);
  game::BtnMap& second = Button(panel, 1);
  game::BtnMap& third = Button(panel, 2);

  EXPECT_FALSE(Shows(first.iconLock));
  EXPECT_FALSE(Shows(first.txtPrice));
  EXPECT_EQ(first.outline->color, first.unlockColor);
  EXPECT_TRUE(first.selectedBorder->activeSelf()) << "map 0 is chosen on the first run";

  EXPECT_EQ(PriceText(second), "Complete 1 Level");
  EXPECT_EQ(PriceText(third), "Complete 2 Level");
  for (game::BtnMap* b : {&second, &third}) {
    EXPECT_TRUE(b->iconLock->activeSelf());
    EXPECT_TRUE(b->txtPrice->activeSelf());
    EXPECT_EQ(b->outline->color, b->lockColor);
    EXPECT_FALSE(b->selectedBorder->activeSelf());
  }
  EXPECT_NE(first.unlockColor, first.lockColor);

  // A locked map that may not be bought takes no click, whatever the coins.
  game::SetCurrentCoins(100000);
  Click(second);
  EXPECT_FALSE(game::Maps::GetUnlock(1));
  EXPECT_EQ(game::CurrentCoins(), 100000);
  EXPECT_EQ(game::Maps::currentMap(), 0);
}

TEST_F(MapPanelTest, AMapIsBoughtOnlyAfterThePreviousOneWithEnoughCoinsAndBecomesTheChosenOne) {
  const std::vector<int> prices{0, 200, 400};
  game::Maps::Completed(0);  // the first level was finished earlier in this process
  platform::SceneObject& panel = OpenPanel(&prices);
  ShowPage(panel, "NextPage");
  runtime_->Frame(1.0f / 60);
  game::BtnMap& first = Button(panel, 0);
  game::BtnMap& second = Button(panel, 1);
  game::BtnMap& third = Button(panel, 2);
  EXPECT_EQ(PriceText(third), "Complete 2 Level");
  ShowPage(panel, "PrevPage");
  runtime_->Frame(1.0f / 60);
  EXPECT_EQ(PriceText(second), "200");

  game::SetCurrentCoins(150);
  Click(second);
  EXPECT_FALSE(game::Maps::GetUnlock(1)) << "150 coins do not buy a map of 200";
  EXPECT_EQ(game::CurrentCoins(), 150);

  game::SetCurrentCoins(250);
  Click(second);
  EXPECT_TRUE(game::Maps::GetUnlock(1));
  EXPECT_EQ(game::CurrentCoins(), 50);
  EXPECT_EQ(game::Maps::currentMap(), 1);
  EXPECT_FALSE(Shows(second.iconLock));
  EXPECT_FALSE(Shows(second.txtPrice));
  EXPECT_EQ(second.outline->color, second.unlockColor);
  // The border moved on the page shown.
  EXPECT_TRUE(second.selectedBorder->activeSelf());
  EXPECT_FALSE(first.selectedBorder->activeSelf());
  ShowPage(panel, "NextPage");
  runtime_->Frame(1.0f / 60);
  EXPECT_FALSE(third.selectedBorder->activeSelf());
  EXPECT_EQ(PriceText(third), "Complete 2 Level") << "buying map 1 does not complete it";

  // The purchase and the choice are on disk together: coins, "maps" and "curMap".
  EXPECT_EQ(std::get<int>(OnDisk("coins")), 50);
  EXPECT_EQ(std::get<std::string>(OnDisk("maps")), "0*True*True;0*True*False;0*False*False;");
  EXPECT_EQ(std::get<int>(OnDisk("curMap")), 1);
}

TEST_F(MapPanelTest, ChoosingMovesTheBorderAndWritesCurMap) {
  game::Maps::Completed(0);
  game::Maps::Unlock(1);
  game::Maps::Completed(1);
  game::Maps::Unlock(2);
  platform::SceneObject& panel = OpenPanel();
  game::BtnMap& first = Button(panel, 0);
  game::BtnMap& second = Button(panel, 1);
  game::BtnMap& third = Button(panel, 2);
  game::SetCurrentCoins(10);

  Click(second);
  EXPECT_EQ(store().GetInt("curMap", -1), 1);
  EXPECT_TRUE(second.selectedBorder->activeSelf());
  EXPECT_FALSE(first.selectedBorder->activeSelf());
  EXPECT_EQ(game::CurrentCoins(), 10) << "choosing an open map costs nothing";

  // Map 2's page is hidden while it is chosen; shown later, its button shows the border.
  ShowPage(panel, "NextPage");
  runtime_->Frame(1.0f / 60);
  Click(third);
  EXPECT_EQ(std::get<int>(OnDisk("curMap")), 2);
  ShowPage(panel, "PrevPage");
  runtime_->Frame(1.0f / 60);
  EXPECT_FALSE(second.selectedBorder->activeSelf()) << "a page shown again redraws its buttons";
  EXPECT_TRUE(third.selectedBorder->activeSelf());
  // The garage's map button takes the chosen map's picture from the button that stands for it.
  EXPECT_EQ(game::BtnMap::FindForMap(panel, game::Maps::currentMap())->iconMap->sprite.id(), "ui_map_3");

  // A place beyond the maps takes no click: one with a price (more prices than levels, as while a
  // build has fewer levels than the panel) and one beyond the price list too.
  auto extra = std::make_unique<platform::SceneObject>("Extra");
  platform::SceneObject* page = extra->CreateChild("Page");
  const int maps = game::Maps::countMaps();
  const int priced = static_cast<int>(game::Maps::inst->priceMaps.size());
  const int places = std::max(maps, priced) + 1;
  for (int i = 0; i < places; ++i) page->CreateChild("B")->Add<game::BtnMap>();
  runtime_->AddToScene(std::move(extra));
  runtime_->Frame(1.0f / 60);
  game::Maps::Completed(maps - 1);
  game::SetCurrentCoins(100000);
  for (int i : {maps, places - 1}) {  // the same place once the build has a level for every price
    SCOPED_TRACE(i);
    auto* beyond = page->children()[static_cast<std::size_t>(i)]->Get<game::BtnMap>();
    ASSERT_EQ(beyond->index, i);
    EXPECT_EQ(beyond->priceMap, i < priced ? game::Maps::GetPriceMap(i) : 0);
    beyond->OnClick();
    EXPECT_EQ(game::Maps::currentMap(), 2);
    EXPECT_EQ(game::CurrentCoins(), 100000);
    EXPECT_FALSE(game::Maps::GetUnlock(i));
  }
}

}  // namespace
