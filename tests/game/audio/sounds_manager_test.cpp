// The sound manager over the shipped templates: the switch in the saved game, the holders' lifetimes in
// game time, the slow-motion pitch of positional sounds, and the engine-sound set by current car.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "audio_fixture.h"
#include "game/progress/garage.h"
#include "platform/core/random.h"

namespace {

using game::CarSound;
using game::SoundsManager;
using platform::SceneObject;
using platform::SoundSource;
using platform::Time;

// Exercises the sound manager's static creators against a placed manager and small parent objects,
// then advances frames to see what survives and how it sounds. The creators attach new holders to
// the caller's object, so lifetimes are watched through refs that turn false on destruction. The
// saved switch, the time scale and the current car index are shared state that steers the results,
// and tests set them before the call or frame that reads them.
class SoundsManagerTest : public test::AudioTest {};

TEST_F(SoundsManagerTest, TheSwitchLivesInTheSaveAndOffMakesNothing) {
  EXPECT_TRUE(SoundsManager::enabled()) << "no \"sound\" key: on";
  store().SetString("sound", "loud");
  EXPECT_TRUE(SoundsManager::enabled()) << "a word that is not a boolean reads as on";

  PlaceManager();
  SceneObject* parent = MakeObject("Obstacle");
  // The car exists before the switch goes off, so the missing engine sound below can only come
  // from the switch.
  game::Car* car = MakeCar();
  SoundsManager::SetEnabled(false);
  EXPECT_EQ(std::get<std::string>(OnDisk("sound")), "False") << "written and saved at once";
  EXPECT_FALSE(SoundsManager::enabled());

  // Callers must accept a null result: with sound off, plain, positional and looping requests all
  // return nothing.
  EXPECT_EQ(SoundsManager::CreateSound(parent->transform(), test::Clip("hit", 1), false), nullptr);
  EXPECT_EQ(SoundsManager::CreateSound3D(parent->transform(), test::Clip("scream", 1), false), nullptr);
  EXPECT_EQ(SoundsManager::CreateSound3D(parent->transform(), test::Clip("engine", 1), true), nullptr);
  SoundsManager::CreateCarSound(*car);
  // Two frames give anything created with a delay the chance to show up before the checks for
  // emptiness.
  Frames(2);
  EXPECT_TRUE(parent->children().empty());
  EXPECT_EQ(car->object().FindInChildren<CarSound>(), nullptr);
  EXPECT_FALSE(CarSound::inst) << "no engine sound, so nothing can start it";
  EXPECT_EQ(system.PlayingCount(), 0);

  SoundsManager::SetEnabled(true);
  SoundSource* hit = SoundsManager::CreateSound(parent->transform(), test::Clip("hit", 1), false);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->isPlaying());
  // Child 0 is the new holder because the parent was shown to be childless while sound was off.
  EXPECT_EQ(&hit->object().transform(), parent->transform().Child(0)) << "attached to the caller";
}

TEST_F(SoundsManagerTest, OneShotHolderGoesClipLengthPlusHalfASecondOfGameTimeLater) {
  PlaceManager();
  // A 2 s clip: 2.5 s of game time, which at the slow-motion scale is 20 s of real time.
  for (float scale : {1.0f, 0.125f}) {
    SCOPED_TRACE(scale);
    Time::scale = scale;
    SceneObject* parent = MakeObject("Tower");
    // Held as a ref because the holder is destroyed while the test still looks at it; a raw
    // pointer would dangle.
    platform::Ref<SoundSource> plain(
        SoundsManager::CreateSound(parent->transform(), test::Clip("crash", 2), false));
    platform::Ref<SoundSource> positional(
        SoundsManager::CreateSound3D(parent->transform(), test::Clip("shot", 2), false));
    ASSERT_TRUE(plain && positional);
    EXPECT_EQ(plain->clip->Name(), "crash");
    EXPECT_TRUE(plain->isPlaying());
    EXPECT_FALSE(plain->loop) << "the template's looping flag stays";
    EXPECT_FALSE(plain->spatial);
    EXPECT_TRUE(positional->spatial);

    // Dividing by the scale turns game time into real frames. At scale 0.125, 2.45 s of game time
    // takes 19.6 s of real time.
    const int framesTo = static_cast<int>((2.5f - 0.05f) / scale / test::kFrame);
    Frames(framesTo);
    EXPECT_TRUE(plain && positional) << "still there just before 2.5 s of game time";
    // Another 0.1 s of game time brings the total to about 2.55 s, just past the 2.5 s limit, so
    // the end is bracketed from both sides at either scale.
    Frames(static_cast<int>(0.1f / scale / test::kFrame));
    EXPECT_FALSE(plain);
    EXPECT_FALSE(positional);
    EXPECT_TRUE(parent->children().empty());
    platform::Destroy(parent);
    Frames(1);
  }
}

