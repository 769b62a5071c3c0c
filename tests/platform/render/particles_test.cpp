#include "platform/render/particles.h"

#include "platform/core/time.h"
#include "platform/render/trail.h"
#include "render_fixture.h"

namespace platform::test {
namespace {

class ParticleTest : public RenderTest {
 protected:
  ParticleEmitter* MakeBurst(int count, Vec2 lifetime, StopAction action = StopAction::None) {
    auto o = std::make_unique<SceneObject>("Burst");
    auto* e = o->Add<ParticleEmitter>();
    e->duration = 0.1f;
    e->rateOverTime = 0;
    e->bursts = {{0, count}};
    e->startLifetime = lifetime;
    e->startColorMin = {0.2f, 0.5f, 0.0f, 0.5f};
    e->startColorMax = {0.4f, 0.6f, 1.0f, 1.0f};
    e->stopAction = action;
    runtime->AddToScene(std::move(o));
    return e;
  }
  // Runs frames of `dt` real seconds until `seconds` of game time have passed.
  void RunGameTime(double seconds, float dt = 1.0f / 60) {
    double until = Time::now + seconds;
    while (Time::now < until - 1e-9) runtime->Frame(dt);
  }
};

TEST_F(ParticleTest, BurstLivesWithinItsLifetimeRange) {
  MakeCamera(5);
  auto* e = MakeBurst(50, {0.5f, 1.0f});
  RunGameTime(0.4);
  EXPECT_EQ(e->particleCount(), 50);
  EXPECT_TRUE(e->IsPlaying());
  for (const auto& p : e->particles()) {
    EXPECT_GE(p.lifetime, 0.5f);
    EXPECT_LE(p.lifetime, 1.0f);
    EXPECT_GE(p.color.r, 0.2f);
    EXPECT_LE(p.color.r, 0.4f);
    EXPECT_GE(p.color.g, 0.5f);
    EXPECT_LE(p.color.g, 0.6f);
    EXPECT_GE(p.color.b, 0.0f);
    EXPECT_LE(p.color.b, 1.0f);
    EXPECT_GE(p.color.a, 0.5f);
    EXPECT_LE(p.color.a, 1.0f);
  }
  RunGameTime(0.6 + 1.0 / 60);
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_FALSE(e->IsPlaying());
}

TEST_F(ParticleTest, SlowTimeStretchesLifetimeInFrameTime) {
  MakeCamera(5);
  Time::scale = 0.125f;
  auto* e = MakeBurst(50, {0.5f, 1.0f});
  // 4 s of real frames = 0.5 game seconds at 1/8 speed: all still alive (the shortest lives 0.5).
  for (int i = 0; i < 60 * 3; ++i) runtime->Frame(1.0f / 60);
  EXPECT_EQ(e->particleCount(), 50);
  // After 8 s of real time plus a frame, one game second has passed: all gone.
  for (int i = 0; i < 60 * 5 + 1; ++i) runtime->Frame(1.0f / 60);
  EXPECT_EQ(e->particleCount(), 0);
}

TEST_F(ParticleTest, StopActionsRunOnceStoppedAndEmpty) {
  MakeCamera(5);
  auto* destroyed = MakeBurst(5, {0.2f, 0.3f}, StopAction::Destroy);
  auto* disabled = MakeBurst(5, {0.2f, 0.3f}, StopAction::Disable);
  Ref<SceneObject> gone(&destroyed->object());
  Ref<SceneObject> off(&disabled->object());
  RunGameTime(0.2);
  EXPECT_TRUE(gone);
  RunGameTime(0.2);
  EXPECT_FALSE(gone);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->activeSelf());

