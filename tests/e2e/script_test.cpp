// Scripted input actions, run in-process against the real runtime.
#include <gtest/gtest.h>

#include "../platform/core/fixture.h"
#include "app/src/game_app.h"
#include "platform/core/input.h"
#include "platform/core/script.h"

// Drives platform::InputScript by hand: Parse takes the text, RunDue(t) carries out the lines due
// by t, and for keys a following rt.Frame makes the change visible. The action table outlives a
// test, so it is cleared before registering and again in TearDown. Take() empties the probe log
// after the scene loads, leaving only scripted calls to compare.
class ScriptActions : public test::CoreTest {
 protected:
  void SetUp() override {
    platform::InputScript::ClearActions();
    app::RegisterCoreScriptActions();
    rt.LoadSceneNow("Lifecycle");
    test::Probe::quiet = true;
    test::Take();
  }
  void TearDown() override { platform::InputScript::ClearActions(); }
};

TEST_F(ScriptActions, CallReachesOperationsByNamePathAndType) {
  platform::InputScript script;
  // The first call shows in the child's value, not in the log. In the second, the text from # on
  // is dropped, so Named gets just "hi".
  script.Parse(
      "0 call Parent/Child SetValue 5\n"
      "0 call @Probe Named hi   # the first active object with a Probe\n"
      "0.1 call Child Touch\n");
  script.RunDue(0);
  auto* child = platform::FindByName("Child")->Get<test::Probe>();
  EXPECT_EQ(child->value, 5);
  EXPECT_EQ(test::Take(), (std::vector<std::string>{"parent:Named(hi)"}));
  EXPECT_FALSE(script.finished());
  script.RunDue(0.1);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(test::Take(), (std::vector<std::string>{"child:Touch(created=yes)"}));
}

TEST_F(ScriptActions, BadLinesAndTargetsNameTheirLine) {
  platform::InputScript script;
  const std::pair<const char*, const char*> bad[] = {
      {"soon key G", "line 1: \"soon\" is not a time"},
      {"0 key\n", "line 1: \"key\" takes 1 word(s)"},
      {"1 key G\n0.5 key B", "line 2: times must not go backwards"},
  };
  for (auto [text, says] : bad) {
    try {
      script.Parse(text);
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
  script.Parse("0 key Q\n\n0 call Ghost Touch\n");
  try {
    script.RunDue(0);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()).rfind("line 3: no active object \"Ghost\"", 0), 0u) << e.what();
  }
  // A non-numeric argument also passes Parse and throws when the call runs.
  script.Parse("0 call Child SetValue many\n");
  EXPECT_THROW(script.RunDue(0), std::invalid_argument);
}

TEST_F(ScriptActions, KeysAreHeldAndPressedForOneFrame) {
  platform::InputScript script;
  script.Parse("0 key-down G\n");
  script.RunDue(0);
  rt.Frame(1.0f / 60);
  EXPECT_TRUE(platform::Keyboard::Held(platform::Key::G));
  EXPECT_TRUE(platform::Keyboard::Pressed(platform::Key::G));
  // No new action comes before this frame: Held stays until key-up, while Pressed lasts one frame.
  rt.Frame(1.0f / 60);
  EXPECT_TRUE(platform::Keyboard::Held(platform::Key::G));
  EXPECT_FALSE(platform::Keyboard::Pressed(platform::Key::G));
  script.Parse("0 key-up G\n");
  script.RunDue(0);
  rt.Frame(1.0f / 60);
  EXPECT_FALSE(platform::Keyboard::Held(platform::Key::G));
  EXPECT_TRUE(platform::Keyboard::Released(platform::Key::G));
}
