#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/core/time.h"

using platform::Routine;
using platform::RoutineHandle;
using platform::Time;
using platform::Wait;

namespace {

class Routines : public test::CoreTest {
 protected:
  void SetUp() override {
    rt.LoadSceneNow("Empty");
    owner = MakeObject("Owner");
    probe = owner->Add<test::Probe>();
    test::Probe::quiet = true;
  }
  /// Runs frames until `done` is set; returns how many frames that took, or -1.
  int FramesUntil(const bool& done, int limit) {
    for (int i = 1; i <= limit; ++i) {
      rt.Frame(1.0f / 60.0f);
      if (done) return i;
    }
    return -1;
  }
  platform::SceneObject* owner = nullptr;
  test::Probe* probe = nullptr;
};

Routine WaitSeconds(double s, bool& done, double& resumedAt) {
  co_await Wait::Seconds(s);
  resumedAt = Time::now;
  done = true;
}

Routine CountFrames(int& counter) {
  for (;;) {
    co_await Wait::NextFrame();
    ++counter;
  }
}

Routine Inner(int frames, std::vector<std::string>& log) {
  log.push_back("inner start");
  for (int i = 0; i < frames; ++i) co_await Wait::NextFrame();
  log.push_back("inner end @" + std::to_string(Time::frameCount));
}

Routine Outer(std::vector<std::string>& log) {
  log.push_back("outer start");
  co_await Inner(3, log);
  log.push_back("outer resumed @" + std::to_string(Time::frameCount));
}

/// From one of its own hooks, starts a routine that waits for the next frame; records the frame it
/// started in and the frame it resumed in.
class StartsFromItsHook : public platform::Behaviour {
 public:
  enum class Hook { PhysicsStep, Frame, LateFrame };
  Hook hook = Hook::Frame;
  long long startedIn = -1, resumedIn = -1;

  void OnPhysicsStep() override { StartIn(Hook::PhysicsStep); }
  void OnFrame() override { StartIn(Hook::Frame); }
  void OnLateFrame() override { StartIn(Hook::LateFrame); }

 private:
  void StartIn(Hook h) {
    if (h != hook || startedIn >= 0) return;
    startedIn = Time::frameCount;
    StartRoutine(ResumeNextFrame());
  }
  Routine ResumeNextFrame() {
    co_await Wait::NextFrame();
    resumedIn = Time::frameCount;
  }
};

}  // namespace

TEST_F(Routines, ANextFrameWaitStartedInAHookResumesInTheNextFrame) {
  // The frame's routines run after every OnFrame; a wait begun in this frame's OnFrame (or earlier in
  // the frame) must still skip them.
  using Hook = StartsFromItsHook::Hook;
  for (Hook hook : {Hook::PhysicsStep, Hook::Frame, Hook::LateFrame}) {
    SCOPED_TRACE(static_cast<int>(hook));
    auto* b = MakeObject("Starter")->Add<StartsFromItsHook>();
    b->hook = hook;
    Frames(4);  // at 1/60 s frames the first fixed step of 0.02 s falls in the second frame
    ASSERT_GE(b->startedIn, 0);
    EXPECT_EQ(b->resumedIn, b->startedIn + 1);
  }
}

TEST_F(Routines, SecondsAreGameTimeAtEveryScale) {
  struct Case {
    float scale;
    int frames;  // frames of 1/60 s of real time
  };
  // 0.8 s of game time: 48 frames at scale 1, 6.4 s (384 frames) at 0.125, 800 s (48000 frames) at 0.001.
  for (Case c : {Case{1.0f, 48}, Case{0.125f, 384}, Case{0.001f, 48000}}) {
    SCOPED_TRACE(c.scale);
    Time::scale = c.scale;
    Time::fixedStep = 0.02f * c.scale;
    bool done = false;
    double resumedAt = 0, start = Time::now;
    probe->StartRoutine(WaitSeconds(0.8, done, resumedAt));
    EXPECT_EQ(FramesUntil(done, 50000), c.frames);
    EXPECT_GE(resumedAt - start, 0.8 - 1e-6);
    EXPECT_LT(resumedAt - start, 0.8 + 1.0 / 60.0 * c.scale);
  }
}