  // Looping emitter stopped by hand: particles run out, then the object goes.
  auto* looping = MakeBurst(5, {0.2f, 0.2f}, StopAction::Destroy);
  looping->looping = true;
  Ref<SceneObject> loop(&looping->object());
  RunGameTime(1.0);
  ASSERT_TRUE(loop);
  EXPECT_GT(looping->particleCount(), 0);
  looping->Stop();
  RunGameTime(0.25);
  EXPECT_FALSE(loop);
}

TEST_F(ParticleTest, PlayOnAwakeRestartsOnEveryActivation) {
  MakeCamera(5);
  auto* e = MakeBurst(20, {5, 5});
  RunGameTime(0.5);
  EXPECT_EQ(e->particleCount(), 20);
  e->object().SetActive(false);
  e->object().SetActive(true);
  EXPECT_EQ(e->particleCount(), 0);  // cleared, the burst comes with the next frame
  EXPECT_TRUE(e->isEmitting());
  RunGameTime(0.1);
  EXPECT_EQ(e->particleCount(), 20);
}

TEST_F(ParticleTest, RateAndShapesAndMaxParticles) {
  MakeCamera(5);
  auto o = std::make_unique<SceneObject>("Stream");
  o->transform().SetLocalPosition({1, 2, 0});
  auto* e = o->Add<ParticleEmitter>();
  e->duration = 10;
  e->rateOverTime = 100;
  e->startLifetime = {5, 5};
  e->startSpeed = {0, 0};
  e->shape = EmitterShape::Box;
  e->boxSize = {2, 1};
  runtime->AddToScene(std::move(o));
  RunGameTime(0.5);
  EXPECT_NEAR(e->particleCount(), 50, 1);
  for (auto& p : e->particles()) {
    EXPECT_LE(std::fabs(p.position.x - 1), 1.0f + 1e-4f);
    EXPECT_LE(std::fabs(p.position.y - 2), 0.5f + 1e-4f);
  }
  e->maxParticles = 60;
  RunGameTime(0.5);
  EXPECT_EQ(e->particleCount(), 60);
}

TEST_F(ParticleTest, ParticlesAreDrawnAndCulledWithTheirBounds) {
  MakeCamera(5);
  auto* e = MakeBurst(30, {5, 5});
  e->startSpeed = {0, 0};
  e->startSize = {1, 1};
  e->startColorMin = e->startColorMax = kRed;
  RunGameTime(0.05);
  Pixels p = renderer->Capture();
  EXPECT_TRUE(Near(p.At(640, 360), kRed));
  EXPECT_TRUE(e->isVisible());
  e->transform().SetLocalPosition({50, 0, 0});  // particles stay where they were born (world space)
  RunGameTime(0.05);
  EXPECT_TRUE(e->isVisible());
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

TEST_F(RenderTest, TrailKeepsOnlyItsTimeAndDrawsBehindTheObject) {
  MakeCamera(5);
  auto o = std::make_unique<SceneObject>("Bullet");
  o->transform().SetLocalPosition({-4, 0, 0});
  auto* trail = o->Add<Trail>();
  trail->time = 0.25f;
  trail->width = 0.5f;
  trail->color = kRed;
  SceneObject* b = runtime->AddToScene(std::move(o));
  for (int i = 0; i < 30; ++i) {  // 6 units/s to the right for half a second
    b->transform().SetLocalPosition({-4 + 0.1f * (i + 1), 0, 0});
    Frames(1);
  }
  // Only the last quarter second remains: about 1.5 units behind the head at x = -1.
  Rect r;
  ASSERT_TRUE(trail->Bounds(r));
  EXPECT_NEAR(r.min.x + 0.25f, -1 - 1.5f, 0.15f);
  EXPECT_NEAR(r.max.x - 0.25f, -1, 1e-3f);
  Pixels p = renderer->Capture();
  EXPECT_GT(p.At(640 - static_cast<int>(1.3f * 72), 360).r, 0.3f);            // just behind the head: red
  EXPECT_TRUE(Near(p.At(640 - static_cast<int>(3 * 72), 360), kBackground));  // older points are gone
}

}  // namespace
}  // namespace platform::test
