#include <gtest/gtest.h>

#include "fixture.h"

using platform::SceneObject;
using test::Probe;

class Copies : public test::CoreTest {};

TEST_F(Copies, ReferencesInsideTheTemplateFollowTheCopy) {
  rt.LoadSceneNow("Empty");
  const SceneObject& rig = content.Template("Rig");
  SceneObject* copy = platform::Instantiate(rig, platform::Vec2{0, 0}, 0);
  EXPECT_EQ(copy->name, "Rig(Clone)");
  EXPECT_EQ(copy->tag, "RIG");
  EXPECT_EQ(copy->layer, 12);  // given by layer name in the template

  Probe* root = copy->Get<Probe>();
  Probe* arm = copy->transform().Child("Arm")->object().Get<Probe>();
  ASSERT_TRUE(root && arm);
  // A reference to the template's child now names the copy's child, and back.
  EXPECT_EQ(root->other.get(), arm);
  EXPECT_EQ(arm->other.get(), root);
  // A reference outside the template is kept.
  EXPECT_EQ(root->outside.get(), &content.Template("Outside"));
  // The template itself is untouched.
  EXPECT_EQ(rig.Get<Probe>()->other.get(), rig.transform().Child("Arm")->object().Get<Probe>());

  // A copy of a copy keeps remapping.
  SceneObject* second = platform::Instantiate(*copy);
  EXPECT_EQ(second->name, "Rig(Clone)(Clone)");
  EXPECT_EQ(second->Get<Probe>()->other.get(), second->transform().Child("Arm")->object().Get<Probe>());
}

TEST_F(Copies, PlacedTemplatesTakeOverrides) {
  rt.LoadSceneNow("Copies");
  SceneObject* placed = platform::FindByName("PlacedRig");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->transform().position(), (platform::Vec3{3, 4, 0.5f}));
  EXPECT_FLOAT_EQ(placed->transform().rotation(), 30.0f);  // kept from the template
  Probe* arm = placed->transform().Child("Arm")->object().Get<Probe>();
  EXPECT_EQ(arm->label, "placed-arm");
  EXPECT_EQ(arm->other.get(), platform::FindByName("Anchor")->Get<Probe>());
  // The placed root's own reference still names its own arm.
  EXPECT_EQ(placed->Get<Probe>()->other.get(), arm);
}

TEST_F(Copies, OperationsBindByName) {
  rt.LoadSceneNow("Empty");
  SceneObject* o = MakeObject("Target");
  Probe* p = o->Add<Probe>();
  p->label = "t";
  test::Take();
  EXPECT_EQ(platform::InvokeOnObject(*o, "SetValue", "42"), 1);
  EXPECT_EQ(p->value, 42);
  EXPECT_EQ(platform::InvokeOnObject(*o, "Named", "hello"), 1);
  EXPECT_EQ(platform::InvokeOnObject(*o, "Touch", ""), 1);
  EXPECT_EQ(test::Take(), (std::vector<std::string>{"t:Named(hello)", "t:Touch(created=yes)"}));
  EXPECT_EQ(platform::InvokeOnObject(*o, "NoSuchThing", ""), 0);
  EXPECT_THROW(platform::InvokeOnObject(*o, "SetValue", "4x"), std::invalid_argument);
  EXPECT_THROW(platform::InvokeOnObject(*o, "SetValue", ""), std::invalid_argument);
  EXPECT_EQ(p->value, 42);

  platform::Json dump = platform::DumpComponent(*p);
  EXPECT_EQ(dump["type"], "Probe");
  EXPECT_EQ(dump["value"], 42);
  EXPECT_EQ(dump["other"], nullptr);
}
