#include <gtest/gtest.h>

#include "fixture.h"

using platform::Ref;
using platform::SceneObject;
using test::Probe;
using test::Take;
using Events = std::vector<std::string>;

class Lifecycle : public test::CoreTest {};

TEST_F(Lifecycle, OrderAcrossASceneLoad) {
  std::string sceneAtCreate;
  Probe::onAnyCreate = [&](Probe& p) {
    if (p.label == "new") sceneAtCreate = platform::ActiveSceneName();
  };
  rt.LoadSceneNow("Lifecycle");
  // The parent's OnCreate reaches the child's component before the child's own OnCreate ran.
  EXPECT_EQ(Take(), (Events{"parent:OnCreate", "child:Touch(created=no)", "parent:OnEnable", "child:OnCreate",
                            "child:OnEnable"}));

  Frames(1);  // 1/60 s: no fixed step yet
  EXPECT_EQ(Take(), (Events{"parent:OnBegin(value=0)", "child:OnBegin(value=0)", "parent:OnFrame", "child:OnFrame",
                            "parent:OnLateFrame", "child:OnLateFrame"}));
  Frames(1);  // 2/60 s: one step of 0.02
  EXPECT_EQ(Take(), (Events{"parent:OnPhysicsStep", "child:OnPhysicsStep", "parent:OnFrame", "child:OnFrame",
                            "parent:OnLateFrame", "child:OnLateFrame"}));

  platform::LoadScene("Second");
  EXPECT_EQ(platform::ActiveSceneName(), "Lifecycle");  // deferred to the end of the frame
  Probe::quiet = true;
  Frames(1);
  // Every old object goes (the never-activated sleeper too), then the new scene is created.
  EXPECT_EQ(Take(), (Events{"parent:OnDisable", "parent:OnDestroy", "child:OnDisable", "child:OnDestroy",
                            "sleeper:OnDestroy", "new:OnCreate", "new:OnEnable"}));
  EXPECT_EQ(sceneAtCreate, "Second");
  EXPECT_EQ(platform::ActiveSceneIndex(), 1);
  Frames(1);
  EXPECT_EQ(Take(), (Events{"new:OnBegin(value=0)"}));
}

TEST_F(Lifecycle, DeactivatingAndReactivatingASubtree) {
  rt.LoadSceneNow("Lifecycle");
  Frames(2);
  Take();
  SceneObject* parent = platform::FindByName("Parent");
  ASSERT_NE(parent, nullptr);
  parent->SetActive(false);
  EXPECT_EQ(Take(), (Events{"parent:OnDisable", "child:OnDisable"}));
  EXPECT_EQ(platform::FindByName("Child"), nullptr);  // lookups see active objects only
  Frames(3);
  EXPECT_TRUE(Take().empty());

  parent->SetActive(true);  // no second OnCreate, no second OnBegin
  EXPECT_EQ(Take(), (Events{"parent:OnEnable", "child:OnEnable"}));

  // An object that was inactive from the start is created at its first activation.
  Probe::quiet = true;
  parent->transform().Child("Sleeper")->object().SetActive(true);
  EXPECT_EQ(Take(), (Events{"sleeper:OnCreate", "sleeper:OnEnable"}));
  Frames(1);
  EXPECT_EQ(Take(), (Events{"sleeper:OnBegin(value=0)"}));

  // Disabling one component leaves its object's other hooks alone.
  Probe* child = parent->FindInChildren<Probe>(false);
  ASSERT_EQ(child->label, "parent");
  child->SetEnabled(false);
  EXPECT_EQ(Take(), (Events{"parent:OnDisable"}));
  child->SetEnabled(true);
  EXPECT_EQ(Take(), (Events{"parent:OnEnable"}));
}

TEST_F(Lifecycle, ComponentAddedAtRunTime) {
  rt.LoadSceneNow("Empty");
  SceneObject* o = MakeObject("Host");
  Probe* p = o->Add<Probe>();
  // Created and enabled before Add returns...
  EXPECT_EQ(Take(), (Events{"probe:OnCreate", "probe:OnEnable"}));
  // ...and begun only before its first frame, so the caller's settings are seen there.
  p->value = 7;
  Frames(1);
  EXPECT_EQ(Take(), (Events{"probe:OnBegin(value=7)", "probe:OnFrame", "probe:OnLateFrame"}));

  // On an inactive object nothing runs until it is activated.
  SceneObject* idle = MakeObject("Idle");
  idle->SetActive(false);
  idle->Add<Probe>()->label = "idle";
  EXPECT_TRUE(Take().empty());
  idle->SetActive(true);
  EXPECT_EQ(Take(), (Events{"idle:OnCreate", "idle:OnEnable"}));
}

