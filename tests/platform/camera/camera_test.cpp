#include "../render/render_fixture.h"
#include "platform/camera/cameras.h"
#include "platform/core/time.h"
#include "platform/render/sprite_renderer.h"

namespace platform::test {
namespace {

// Builds a scene in code for LoadSceneNow: a main camera with a controller and two virtual cameras.
class CodeScenes : public SceneSource {
 public:
  std::vector<std::string> names{"A", "B"};
  const std::vector<std::string>& buildList() const override { return names; }
  void Build(const std::string&, Scene& scene) override {
    auto cam = std::make_unique<SceneObject>("Main Camera");
    cam->tag = "MainCamera";
    cam->Add<Camera>();
    cam->Add<CameraController>()->defaultBlend = 1;
    scene.AddRoot(std::move(cam));
    for (auto [name, x, p] : {std::tuple{"Low", 0.0f, 5}, {"High", 10.0f, 20}}) {
      auto v = std::make_unique<SceneObject>(name);
      v->transform().SetLocalPosition({x, 0, 0});
      v->Add<VirtualCamera>()->SetPriority(p);
      scene.AddRoot(std::move(v));
    }
  }
};

class CameraTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RegisterCameraTypes();
    cameras =
        std::make_unique<CameraSystem>([this] { return renderer->width() / float(renderer->height()); });
    runtime->AddSubsystem(cameras.get());
    auto o = std::make_unique<SceneObject>("Main Camera");
    o->tag = "MainCamera";
    o->transform().SetLocalPosition({0, 0, -10});
    camera = o->Add<Camera>();
    controller = o->Add<CameraController>();
    controller->defaultBlend = 1;
    runtime->AddToScene(std::move(o));
  }
  void TearDown() override {
    runtime.reset();
    cameras.reset();
    RenderTest::TearDown();
  }
  VirtualCamera* MakeVcam(const std::string& name, Vec2 at, int priority, float size = 5) {
    auto o = std::make_unique<SceneObject>(name);
    o->transform().SetLocalPosition({at, 0});
    auto* v = o->Add<VirtualCamera>();
    v->SetPriority(priority);
    v->orthographicSize = size;
    runtime->AddToScene(std::move(o));
    return v;
  }
  Vec2 CamAt() { return camera->transform().position().xy(); }

  std::unique_ptr<CameraSystem> cameras;
  Camera* camera = nullptr;
  CameraController* controller = nullptr;
};

TEST_F(CameraTest, FirstFrameCutsToTheHighestOfThree) {
  MakeVcam("A", {-5, 0}, 10, 4);
  MakeVcam("B", {7, 3}, 15, 6);
  MakeVcam("C", {2, 2}, 12, 8);
  Frames(1);
  EXPECT_FALSE(controller->isBlending());
  EXPECT_EQ(controller->liveCamera()->object().name, "B");
  EXPECT_NEAR(CamAt().x, 7, 1e-4f);
  EXPECT_NEAR(CamAt().y, 3, 1e-4f);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 6);
  EXPECT_FLOAT_EQ(camera->transform().position().z, -10);  // depth kept
}