TEST_F(Routines, StartingRunsToTheFirstWait) {
  bool before = false, after = false;
  auto body = [](bool& b, bool& a) -> Routine {
    b = true;
    co_await Wait::NextFrame();
    a = true;
  };
  RoutineHandle h = probe->StartRoutine(body(before, after));
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(probe->IsRunning(h));
  rt.Frame(1.0f / 60.0f);
  EXPECT_TRUE(after);
  EXPECT_FALSE(probe->IsRunning(h));
  probe->StopRoutine(h);  // a finished handle: nothing happens
}

TEST_F(Routines, DeactivatedObjectsRoutinesNeverResume) {
  bool done = false;
  double at = 0;
  probe->StartRoutine(WaitSeconds(0.1, done, at));
  owner->SetActive(false);
  EXPECT_EQ(rt.routineCount(), 0u);
  owner->SetActive(true);
  EXPECT_EQ(FramesUntil(done, 120), -1);

  // Disabling the component alone does not end them.
  bool done2 = false;
  probe->StartRoutine(WaitSeconds(0.1, done2, at));
  probe->SetEnabled(false);
  EXPECT_NE(FramesUntil(done2, 120), -1);
}

TEST_F(Routines, StopRoutineEndsOneAndNotItsSiblings) {
  int a = 0, b = 0;
  RoutineHandle ha = probe->StartRoutine(CountFrames(a));
  RoutineHandle hb = probe->StartRoutine(CountFrames(b));
  Frames(2);
  probe->StopRoutine(ha);
  Frames(3);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 5);
  EXPECT_FALSE(probe->IsRunning(ha));
  EXPECT_TRUE(probe->IsRunning(hb));
  probe->StopAllRoutines();
  EXPECT_EQ(rt.routineCount(), 0u);
}

TEST_F(Routines, AwaitingAnotherRoutineResumesWhenItEnds) {
  std::vector<std::string> log;
  long long start = Time::frameCount;
  probe->StartRoutine(Outer(log));
  Frames(5);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "outer start");
  EXPECT_EQ(log[1], "inner start");
  EXPECT_EQ(log[2], "inner end @" + std::to_string(start + 3));
  EXPECT_EQ(log[3], "outer resumed @" + std::to_string(start + 3));  // the same frame

  // Waiting for a routine started separately, on another behaviour.
  auto* other = MakeObject("Other")->Add<test::Probe>();
  int ticks = 0;
  bool after = false;
  RoutineHandle counting = other->StartRoutine(CountFrames(ticks));
  auto waiter = [](RoutineHandle h, bool& flag) -> Routine {
    co_await Wait::For(h);
    flag = true;
  };
  probe->StartRoutine(waiter(counting, after));
  Frames(3);
  EXPECT_FALSE(after);
  other->StopRoutine(counting);
  EXPECT_TRUE(after);
}

TEST_F(Routines, ARoutineThatDeactivatesItsObjectEndsAtItsNextWait) {
  std::vector<std::string> log;
  auto body = [](platform::SceneObject* o, std::vector<std::string>& l) -> Routine {
    co_await Wait::NextFrame();
    o->SetActive(false);
    l.push_back("ran on");
    co_await Wait::NextFrame();
    l.push_back("never");
  };
  probe->StartRoutine(body(owner, log));
  Frames(1);
  owner->SetActive(true);
  Frames(3);
  EXPECT_EQ(log, std::vector<std::string>{"ran on"});
}

TEST_F(Routines, FixedStepAndUntil) {
  int steps = 0;
  auto stepper = [](int& n) -> Routine {
    for (;;) {
      co_await Wait::FixedStep();
      ++n;
    }
  };
  probe->StartRoutine(stepper(steps));
  Frames(60);  // 50 steps of 0.02 in one second
  EXPECT_EQ(steps, 50);

  bool flag = false, done = false;
  auto until = [](bool& f, bool& d) -> Routine {
    co_await Wait::Until([&f] { return f; });
    d = true;
  };
  probe->StartRoutine(until(flag, done));
  Frames(3);
  EXPECT_FALSE(done);
  flag = true;
  Frames(1);
  EXPECT_TRUE(done);
}

TEST_F(Routines, DestroyingTheOwnerEndsItsRoutines) {
  int n = 0;
  probe->StartRoutine(CountFrames(n));
  platform::Destroy(owner);
  Frames(3);
  EXPECT_EQ(n, 1);  // the frame of the destroy still ran it
  EXPECT_EQ(rt.routineCount(), 0u);
}