TEST_F(Lifecycle, CopyingATemplateUnderActiveAndInactiveParents) {
  rt.LoadSceneNow("Empty");
  const SceneObject& rig = content.Template("Rig");
  EXPECT_TRUE(Take().empty());  // templates get no callbacks

  SceneObject* active = MakeObject("Active");
  SceneObject* copy = platform::Instantiate(rig, active->transform());
  EXPECT_EQ(Take(), (Events{"rig:OnCreate", "rig:OnEnable", "arm:OnCreate", "arm:OnEnable"}));
  EXPECT_EQ(copy->name, "Rig(Clone)");
  EXPECT_EQ(copy->transform().localPosition(), (platform::Vec3{1, 2, 0.5f}));  // the template's local placement

  SceneObject* inactive = MakeObject("Inactive");
  inactive->SetActive(false);
  platform::Instantiate(rig, inactive->transform());
  EXPECT_TRUE(Take().empty());
  inactive->SetActive(true);
  EXPECT_EQ(Take(), (Events{"rig:OnCreate", "rig:OnEnable", "arm:OnCreate", "arm:OnEnable"}));

  // At the top level, at a world pose set before OnCreate runs.
  platform::Vec3 seen;
  Probe::onAnyCreate = [&](Probe& p) {
    if (p.label == "rig") seen = p.transform().position();
  };
  platform::Instantiate(rig, platform::Vec3{10, -2, 0}, 45);
  EXPECT_EQ(seen, (platform::Vec3{10, -2, 0}));
}

TEST_F(Lifecycle, DestroyingInsideOnFrame) {
  rt.LoadSceneNow("Empty");
  SceneObject* a = MakeObject("A");
  SceneObject* b = MakeObject("B");
  b->CreateChild("BChild");
  Probe* pa = a->Add<Probe>();
  pa->label = "a";
  Probe* pb = b->Add<Probe>();
  pb->label = "b";
  Ref<SceneObject> refB(b);
  Ref<Probe> refProbeB(pb);
  Ref<SceneObject> refChild(&b->transform().Child(0)->object());
  Frames(1);
  Take();

  bool answeredDuringFrame = false;
  pa->onFrame = [&](Probe&) {
    platform::Destroy(refB.get());
    // Still answers until the end of the frame.
    answeredDuringFrame = refB && refB->name == "B" && refProbeB && refB->destroyPending();
  };
  Frames(1);
  EXPECT_TRUE(answeredDuringFrame);
  EXPECT_EQ(Take(), (Events{"a:OnPhysicsStep", "b:OnPhysicsStep", "a:OnFrame", "b:OnFrame", "a:OnLateFrame",
                            "b:OnLateFrame", "b:OnDisable", "b:OnDestroy"}));
  EXPECT_FALSE(refB);
  EXPECT_FALSE(refProbeB);
  EXPECT_FALSE(refChild);
  EXPECT_EQ(platform::FindByName("B"), nullptr);
  EXPECT_EQ(platform::ToString(refB), "null");

  // Destroying oneself: the rest of the frame still runs, the component goes at its end.
  Ref<Probe> refA(pa);
  pa->onFrame = [](Probe& self) { platform::Destroy(&self.object()); };
  Frames(1);
  EXPECT_FALSE(refA);
  EXPECT_EQ(Take(), (Events{"a:OnPhysicsStep", "a:OnFrame", "a:OnLateFrame", "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(Lifecycle, RemovingAComponentIsDeferred) {
  rt.LoadSceneNow("Empty");
  SceneObject* o = MakeObject("O");
  Probe* p = o->Add<Probe>();
  Ref<Probe> ref(p);
  Take();
  platform::Destroy(p);
  EXPECT_TRUE(ref);
  Probe::quiet = true;
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->Get<Probe>(), nullptr);
  // It was still alive during that frame, so its OnBegin came first.
  EXPECT_EQ(Take(), (Events{"probe:OnBegin(value=0)", "probe:OnDisable", "probe:OnDestroy"}));
}

TEST_F(Lifecycle, LookupsFollowHierarchyOrderAndMatchSubclasses) {
  rt.LoadSceneNow("Lifecycle");
  auto all = platform::FindAll<Probe>();
  ASSERT_EQ(all.size(), 2u);  // the inactive sleeper is not found
  EXPECT_EQ(all[0]->label, "parent");
  EXPECT_EQ(all[1]->label, "child");
  EXPECT_EQ(platform::FindFirst<platform::Behaviour>(), all[0]);
  SceneObject* parent = platform::FindByName("Parent");
  EXPECT_EQ(parent->FindAllInChildren<Probe>(true).size(), 3u);
  EXPECT_EQ(parent->transform().Child("Child")->SiblingIndex(), 0u);
  EXPECT_EQ(platform::FindByReference("Parent/Child"), &parent->transform().Child(0)->object());
  EXPECT_EQ(platform::FindByReference("@Probe"), parent);
  EXPECT_EQ(platform::FindByReference("Nobody"), nullptr);
}