TEST_F(SoundsManagerTest, LoopsAndClipLessSoundsStayUntilTheirParentGoes) {
  PlaceManager();
  SceneObject* saw = MakeObject("Saw");
  platform::Ref<SoundSource> loop(
      SoundsManager::CreateSound3D(saw->transform(), test::Clip("buzz", 0.5f), true));
  // A null clip still yields a holder, which stays silent. Without a length there is no end time
  // to schedule.
  platform::Ref<SoundSource> silent(SoundsManager::CreateSound(saw->transform(), nullptr, false));
  platform::Ref<SoundSource> once(SoundsManager::CreateSound(saw->transform(), test::Clip("cut", 1), false));
  ASSERT_TRUE(loop && silent && once);
  EXPECT_TRUE(loop->loop);
  EXPECT_FALSE(silent->isPlaying());
  // Far longer than the 1.5 s that the 1 s one-shot is given, so only the holders with no
  // scheduled end remain.
  Frames(5 * 60);
  EXPECT_TRUE(loop) << "the caller owns a looping sound";
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_TRUE(silent) << "nothing destroys a one-shot without a clip";
  EXPECT_FALSE(once);

  // A one-shot whose parent goes first goes with it; its pending destruction then finds nothing.
  platform::Ref<SoundSource> orphan(
      SoundsManager::CreateSound(saw->transform(), test::Clip("cut", 1), false));
  platform::Destroy(saw);
  Frames(1);
  EXPECT_FALSE(loop);
  EXPECT_FALSE(orphan);
  // Runs past the moment when the orphan's own destruction was due, to show that the late call
  // does no harm once the holder is gone.
  Frames(2 * 60);
  EXPECT_EQ(system.PlayingCount(), 0);
}

TEST_F(SoundsManagerTest, PositionalSoundsPlayLowBelowTimeScaleOnePlainOnesDoNot) {
  PlaceManager();
  SceneObject* enemy = MakeObject("Enemy");
  platform::Ref<SoundSource> scream(
      SoundsManager::CreateSound3D(enemy->transform(), test::Clip("s", 1), true));
  platform::Ref<SoundSource> impact(SoundsManager::CreateSound(enemy->transform(), test::Clip("i", 1), true));
  ASSERT_TRUE(scream && impact);
  struct Case {
    float scale;
    float positionalPitch;
  };
  // Slow motion, pause, back to normal, just under normal, exactly normal, faster than normal.
  for (Case c : {Case{0.125f, 0.38f}, Case{0.001f, 0.38f}, Case{1.0f, 1.0f}, Case{0.999f, 0.38f},
                 Case{1.0f, 1.0f}, Case{2.0f, 1.0f}}) {
    SCOPED_TRACE(c.scale);
    Time::scale = c.scale;
    // The pitch follows the time scale during a frame, so changing the scale alone would not show
    // yet.
    Frames(1);
    // The law is a threshold, not a proportion: 0.999 already gives 0.38, just as 0.001 does,
    // while 2.0 stays at 1.0.
    EXPECT_FLOAT_EQ(scream->pitch, c.positionalPitch);
    EXPECT_TRUE(scream->isPlaying());
    // The plain holder carries no SoundHolder: impacts, chimes and the engine's one-shots keep their pitch.
    EXPECT_FLOAT_EQ(impact->pitch, 1.0f);
  }

  // A caller may replace the law after making the sound (an enemy vehicle drives its own pitch).
  auto* holder = scream->Get<game::SoundHolder>();
  ASSERT_NE(holder, nullptr);
  // The function captures the local ref by reference, so it must not be called after this test
  // body returns. It replaces the built-in law: at scale 0.125 the pitch becomes 1.7 instead of
  // 0.38.
  holder->pitchControl = [&] { scream->pitch = 1.7f; };
  Time::scale = 0.125f;
  Frames(1);
  EXPECT_FLOAT_EQ(scream->pitch, 1.7f);
}

