// Every screen of the shipped content fits every window: at landscape sizes from 5:4 to 21:9 and in a
// portrait window (the game letterboxed), in the start-up scenes, the garage with each of its panels
// and a level's HUD, pause and result panels, every clickable button and every visible text lies on
// screen, no two buttons a finger can reach overlap, and, in English and in Russian, what every visible
// text's glyphs cover lies inside its own rect and the rect of the button or panel it is written on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/level/ui.h"
#include "game/progress/garage.h"
#include "game/settings/settings.h"
#include "game/startup/language.h"
#include "platform/core/device.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "tests/game/level_run_fixture.h"

namespace test {
namespace {

using platform::Json;

struct Box {
  float x, y, w, h;
  static Box Of(const Json& r) {
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
  }
  bool Overlaps(const Box& o) const {
    constexpr float kTouch = 0.5f;  // sharing an edge is no overlap
    return x + kTouch < o.x + o.w && o.x + kTouch < x + w && y + kTouch < o.y + o.h && o.y + kTouch < y + h;
  }
  Box Inset(float m) const { return {x + m, y + m, w - 2 * m, h - 2 * m}; }
  bool Holds(const Box& o, float slack) const {
    return o.x >= x - slack && o.y >= y - slack && o.x + o.w <= x + w + slack && o.y + o.h <= y + h + slack;
  }
  std::string Text() const {
    return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
           std::to_string(h) + "]";
  }
};

Box ScreenBoxOf(const platform::RectTransform& rt) {
  platform::Vec2 c[4];
  rt.ScreenCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const platform::Vec2& p : c)
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

/// The device's language, which each scene's Language reads as it loads.
void UseLanguage(bool rus) {
  platform::Device::language = rus ? platform::SystemLanguage::Russian : platform::SystemLanguage::English;
  platform::Device::languageCode = rus ? "ru" : "en";
  game::Language::rus = rus;
}

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{800, 600}, {1280, 720}, {1280, 1024}, {1920, 1080}, {2560, 1080}, {720, 1280}};

class ScreensFitTest : public LevelRunFixture {
 protected:
  /// The UI laid out for a window of one size in place of the fixture's, for as long as it lives.
  struct WindowOf {
    WindowOf(ScreensFitTest& t, Size s) : test(t), ui(nullptr, s.w, s.h) {
      test.runtime_->RemoveSubsystem(&test.ui_);
      test.runtime_->AddSubsystem(&ui);
    }
    ~WindowOf() {
      test.runtime_->RemoveSubsystem(&ui);
      test.runtime_->AddSubsystem(&test.ui_);
    }
    ScreensFitTest& test;
    platform::UiSystem ui;
  };

