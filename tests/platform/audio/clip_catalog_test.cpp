// Clips by id from the sound generator's output, as content files name them.
#include <gtest/gtest.h>

#include "../core/fixture.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"

// Builds scene objects from inline JSON and checks how a clip id in a SoundSource turns into a
// decoded clip, or into an error when the id is unknown. The catalogue is static, so SetUp clears
// it before loading the generated sounds and TearDown empties it again, leaving no clips behind
// for later tests.
class ClipCatalogTest : public test::CoreTest {
 protected:
  void SetUp() override {
    platform::RegisterAudioTypes();
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(SCRAPDRIVE_GENERATED_DIR "/sound");
  }
  void TearDown() override { platform::ClipCatalog::Clear(); }
};

TEST_F(ClipCatalogTest, ContentNamesClipsById) {
  platform::Scene scene("S");
  content.BuildFromJson(platform::Json::parse(R"({"objects": [{"name": "Horn", "components": [
      {"type": "SoundSource", "clip": "ui_click", "volume": 0.5, "priority": 10, "spatial": true}]}]})"),
                        "S.json", scene);
  auto* source = scene.roots()[0]->Get<platform::SoundSource>();
  ASSERT_TRUE(source && source->clip);
  EXPECT_EQ(source->clip->Name(), "ui_click");
  EXPECT_GT(source->clip->Length(), 0.0f);
  EXPECT_EQ(source->clip, platform::ClipCatalog::Find("ui_click"));  // decoded once, shared
  EXPECT_EQ(platform::DumpComponent(*source)["clip"], "ui_click");

  // The build has to throw here; reaching ADD_FAILURE means the unknown id was accepted. The
  // pointer leads by index to the field at fault.
  try {
    content.BuildFromJson(platform::Json::parse(
                              R"({"objects": [{"name": "H", "components": [{"type": "SoundSource", "clip": "kazoo"}]}]})"),
                          "S.json", scene);
    ADD_FAILURE();
  } catch (const platform::ContentError& e) {
    EXPECT_EQ(e.pointer, "/objects/0/components/0/clip");
    EXPECT_EQ(e.reason, "unknown sound clip \"kazoo\"");
  }
}