TEST_F(SoundsManagerTest, PositionalPriorityGetsARandomOffsetOnTopOfTheCallers) {
  PlaceManager();
  SceneObject* enemy = MakeObject("Enemy");
  std::set<int> offsets;
  for (int seed = 1; seed <= 60; ++seed) {
    // A different fixed seed per pass varies the draw while keeping the test repeatable.
    platform::Random::Seed(seed);
    SoundSource* s = SoundsManager::CreateSound3D(enemy->transform(), test::Clip("s", 0.2f), false);
    ASSERT_NE(s, nullptr);
    // Must be set before the next frame, because the offset is added to whatever priority the
    // caller has left. A final value of 13 would mean an offset of -7.
    s->priority = 20;  // the caller's value, set right after making it
    platform::Ref<SoundSource> kept(s);
    Frames(1);
    // The 0.2 s clip gives the holder 0.7 s to live, so it is still there one frame later.
    ASSERT_TRUE(kept);
    offsets.insert(kept->priority - 20);
  }
  EXPECT_GE(*offsets.begin(), -10);
  EXPECT_LE(*offsets.rbegin(), 17);
  // The set keeps distinct values. Of the 28 whole numbers from -10 to 17, more than 15 must turn
  // up in 60 draws.
  EXPECT_GT(offsets.size(), 15u) << "drawn, not fixed";
  // Together with the next check this demands values near both ends, so a range that is too narrow
  // fails as well as one that is too wide.
  EXPECT_LT(*offsets.begin(), 0);
  EXPECT_GT(*offsets.rbegin(), 10);
}

TEST_F(SoundsManagerTest, EngineSoundSetIsChosenByTheCurrentCar) {
  SoundsManager* manager = PlaceManager();
  ASSERT_EQ(manager->soundsCars.size(), 3u);
  struct Case {
    int curCar;  // -1: absent
    const char* setName;
    const char* idleClip;
  };
  // Two garage cars: 2 is the inscription car (keeps the template's set), 9 reads as car 0.
  for (Case c : {Case{-1, "Car_1", "engine_idle_1"}, Case{0, "Car_1", "engine_idle_1"},
                 Case{1, "Car_2", "engine_idle_2"}, Case{2, "Engine 1", "engine_idle_1"},
                 Case{9, "Car_1", "engine_idle_1"}}) {
    SCOPED_TRACE(c.curCar);
    // The absent case has to come first: once an index has been stored, nothing in this loop
    // removes it again.
    if (c.curCar >= 0) game::Garage::SetIndexCurrentCar(c.curCar);
    game::Car* car = MakeCar();
    SoundsManager::CreateCarSound(*car);
    ASSERT_EQ(car->object().FindAllInChildren<CarSound>().size(), 1u);
    auto* engine = car->object().FindInChildren<CarSound>();
    EXPECT_EQ(engine->object().parent(), &car->object());
    // The name tells the sets apart where the clip cannot: the template's own "Engine 1" and
    // "Car_1" both idle on engine_idle_1.
    EXPECT_EQ(engine->soundSet.name, c.setName);
    ASSERT_TRUE(engine->soundSet.idleEngine);
    EXPECT_EQ(engine->soundSet.idleEngine->Name(), c.idleClip);
    // The static car is assigned before the engine's first frame, after which the instance and its
    // source are expected to be ready.
    CarSound::car = car;
    Frames(1);
    EXPECT_EQ(CarSound::inst.get(), engine);
    ASSERT_TRUE(engine->source);
    EXPECT_EQ(engine->source->clip, engine->soundSet.idleEngine);
    EXPECT_TRUE(engine->source->loop);
    EXPECT_FALSE(engine->source->isPlaying()) << "silent until the engine is started";
    // Removing the car takes its engine sound along, so the next case begins without an old
    // instance.
    platform::Destroy(&car->object());
    Frames(1);
  }

  // Fewer sets than cars: a car without a set keeps the template's.
  manager->soundsCars.resize(1);
  // Index 1 is a valid garage car but lies past the end of the shortened list, so the lookup must
  // fall back rather than read out of range.
  game::Garage::SetIndexCurrentCar(1);
  game::Car* car = MakeCar("Car_2");
  SoundsManager::CreateCarSound(*car);
  ASSERT_EQ(car->object().FindAllInChildren<CarSound>().size(), 1u);
  EXPECT_EQ(car->object().FindInChildren<CarSound>()->soundSet.name, "Engine 1");
}

