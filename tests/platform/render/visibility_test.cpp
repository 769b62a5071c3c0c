// Visibility keeps renderers' bounds between frames: whatever moves (the renderer, a parent, a
// grandparent, the camera), whatever is re-parented, swapped or added, each frame's result must be
// what fresh bounds give.
#include <functional>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace platform::test {
namespace {

// Fixture whose helpers build small hierarchies and recompute bounds independently, so that a kept
// result gone stale shows up as a difference.
class Visibility : public RenderTest {
 protected:
  // `at` is local to the parent, so the world place follows the ancestors: {3, 0, 0} under an arm
  // at x 20 lands at x 23.
  SpriteRenderer* Under(SceneObject* parent, const std::string& name, Vec3 at) {
    SceneObject* o = parent->CreateChild(name);
    o->transform().SetLocalPosition(at);
    auto* r = o->Add<SpriteRenderer>();
    r->sprite = catalog.Get("c0");
    return r;
  }
  // After a frame, each renderer's visibility and kept bounds against freshly computed ones.
  void ExpectAsFreshBounds() {
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const Rect view = cam->ViewRect(renderer->width(), renderer->height());
    int seen = 0;
    for (SpriteRenderer* r : FindAll<SpriteRenderer>()) {
      if (!r->isActiveAndEnabled()) continue;
      Rect fresh{}, kept{};
      const bool has = r->Bounds(fresh);
      // Both calls must agree on whether there are bounds at all; on a mismatch the ASSERT leaves
      // only this helper, and the calling test goes on.
      ASSERT_EQ(r->CurrentBounds(kept), has) << r->object().Path();
      if (has) {
        EXPECT_FLOAT_EQ(kept.min.x, fresh.min.x) << r->object().Path();
        EXPECT_FLOAT_EQ(kept.min.y, fresh.min.y) << r->object().Path();
        EXPECT_FLOAT_EQ(kept.max.x, fresh.max.x) << r->object().Path();
        EXPECT_FLOAT_EQ(kept.max.y, fresh.max.y) << r->object().Path();
      }
      // A renderer without bounds, such as one whose sprite was taken away, must count as not
      // visible; `fresh` is then not looked at.
      EXPECT_EQ(r->isVisible(), has && fresh.Overlaps(view)) << r->object().Path();
      seen += r->isVisible();
    }
    (void)seen;
  }
};

TEST_F(Visibility, KeptBoundsFollowEveryMove) {
  MakeCamera(5);  // sees x in [-8.9, 8.9], y in [-5, 5]
  SceneObject* root = runtime->AddToScene(std::make_unique<SceneObject>("Root"));
  SceneObject* arm = root->CreateChild("Arm");
  SpriteRenderer* hand = Under(arm, "Hand", {3, 0, 0});
  SpriteRenderer* near = Under(root, "Near", {0, 0, 0});
  SpriteRenderer* lone = MakeSprite("c1", {7, 3, 0}, 0, "Lone");
  Frames(1);
  ExpectAsFreshBounds();
  ASSERT_TRUE(hand->isVisible());

  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<bool()> check;  // a plain fact about the result, beside the comparison
  };
  // The steps build on each other: the lambdas run later, in the loop, each on the scene the
  // previous one left, so reordering them changes what the checks should see.
  const std::vector<Step> steps = {
      {"nothing moves", [] {}, [&] { return hand->isVisible() && near->isVisible(); }},
      {"the renderer itself moves out",
       [&] {
         hand->transform().SetLocalPosition({30, 0, 0});
       },
       [&] { return !hand->isVisible(); }},
      {"the renderer comes back",
       [&] {
         hand->transform().SetLocalPosition({3, 0, 0});
       },
       [&] { return hand->isVisible(); }},
      {"the parent moves",
       [&] {
         // Hand goes to 20 + 3 = 23, beyond 8.9, through its parent alone; Near hangs from the
         // root and stays at 0.
         arm->transform().SetLocalPosition({20, 0, 0});
       },
       [&] { return !hand->isVisible() && near->isVisible(); }},
      {"the grandparent moves back",
       [&] {
         // -20 + 20 + 3 = 3 brings Hand back, while Near lands on -20.
         root->transform().SetLocalPosition({-20, 0, 0});
       },
       [&] { return hand->isVisible() && !near->isVisible(); }},
      {"the grandparent turns", [&] { root->transform().SetLocalRotation(90); },
       [&] { return !hand->isVisible(); }},
      {"the grandparent scales",
       [&] {
         // Turn and move are undone first, leaving the scale to decide: 0.2 * (20 + 3) = 4.6,
         // inside the view although the arm still stands at 20.
         root->transform().SetLocalRotation(0);
         root->transform().SetLocalPosition({0, 0, 0});
         root->transform().SetLocalScale({0.2f, 0.2f, 1});
       },
       [&] { return hand->isVisible(); }},
      {"the renderer is re-parented without keeping its world placement",
       [&] { hand->transform().SetParent(nullptr, false); }, [&] { return hand->isVisible(); }},
      {"re-parented under a far object",
       [&] {
         // Near's local position is still 0, so under Lone it takes over x 40.
         lone->transform().SetLocalPosition({40, 0, 0});
         near->transform().SetParent(&lone->transform(), false);
       },
       [&] { return !near->isVisible() && !lone->isVisible(); }},
      {"the sprite changes", [&] { hand->sprite = catalog.Get("c2"); }, [&] { return hand->isVisible(); }},
      {"the sprite goes", [&] { hand->sprite = {}; }, [&] { return !hand->isVisible(); }},
      {"objects appear",
       [&] {
         hand->sprite = catalog.Get("c0");
         Under(arm, "New", {0, 1, 0});
         MakeSprite("c0", {-8.5f, 0, 0}, 0, "Edge");
       },
       [] { return true; }},
      {"the camera moves",
       [&] {
         // The view becomes about [31.1, 48.9] in x, so Lone and Near at 40 enter it without
         // moving, and Hand at 3 drops out.
         Camera::main()->transform().SetLocalPosition({40, 0, -10});
       },
       [&] { return lone->isVisible() && near->isVisible() && !hand->isVisible(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Exactly one frame lies between change and comparison, so a result that arrives a frame late
    // fails.
    Frames(1);
    ExpectAsFreshBounds();
    EXPECT_TRUE(step.check());
  }
}

}  // namespace
}  // namespace platform::test
