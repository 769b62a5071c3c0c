// The pager: one page shown at a time, every page reached forwards and backwards, the arrows stopping at
// the ends (or going round), and the arrows pressed by a finger, the menu focus and an action's key.
#include "platform/ui/pager.h"

#include <string>

#include "../render/render_fixture.h"
#include "platform/core/input.h"
#include "platform/ui/input_map.h"
#include "platform/ui/ui_system.h"

namespace platform::test {
namespace {

class PagerTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RegisterUiTypes();
    Keyboard::Reset();
    InputMap::Reset();
    InputMap::Bind("pageNext", {Key::PadRightShoulder});
    ui = std::make_unique<UiSystem>(renderer.get());
    runtime->AddSubsystem(ui.get());
    MakeCamera(5);
  }
  void TearDown() override {
    runtime.reset();
    ui.reset();
    InputMap::Reset();
    Keyboard::Reset();
    RenderTest::TearDown();
  }

  /// A canvas with `pages` pages under a pager, the arrows left and right of them and a page label.
  Pager& Make(int pages, bool wrap) {
    auto root = std::make_unique<SceneObject>("Menu");
    root->Add<Canvas>();
    root->Add<RectTransform>();
    auto element = [](SceneObject* parent, const std::string& name, Vec2 at, Vec2 size) {
      SceneObject* o = parent->CreateChild(name);
      auto* rt = o->Add<RectTransform>();
      rt->sizeDelta = size;
      rt->SetAnchoredPosition(at);
      return o;
    };
    SceneObject* holder = element(root.get(), "Pages", {0, 0}, {800, 400});
    for (int p = 0; p < pages; ++p) element(holder, "Page" + std::to_string(p), {0, 0}, {800, 400});
    auto arrow = [&](const char* name, float x, const char* operation) {
      SceneObject* o = element(root.get(), name, {x, 0}, {120, 120});
      o->Add<Image>()->color = kRed;
      auto* b = o->Add<Button>();
      b->onClick = {{Ref<SceneObject>(holder), operation, ""}};
      return b;
    };
    auto* pager = holder->Add<Pager>();
    pager->wrap = wrap;
    pager->prev = Ref<Button>(arrow("Prev", -600, "Prev"));
    pager->next = Ref<Button>(arrow("Next", 600, "Next"));
    pager->next->object().Add<ActionButton>()->actions = {"pageNext"};
    pager->label = Ref<Text>(element(root.get(), "Label", {0, -300}, {300, 60})->Add<Text>());
    pager->stoppedColor = kBlue;
    runtime->AddToScene(std::move(root));
    Frames(1);
    return *pager;
  }
  /// The pages shown, by index, as "0" or "2" ("" for none, "0,1" for two).
  static std::string Shown(Pager& pager) {
    std::string out;
    for (std::size_t i = 0; i < pager.transform().childCount(); ++i)
      if (pager.transform().Child(i)->object().activeSelf())
        out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
  }
  void TapAt(Button* b) {
    ui->Layout();
    const Vec2 at = b->object().Get<RectTransform>()->ScreenCentre();
    ui->QueuePointerDown(1, at);
    ui->QueuePointerUp(1, at);
    Frames(1);
  }
  void TapKey(Key k) {
    Keyboard::QueueDown(k);
    Frames(1);
    Keyboard::QueueUp(k);
    Frames(1);
  }

  std::unique_ptr<UiSystem> ui;
};

TEST_F(PagerTest, OnePageAtATimeEveryPageForwardsAndBackwardsStoppingOrGoingRoundAtTheEnds) {
  struct Case {
    bool wrap;
    // The page shown after each Next from the first page, then after each Prev.
    const char* forwards;
    const char* backwards;
  };
  for (const Case& c : {Case{false, "1234", "3210"}, Case{true, "12340", "43210"}}) {
    SCOPED_TRACE(c.wrap ? "going round" : "stopping");
    Pager& pager = Make(5, c.wrap);
    ASSERT_EQ(pager.pageCount(), 5);
    EXPECT_EQ(Shown(pager), "0") << "the first page opens";
    EXPECT_EQ(pager.label->text, "1 / 5");
    EXPECT_EQ(pager.prev->interactable, c.wrap) << "no way back from the first page unless going round";
    EXPECT_TRUE(pager.next->interactable);
    auto walk = [&](const char* expected, void (Pager::*step)()) {
      for (const char* p = expected; *p; ++p) {
        (pager.*step)();
        const int page = *p - '0';
        EXPECT_EQ(Shown(pager), std::string(1, *p)) << "one page at a time";
        EXPECT_EQ(pager.page(), page);
        EXPECT_EQ(pager.label->text, std::to_string(page + 1) + " / 5");
      }
    };
    walk(c.forwards, &Pager::Next);
    if (!c.wrap) {
      // The last page: Next stops there, and its arrow shows it.
      EXPECT_FALSE(pager.next->interactable);
      EXPECT_EQ(pager.next->object().Get<Image>()->color, kBlue);
      EXPECT_TRUE(pager.prev->interactable);
      EXPECT_EQ(pager.prev->object().Get<Image>()->color, pager.arrowColor);
      pager.Next();
      EXPECT_EQ(Shown(pager), "4");
    }
    walk(c.backwards, &Pager::Prev);
    if (!c.wrap) {
      EXPECT_FALSE(pager.prev->interactable);
      EXPECT_TRUE(pager.next->interactable);
      pager.Prev();
      EXPECT_EQ(Shown(pager), "0");
    }
    // A page asked for by number is clamped to the pages.
    pager.ShowPage(9);
    EXPECT_EQ(Shown(pager), "4");
    pager.ShowPage(-1);
    EXPECT_EQ(Shown(pager), "0");
    Destroy(pager.object().parent());
    Frames(1);
  }
  // One page: neither arrow leads anywhere, going round or not.
  Pager& single = Make(1, true);
  single.Next();
  EXPECT_EQ(Shown(single), "0");
  EXPECT_FALSE(single.prev->interactable);
  EXPECT_FALSE(single.next->interactable);
}

TEST_F(PagerTest, TheArrowsTakeFingersTheFocusAndTheirKeysAndAStoppedArrowPassesTheFocusOn) {
  Pager& pager = Make(3, false);
  Button* prev = pager.prev.get();
  Button* next = pager.next.get();
  // A finger on a stopped arrow turns no page.
  TapAt(prev);
  EXPECT_EQ(Shown(pager), "0");
  TapAt(next);
  EXPECT_EQ(Shown(pager), "1");

  // The pad: the focus walks onto the right arrow and A turns the pages.
  TapKey(Key::PadRight);  // shows the focus on the first button
  for (int i = 0; i < 3 && ui->focused() != next; ++i) TapKey(Key::PadRight);
  ASSERT_EQ(ui->focused(), next);
  TapKey(Key::PadA);
  EXPECT_EQ(Shown(pager), "2");
  EXPECT_EQ(ui->focused(), prev) << "the stopped arrow hands the focus to the other one";
  TapKey(Key::PadA);
  TapKey(Key::PadA);
  EXPECT_EQ(Shown(pager), "0");
  EXPECT_EQ(ui->focused(), next);

  // The shoulder button of the arrow's action turns the page as a tap does, and stops at the end.
  for (const char* expected : {"1", "2", "2"}) {
    TapKey(Key::PadRightShoulder);
    EXPECT_EQ(Shown(pager), expected);
  }
}

}  // namespace
}  // namespace platform::test