TEST_F(SoundsManagerTest, ALevelPlacesTheManagerWithOneTemplateEntry) {
  platform::Scene scene("Map");
  // Built into a local scene and inspected there without running a frame, so the checks see the
  // template's wiring as loaded.
  content->BuildFromJson(platform::Json::parse(R"({"objects": [{"template": "SoundsManager"}]})"), "Map.json",
                         scene);
  ASSERT_EQ(scene.roots().size(), 1u);
  auto* manager = scene.roots()[0]->Get<SoundsManager>();
  ASSERT_NE(manager, nullptr);
  // Checked fatally because the lines below dereference all three templates.
  ASSERT_TRUE(manager->soundHolder && manager->soundHolder3D && manager->carSound);
  EXPECT_FALSE(manager->soundHolder->Get<SoundSource>()->spatial);
  EXPECT_EQ(manager->soundHolder->Get<game::SoundHolder>(), nullptr);
  EXPECT_TRUE(manager->soundHolder3D->Get<SoundSource>()->spatial);
  EXPECT_NE(manager->soundHolder3D->Get<game::SoundHolder>(), nullptr);
  auto* engine = manager->carSound->Get<CarSound>();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(manager->carSound->Get<SoundSource>(), nullptr);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Indexes the list directly, so the template must supply at least three sets. Clip numbers
    // start at one: entry 0 names engine_start_1.
    const game::CarSoundSet& set = manager->soundsCars[i];
    std::string n = std::to_string(i + 1);
    ASSERT_TRUE(set.startEngine && set.idleEngine && set.acceleration && set.firstStart);
    EXPECT_EQ(set.startEngine->Name(), "engine_start_" + n);
    EXPECT_EQ(set.idleEngine->Name(), "engine_idle_" + n);
    EXPECT_EQ(set.acceleration->Name(), "engine_accel_" + n);
    EXPECT_EQ(set.firstStart->Name(), "engine_pushoff_" + n);
    EXPECT_GT(set.blippingTime, 0.0f);
  }
  EXPECT_TRUE(content->Template("SoundLauncher").Get<game::SoundLauncher>()->clang);
}

TEST_F(SoundsManagerTest, TheListenerIsKeptInThePlaneOfPlay) {
  SceneObject* camera = MakeObject("Camera");
  // Starts at depth -10 so that a final z of 0 can only come from the helper; x and y must pass
  // through untouched.
  camera->transform().SetPosition(platform::Vec3{12, 3, -10});
  camera->Add<platform::SoundListener>();
  camera->Add<game::AudioListenerHelper>();
  Frames(3);  // at least one physics step
  EXPECT_EQ(camera->transform().position().x, 12.0f);
  EXPECT_EQ(camera->transform().position().y, 3.0f);
  EXPECT_EQ(camera->transform().position().z, 0.0f);
}

}  // namespace
