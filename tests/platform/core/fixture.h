#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/content/content.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "probe.h"

namespace test {

inline std::string TestContentDir() { return SCRAPDRIVE_SOURCE_DIR "/tests/data/content"; }

/// A runtime over the test content, from "process start".
class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    RegisterProbe();
    platform::ClassState::ResetAll();
    rt.SetSceneSource(&content);
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) rt.Frame(dt);
  }
  /// An empty object at the top level of the scene, activated.
  platform::SceneObject* MakeObject(const std::string& name) {
    return rt.AddToScene(std::make_unique<platform::SceneObject>(name));
  }

  platform::ContentLibrary content{TestContentDir()};
  platform::Runtime rt;
};

}  // namespace test