TEST_F(CameraTest, RaisingAnotherBlendsOverTheDefaultTimeWithEaseInOut) {
  MakeVcam("Main", {0, 0}, 10, 5);
  VirtualCamera* enemy = MakeVcam("Enemy", {10, 0}, 9, 9);
  Frames(1);
  ASSERT_EQ(controller->liveCamera()->object().name, "Main");
  enemy->SetPriority(12);
  Frames(1);  // the blend starts
  EXPECT_TRUE(controller->isBlending());
  EXPECT_FLOAT_EQ(controller->blendDuration(), 1);
  EXPECT_NEAR(CamAt().x, 0, 1e-4f);
  Frames(30);  // half a second into the one-second blend
  EXPECT_TRUE(controller->isBlending());
  EXPECT_NEAR(controller->blendElapsed(), 0.5f, 1e-4f);
  EXPECT_NEAR(controller->blendCurve()(0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(CamAt().x, 5, 1e-3f);
  EXPECT_NEAR(camera->orthographicSize, 7, 1e-3f);
  // Eased: slow at both ends.
  auto curve = controller->blendCurve();
  EXPECT_LT(curve(0.1f), 0.1f);
  EXPECT_GT(curve(0.9f), 0.9f);
  EXPECT_FLOAT_EQ(curve(0), 0);
  EXPECT_FLOAT_EQ(curve(1), 1);
  Frames(30);
  EXPECT_FALSE(controller->isBlending());
  EXPECT_NEAR(CamAt().x, 10, 1e-4f);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 9);
}

TEST_F(CameraTest, BlendRunsInGameTime) {
  MakeVcam("Main", {0, 0}, 10);
  VirtualCamera* other = MakeVcam("Other", {10, 0}, 9);
  Frames(1);
  Time::scale = 0.5f;
  other->SetPriority(11);
  Frames(1);
  Frames(60);  // one real second = half a game second
  EXPECT_TRUE(controller->isBlending());
  EXPECT_NEAR(controller->blendElapsed(), 0.5f, 1e-4f);
}

TEST_F(CameraTest, TiesGoToTheLatestActivatedButTheSamePriorityIsNoActivation) {
  VirtualCamera* a = MakeVcam("A", {0, 0}, 10);
  VirtualCamera* b = MakeVcam("B", {5, 0}, 10);
  controller->defaultBlend = 0;  // cuts, so the live camera shows at once
  Frames(1);
  EXPECT_EQ(controller->liveCamera(), b);
  a->SetPriority(10);  // unchanged: B stays
  Frames(1);
  EXPECT_EQ(controller->liveCamera(), b);
  a->SetPriority(9);
  a->SetPriority(10);  // a real change: A is now the latest
  Frames(1);
  EXPECT_EQ(controller->liveCamera(), a);
  b->object().SetActive(false);
  b->object().SetActive(true);  // re-enabled: activated last
  Frames(1);
  EXPECT_EQ(controller->liveCamera(), b);
  b->SetEnabled(false);  // disabled cameras never show
  Frames(1);
  EXPECT_EQ(controller->liveCamera(), a);
}

TEST_F(CameraTest, TargetGroupOfTwoFramesBoth) {
  auto car = std::make_unique<SceneObject>("Car");
  car->transform().SetLocalPosition({0, 0, 0});
  auto enemy = std::make_unique<SceneObject>("Enemy");
  enemy->transform().SetLocalPosition({30, 4, 0});
  SceneObject* c = runtime->AddToScene(std::move(car));
  SceneObject* e = runtime->AddToScene(std::move(enemy));
  auto g = std::make_unique<SceneObject>("Group");
  auto* group = g->Add<TargetGroup>();
  group->members = {{Ref<SceneObject>(c), 10, 5}, {Ref<SceneObject>(e), 3, 5}};
  SceneObject* go = runtime->AddToScene(std::move(g));
  VirtualCamera* v = MakeVcam("GroupCam", {0, 0}, 20);
  v->follow = Ref<SceneObject>(go);
  Frames(1);
  // Weighted centre: (0*10 + 30*3) / 13.
  EXPECT_NEAR(group->Centre().x, 90.0f / 13, 1e-4f);
  EXPECT_NEAR(CamAt().x, 90.0f / 13, 1e-4f);
  Rect view = camera->ViewRect(1280, 720);
  for (SceneObject* m : {c, e}) {
    Vec2 p = m->transform().position().xy();
    EXPECT_TRUE(view.Contains(p - Vec2{5, 5}) && view.Contains(p + Vec2{5, 5})) << m->name;
  }
  // Tight: some member touches an edge of the view.
  EXPECT_NEAR(view.max.x, 35, 1e-3f);
  // Smaller radii tighten the framing.
  float before = camera->orthographicSize;
  for (auto& m : group->members) m.radius = 1;
  Frames(1);
  EXPECT_LT(camera->orthographicSize, before);
}

TEST_F(CameraTest, FollowDampingApproachesTheTarget) {
  auto t = std::make_unique<SceneObject>("Car");
  SceneObject* car = runtime->AddToScene(std::move(t));
  VirtualCamera* v = MakeVcam("Follow", {0, 0}, 10);
  v->follow = Ref<SceneObject>(car);
  v->offset = {2, 1};
  v->followDamping = 0.5f;
  Frames(1);
  EXPECT_NEAR(CamAt().x, 2, 1e-4f);  // the first update cuts: no damping
  car->transform().SetLocalPosition({10, 0, 0});
  Frames(6);
  float x = CamAt().x;
  EXPECT_GT(x, 2);
  EXPECT_LT(x, 12);
  Frames(300);
  EXPECT_NEAR(CamAt().x, 12, 0.01f);
  EXPECT_NEAR(CamAt().y, 1, 0.01f);
}

TEST_F(CameraTest, FirstUpdateAfterASceneLoadCuts) {
  CodeScenes scenes;
  runtime->SetSceneSource(&scenes);
  runtime->LoadSceneNow("A");
  Frames(1);
  auto* ctrl = FindFirst<CameraController>();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_FALSE(ctrl->isBlending());
  EXPECT_NEAR(ctrl->transform().position().x, 10, 1e-4f);
  // Mid-blend, then a reload: the new scene's first frame shows its camera at once.
  FindByName("Low")->Get<VirtualCamera>()->SetPriority(30);
  Frames(10);
  EXPECT_TRUE(ctrl->isBlending());
  runtime->LoadSceneNow("B");
  Frames(1);
  ctrl = FindFirst<CameraController>();
  EXPECT_FALSE(ctrl->isBlending());
  EXPECT_NEAR(ctrl->transform().position().x, 10, 1e-4f);
  runtime->SetSceneSource(nullptr);
}

TEST_F(CameraTest, GroupFramingCentresOnTheBoxOfTheCirclesWithinTheLensLimits) {
  auto add = [&](const char* name, Vec2 at) {
    auto o = std::make_unique<SceneObject>(name);
    o->transform().SetLocalPosition({at, 0});
    return runtime->AddToScene(std::move(o));
  };
  SceneObject* car = add("Car", {0, 0});
  SceneObject* point = add("Point", {15, 3});
  auto g = std::make_unique<SceneObject>("Group");
  auto* group = g->Add<TargetGroup>();
  group->members = {{Ref<SceneObject>(car), 0.5f, 50}, {Ref<SceneObject>(point), 0.5f, 30}};
  SceneObject* go = runtime->AddToScene(std::move(g));
  VirtualCamera* v = MakeVcam("GroupCam", {0, 0}, 20);
  v->follow = Ref<SceneObject>(go);
  struct Case {
    GroupCentre mode;
    float radius, min, max;
    Vec2 centre;
    float size;
  };
  const Case cases[] = {
      // The weighted mean, framed whole: the car's circle reaches 50 up and down.
      {GroupCentre::Average, 0, 0, 0, {7.5f, 1.5f}, 51.5f},
      // The car's wide circle holds the point's: the box is the car's circle, centred on the car.
      {GroupCentre::BoundingBox, 0, 0, 0, {0, 0}, 50},
      // The lens opens no wider than its maximum ...
      {GroupCentre::BoundingBox, 0, 0, 13, {0, 0}, 13},
      // ... and no narrower than its minimum; small circles put the box's middle between the two.
      {GroupCentre::BoundingBox, 1, 12, 13, {7.5f, 1.5f}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    group->centreMode = c.mode;
    if (c.radius > 0)
      for (auto& m : group->members) m.radius = c.radius;
    v->minOrthographicSize = c.min;
    v->maxOrthographicSize = c.max;
    Frames(1);
    EXPECT_NEAR(CamAt().x, c.centre.x, 1e-3f);
    EXPECT_NEAR(CamAt().y, c.centre.y, 1e-3f);
    EXPECT_NEAR(camera->orthographicSize, c.size, 1e-3f);
  }
}

TEST_F(CameraTest, AFillViewSpriteCoversTheWholeViewHoweverWideTheLensOpens) {
  camera->background = kBackground;
  auto sky = std::make_unique<SceneObject>("Sky");
  auto* sprite = sky->Add<SpriteRenderer>();
  sprite->sprite = catalog.Get("c0");  // 1 m square, red
  sky->Add<FillView>()->margin = 1.05f;
  runtime->AddToScene(std::move(sky));
  VirtualCamera* v = MakeVcam("Lens", {3, -2}, 20, 2);
  for (float size : {2.0f, 7.5f, 60.0f}) {
    SCOPED_TRACE(size);
    v->orthographicSize = size;
    Frames(1);
    Rect view = camera->ViewRect(1280, 720), bounds;
    ASSERT_TRUE(sprite->Bounds(bounds));
    EXPECT_NEAR(bounds.min.x, view.min.x - 0.05f * (view.max.x - view.min.x) / 2, 1e-3f * size);
    EXPECT_NEAR(bounds.max.y, view.max.y + 0.05f * size, 1e-3f * size);
    EXPECT_NEAR(bounds.max.x, view.max.x + 0.05f * (view.max.x - view.min.x) / 2, 1e-3f * size);
    EXPECT_NEAR(bounds.min.y, view.min.y - 0.05f * size, 1e-3f * size);
    // Every corner of the frame shows the sprite, none the clear colour (the software renderer leaves
    // the frame's last column and row to the clear colour whatever is drawn: one pixel in).
    Pixels px = renderer->Capture();
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : {std::pair{0, 0}, {1278, 0}, {0, 718}, {1278, 718}, {640, 360}})
      EXPECT_GT(px.At(x, y).r, 0.9f) << x << ", " << y;
  }
}

}  // namespace
}  // namespace platform::test
