/*
 * Builds a small gauge with a looping state and a one-shot state, then moves its Animator through
 * time and checks the resulting pose. Most tests call Advance directly with chosen steps, so each
 * expected angle follows from the keys by linear interpolation. The last one goes through the
 * runtime's frames instead, to cover time scale and reactivation.
 */
#include "platform/render/animator.h"

#include "platform/core/time.h"
#include "render_fixture.h"

namespace platform::test {
namespace {

// A key holds its value in a Color whatever the property: rotation and active use the first
// component, position the first three. The last field is the sprite, left empty here.
AnimKey Key(float t, Color v) { return {t, v, {}}; }

class AnimatorTest : public RenderTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the runtime and fills the catalog that the sprites below are
    // taken from.
    RenderTest::SetUp();
    auto o = std::make_unique<SceneObject>("Gauge");
    auto* needle = o->CreateChild("Needle");
    sprite = needle->Add<SpriteRenderer>();
    sprite->sprite = catalog.Get("c0");
    needle->CreateChild("Light");
    anim = o->Add<Animator>();
    AnimState idle{"Idle", true, 0, "", 1, {}};
    idle.tracks.push_back({"Needle", AnimProperty::Rotation, {Key(0, {0}), Key(1, {90})}});
    AnimState empty{"Empty", false, 0, "", 1, {}};
    empty.tracks.push_back({"Needle", AnimProperty::Rotation, {Key(0, {180}), Key(2, {200})}});
    empty.tracks.push_back({"Needle", AnimProperty::Color, {Key(0, {1, 1, 1, 1}), Key(1, {1, 0, 0, 1})}});
    empty.tracks.push_back({"Needle/Light", AnimProperty::Active, {Key(0, {0}), Key(0.5f, {1})}});
    empty.tracks.push_back({"", AnimProperty::Position, {Key(0, {0, 0, 0}), Key(2, {4, -2, 0})}});
    empty.tracks.push_back(
        {"Needle", AnimProperty::Sprite, {{0, {}, catalog.Get("c0")}, {1, {}, catalog.Get("c1")}}});
    anim->states = {idle, empty};
    // The fields are source state, trigger, target state and fade time. Trigger and target merely
    // share a name here.
    anim->transitions = {{"Idle", "Empty", "Empty", 0}};
    // The raw pointers taken above stay valid, because moving the unique_ptr hands over ownership
    // without moving the object.
    gauge = runtime->AddToScene(std::move(o));
  }
  Transform& Needle() { return *gauge->transform().Child("Needle"); }
  SceneObject* gauge = nullptr;
  Animator* anim = nullptr;
  SpriteRenderer* sprite = nullptr;
};

TEST_F(AnimatorTest, TracksInterpolateBetweenKeys) {
  EXPECT_EQ(anim->currentState(), "Idle");
  anim->Advance(0.25f);
  EXPECT_NEAR(Needle().localRotation(), 22.5f, 1e-3f);
  anim->Advance(0.5f);
  EXPECT_NEAR(Needle().localRotation(), 67.5f, 1e-3f);
  anim->Advance(0.5f);  // looped: 1.25 s is 0.25 s into the second cycle
  EXPECT_NEAR(Needle().localRotation(), 22.5f, 1e-3f);
}

TEST_F(AnimatorTest, TriggerStartsItsTransitionAndEveryTrackFollows) {
  anim->Advance(0.5f);
  anim->SetTrigger("Unrelated");
  anim->Advance(0.1f);
  EXPECT_EQ(anim->currentState(), "Idle");
  anim->SetTrigger("Empty");
  EXPECT_EQ(anim->currentState(), "Idle");  // waits for the next update
  // The step that fires the transition enters the new state at time 0. Had it also advanced, the
  // needle would read about 180.17 and miss the tolerance.
  anim->Advance(1.0f / 60);
  EXPECT_EQ(anim->currentState(), "Empty");
  EXPECT_FALSE(anim->IsTriggerSet("Empty"));
  EXPECT_NEAR(Needle().localRotation(), 180, 1e-3f);
  EXPECT_FALSE(Needle().Child("Light")->object().activeSelf());
  // Halfway through the two-second tracks: 180 + 20 / 2 = 190 degrees and x = 4 / 2 = 2. The
  // colour, light and sprite tracks have reached their last keys.
  anim->Advance(1.0f);
  EXPECT_NEAR(Needle().localRotation(), 190, 1e-3f);
  EXPECT_TRUE(Near(sprite->color, kRed));
  EXPECT_TRUE(Needle().Child("Light")->object().activeSelf());
  EXPECT_EQ(sprite->sprite.id(), "c1");
  EXPECT_NEAR(gauge->transform().localPosition().x, 2, 1e-3f);
  anim->Advance(5.0f);  // no loop: holds the last pose
  EXPECT_NEAR(Needle().localRotation(), 200, 1e-3f);
  EXPECT_TRUE(anim->stateFinished());
  // No transition from Empty on this trigger: it stays set and nothing changes.
  anim->SetTrigger("Empty");
  anim->Advance(0.1f);
  EXPECT_EQ(anim->currentState(), "Empty");
  EXPECT_TRUE(anim->IsTriggerSet("Empty"));
}

TEST_F(AnimatorTest, PlayRestartsAState) {
  anim->Play("Empty");
  anim->Advance(1.5f);
  EXPECT_NEAR(Needle().localRotation(), 195, 1e-3f);
  // Play applies the first pose at once, so the angle is checked without another Advance.
  anim->Play("Empty");
  EXPECT_NEAR(Needle().localRotation(), 180, 1e-3f);
  EXPECT_FLOAT_EQ(anim->stateTime(), 0);
  anim->Advance(0.5f);
  EXPECT_NEAR(Needle().localRotation(), 185, 1e-3f);
}

TEST_F(AnimatorTest, TimedTransitionFadesFromThePoseItLeft) {
  anim->transitions = {{"*", "Go", "Empty", 0.5f}};
  anim->Advance(0.5f);  // needle at 45
  anim->SetTrigger("Go");
  // A zero step consumes the trigger without moving time, so the fade starts exactly at the pose
  // it left.
  anim->Advance(0);
  EXPECT_TRUE(anim->inTransition());
  EXPECT_NEAR(Needle().localRotation(), 45, 1e-3f);
  // The target state keeps running during the fade: after 0.25 s it stands at 182.5, and the even
  // blend with 45 gives 113.75.
  anim->Advance(0.25f);  // halfway: between 45 and the state's 182.5
  EXPECT_NEAR(Needle().localRotation(), (45 + 182.5f) / 2, 0.01f);
  anim->Advance(0.25f);
  EXPECT_FALSE(anim->inTransition());
  EXPECT_NEAR(Needle().localRotation(), 185, 1e-3f);
}

TEST_F(AnimatorTest, RunsInGameTimeAndRestartsOnActivation) {
  Time::scale = 0.5f;
  for (int i = 0; i < 30; ++i) runtime->Frame(1.0f / 60);  // 0.25 s of game time
  EXPECT_NEAR(Needle().localRotation(), 22.5f, 0.01f);
  // Reactivation must rewind the state and apply its first key without waiting for a frame.
  gauge->SetActive(false);
  gauge->SetActive(true);
  EXPECT_NEAR(Needle().localRotation(), 0, 1e-3f);
}

}  // namespace
}  // namespace platform::test