  /// Checks what the UI shows now on a w x h window.
  void CheckFits(platform::UiSystem& ui, int w, int h, const std::string& what) {
    SCOPED_TRACE(what + (game::Language::rus ? " in Russian" : "") + " at " + std::to_string(w) + "x" +
                 std::to_string(h));
    constexpr float kSlack = 1.0f;     // rounding of the layout to pixels
    constexpr float kMargin = 0.025f;  // room left around a text, in shares of its holder's smaller side
    const platform::Rect port = platform::GameViewport(w, h);
    auto onScreen = [&](const Box& b) {
      return b.x >= port.min.x - kSlack && b.y >= port.min.y - kSlack && b.x + b.w <= port.max.x + kSlack &&
             b.y + b.h <= port.max.y + kSlack;
    };
    const Json buttons = ui.ListClickable();
    EXPECT_FALSE(buttons.empty()) << "every screen has something to press";
    std::vector<std::pair<std::string, Box>> reachable;
    for (const Json& b : buttons) {
      const Box box = Box::Of(b["rect"]);
      const std::string path = b["path"];
      EXPECT_TRUE(onScreen(box)) << path << " at " << box.Text();
      // A button under an open panel is not one a finger reaches: the panel takes the press.
      platform::SceneObject* o = platform::FindByReference(path);
      ASSERT_NE(o, nullptr) << path;
      platform::RectTransform* hit = ui.HitTest(o->Get<platform::RectTransform>()->ScreenCentre());
      platform::SceneObject* taker = hit ? &hit->object() : nullptr;
      while (taker && !taker->Get<platform::Button>()) taker = taker->parent();
      if (taker == o) reachable.emplace_back(path, box);
    }
    EXPECT_FALSE(reachable.empty());
    for (size_t i = 0; i < reachable.size(); ++i)
      for (size_t j = i + 1; j < reachable.size(); ++j)
        EXPECT_FALSE(reachable[i].second.Overlaps(reachable[j].second))
            << reachable[i].first << " " << reachable[i].second.Text() << " overlaps " << reachable[j].first
            << " " << reachable[j].second.Text();
    for (const Json& t : ui.ListTexts()) {
      const Box box = Box::Of(t["rect"]);
      const std::string path = t["path"], text = t["text"];
      EXPECT_TRUE(onScreen(box)) << path << " \"" << text << "\" at " << box.Text();
      // What the glyphs cover lies inside the text's own rect and inside its parent's (the button or
      // panel it is written on).
      const Box ink = Box::Of(t["ink"]);
      EXPECT_GT(ink.w * ink.h, 0) << path << " \"" << text << "\" shows no ink";
      platform::SceneObject* o = platform::FindByReference(path);
      ASSERT_NE(o, nullptr) << path;
      for (platform::SceneObject* holder : {o, o->parent()}) {
        auto* rt = holder ? holder->Get<platform::RectTransform>() : nullptr;
        if (!rt) continue;
        const Box rect = ScreenBoxOf(*rt);
        const float margin = std::max(1.0f, kMargin * std::min(rect.w, rect.h));
        EXPECT_TRUE(rect.Inset(margin).Holds(ink, kSlack))
            << path << " \"" << text << "\" inks " << ink.Text() << " outside " << holder->Path() << " "
            << rect.Text();
      }
      // Nor does an icon drawn after it on the same button or panel cover any of it.
      if (platform::SceneObject* holder = o->parent()) {
        bool after = false;
        for (auto& sibling : holder->children()) {
          after = after || sibling.get() == o;
          auto* picture = sibling->Get<platform::Image>();
          auto* rt = sibling->Get<platform::RectTransform>();
          if (!after || sibling.get() == o || !picture || picture->raycastTarget || !rt ||
              !picture->isActiveAndEnabled())
            continue;
          const Box rect = ScreenBoxOf(*rt);
          EXPECT_FALSE(rect.Overlaps(ink)) << path << " \"" << text << "\" inks " << ink.Text() << " under "
                                           << sibling->Path() << " " << rect.Text();
        }
      }
    }
  }
};

TEST_F(ScreensFitTest, StartUpScenesFitEveryWindow) {
  for (bool rus : {false, true}) {
    UseLanguage(rus);  // the scenes load in this language
    for (const Size s : kSizes) {
      WindowOf window(*this, s);
      platform::UiSystem& ui = window.ui;
      for (const char* scene : {"Startup", "GDPR", "AppodealDemo"}) {
        runtime_->LoadSceneNow(scene);
        runtime_->Frame(1.0f / 60);
        CheckFits(ui, s.w, s.h, scene);
      }
    }
  }
  UseLanguage(false);
}

TEST_F(ScreensFitTest, TheGarageFitsEveryWindowWithEachPanelOpen) {
  for (bool rus : {false, true}) {
    UseLanguage(rus);  // the scenes load in this language
    for (const Size s : kSizes) {
      WindowOf window(*this, s);
      platform::UiSystem& ui = window.ui;
      runtime_->LoadSceneNow("Garage");
      Run(4);
      CheckFits(ui, s.w, s.h, "garage, upgrades");
      auto* garage = platform::FindFirst<game::Garage>();
      ASSERT_NE(garage, nullptr);
      garage->SwitchCar(1);
      Run(1);
      ASSERT_TRUE(platform::FindByReference("Canvas/LockedInfo")->activeSelf());
      CheckFits(ui, s.w, s.h, "garage, a locked car");
      garage->SwitchCar(-1);
      garage->OpenMaps();
      Run(0.1f);
      CheckFits(ui, s.w, s.h, "garage, maps");
    }
  }
  UseLanguage(false);
}

TEST_F(ScreensFitTest, ALevelsHudPauseAndResultFitEveryWindow) {
  for (bool rus : {false, true}) {
    UseLanguage(rus);  // the scenes load in this language
    for (const Size s : kSizes) {
      WindowOf window(*this, s);
      platform::UiSystem& ui = window.ui;
      runtime_->LoadSceneNow("Map_1");
      Run(0.2f);
      CheckFits(ui, s.w, s.h, "level start");
      game::UI::ShowHud();
      Run(0.1f);
      CheckFits(ui, s.w, s.h, "HUD");
      game::UI* level = platform::FindFirst<game::UI>();
      ASSERT_NE(level, nullptr);
      level->Pause();
      runtime_->Frame(1.0f / 60);
      CheckFits(ui, s.w, s.h, "pause");
      level->Resume();
      game::UI::ShowLevelComplete();
      Run(0.1f);
      ASSERT_TRUE(level->resultShown());
      CheckFits(ui, s.w, s.h, "result");
    }
  }
  UseLanguage(false);
}

TEST_F(ScreensFitTest, TheSettingsScreenFitsEveryWindowInBothLanguagesWherePlayersOpenIt) {
  for (const Size s : kSizes) {
    WindowOf window(*this, s);
    platform::UiSystem& ui = window.ui;
    for (const char* scene : {"AppodealDemo", "Garage", "Map_1"}) {
      runtime_->LoadSceneNow(scene);
      Run(0.2f);
      for (bool rus : {false, true}) {
        game::Language::rus = rus;
        platform::SceneObject* panel = platform::FindByReference("Canvas/SettingsPanel");
        ASSERT_NE(panel, nullptr) << scene;
        panel->SetActive(true);  // its texts are written in the language as it shows
        runtime_->Frame(1.0f / 60);
        CheckFits(ui, s.w, s.h, std::string(scene) + (rus ? ", settings in Russian" : ", settings"));
        panel->SetActive(false);
      }
      game::Language::rus = false;
    }
  }
}

TEST_F(ScreensFitTest, TheLargestPedalsFitEveryWindowOnEitherSide) {
  for (const Size s : kSizes) {
    WindowOf window(*this, s);
    platform::UiSystem& ui = window.ui;
    runtime_->LoadSceneNow("Map_1");
    game::UI::ShowHud();
    for (bool left : {false, true}) {
      game::Settings settings;
      settings.pedalSize = game::kMaxPedalSize;
      settings.leftHanded = left;
      game::GameSettings::Use(settings);
      Run(0.1f);
      CheckFits(ui, s.w, s.h, left ? "HUD, largest pedals, left-handed" : "HUD, largest pedals");
    }
    game::GameSettings::Use(game::Settings{});
  }
}

}  // namespace
}  // namespace test
