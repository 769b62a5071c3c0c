/*
 * Creates the game's sounds by copying holder templates under a parent, and removes the one-shot
 * copies once their clip has run out. Both CreateSound variants go through MakeSound, which works
 * on the manager that OnCreate stored in inst, so calls made before that return nullptr. The
 * holders follow slow motion with their pitch, a trigger starts the car's engine, and the content
 * codec for car sound sets closes the code.
 */
#include "game/audio/sounds_manager.h"

#include <set>

#include "game/audio/car_sound.h"
#include "game/common/types.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "platform/core/class_state.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

namespace game {

namespace {

[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::SoundsManager", [] { SoundsManager::inst.reset(); });

// The source may sit on the holder itself or on a descendant; the holder's own one wins.
platform::SoundSource* SourceOf(platform::SceneObject& holder) {
  if (auto* s = holder.Get<platform::SoundSource>()) return s;
  return holder.FindInChildren<platform::SoundSource>(true);
}

// The member pointer picks which template of the manager is copied. The result is nullptr when
// sound is off or when the manager, template or source is missing, so callers must test it.
platform::SoundSource* MakeSound(const platform::Ref<platform::SceneObject> SoundsManager::*holderTemplate,
                                 platform::Transform& parent, platform::ClipRef clip, bool loop) {
  if (!SoundsManager::enabled()) return nullptr;
  SoundsManager* manager = SoundsManager::inst.get();
  if (!manager) return nullptr;
  platform::SceneObject* tmpl = (manager->*holderTemplate).get();
  if (!tmpl) return nullptr;
  platform::SceneObject* holder = platform::Instantiate(*tmpl, parent);
  platform::SoundSource* source = holder ? SourceOf(*holder) : nullptr;
  if (!source) return nullptr;
  source->clip = std::move(clip);
  // A looping sound gets no timed removal and lasts until something else destroys it. A one-shot
  // is timed by a routine on the manager, which is why the manager has to be active.
  if (loop) {
    source->loop = true;
  } else if (source->clip && manager->isActiveAndEnabled()) {
    manager->StartRoutine(manager->DelayDestroy(platform::Ref<platform::SoundSource>(source)));
  }
  source->Play();
  return source;
}

}  // namespace

// ---- SoundsManager

bool SoundsManager::enabled() { return SoundEnabled(); }

void SoundsManager::SetEnabled(bool on) { SetSoundEnabled(on); }

void SoundsManager::OnCreate() { inst = this; }

platform::SoundSource* SoundsManager::CreateSound(platform::Transform& parent, platform::ClipRef clip,
                                                  bool loop) {
  return MakeSound(&SoundsManager::soundHolder, parent, std::move(clip), loop);
}

platform::SoundSource* SoundsManager::CreateSound3D(platform::Transform& parent, platform::ClipRef clip,
                                                    bool loop) {
  return MakeSound(&SoundsManager::soundHolder3D, parent, std::move(clip), loop);
}

// The copy is made before its sound set is chosen, so without configured progress or with an
// unusable index the car still gets an engine sound, with the set its template carries.
void SoundsManager::CreateCarSound(Car& car) {
  if (!enabled()) return;
  SoundsManager* manager = inst.get();
  if (!manager || !manager->carSound) return;
  // One engine sound a car, however often this is asked for.
  for (CarSound* existing : car.object().FindAllInChildren<CarSound>(true))
    if (!existing->destroyPending()) return;
  platform::SceneObject* engine = platform::Instantiate(*manager->carSound, car.transform());
  if (!engine || !ProgressConfigured()) return;
  int index = Garage::indexCurrentCar();
  // An index equal to countCars() is refused even if the list is longer: with 5 cars and 6 sets,
  // index 5 passes the size test but keeps the template's set.
  if (index < 0 || index >= static_cast<int>(manager->soundsCars.size()) || index == Garage::countCars())
    return;
  // This has to happen before CarSound::OnBegin, which copies soundSet.idleEngine into the source.
  if (auto* sound = engine->Get<CarSound>()) sound->soundSet = manager->soundsCars[index];
}

// The handle is taken by value so that it lives on in the suspended routine. It is tested again
// after the wait because the sound may have been destroyed early, as CarSound does when the gas is
// released.
platform::Routine SoundsManager::DelayDestroy(platform::Ref<platform::SoundSource> source) {
  float length = source && source->clip ? source->clip->Length() : 0.0f;
  co_await platform::Wait::Seconds(length + kDestroyMargin);
  if (source) platform::Destroy(&source->object());
}

// ---- SoundHolder

const std::function<void()>& SoundHolder::NoPitchControl() {
  // One shared function that does nothing; a holder whose pitchControl is set to it no longer
  // overwrites its source's pitch each frame.
  static const std::function<void()> nothing = [] {};
  return nothing;
}

void SoundHolder::OnCreate() {
  // The source is found only in OnBegin, so the function tests it on every call.
  pitchControl = [this] {
    if (source) source->pitch = platform::Time::scale < 1 ? kSlowPitch : 1.0f;
  };
}

void SoundHolder::OnBegin() {
  source = Get<platform::SoundSource>();
  // The random offset is added to the priority the source already has, so copies of one template
  // can differ in rank.
  if (source) source->priority += platform::Random::RangeInclusive(kPriorityOffsetMin, kPriorityOffsetMax);
}

void SoundHolder::OnFrame() {
  if (pitchControl) pitchControl();
}

// ---- SoundLauncher

void SoundLauncher::OnTriggerEnter(platform::Collider& other) {
  // The car is looked for only on the direct parent of the collider that entered, so a collider on
  // the car's root object or deeper down does not count.
  platform::Transform* parent = other.transform().parent();
  Car* entering = parent ? parent->object().Get<Car>() : nullptr;
  CarSound* engine = CarSound::inst.get();
  if (entering && !(car == entering) && engine && entering->object().tag != tags::kCarPreview &&
      engine->soundSet.startEngine) {
    engine->StartRoutine(engine->StartEngine());
    // Remembering the car keeps its other colliders from starting the engine again. It is stored
    // only after a start, so an entry without an engine sound or start clip can be followed by a
    // later try.
    car = entering;
  }
  if (other.object().tag == tags::kCarPreview) SoundsManager::CreateSound(transform(), clang, false);
}

// ---- AudioListenerHelper

void AudioListenerHelper::OnPhysicsStep() {
  platform::Vec3 p = transform().position();
  // Keeps x and y and puts the object back on the plane z = 0 at each physics step.
  transform().SetPosition(platform::Vec3{p.x, p.y, 0});
}

}  // namespace game

// ---- CarSoundSet in content

namespace platform {

void FieldCodec<game::CarSoundSet>::Load(const Json& j, game::CarSoundSet& v, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected a car sound set {\"name\": ..., \"startEngine\": clip id, ...}");
  // A key added to Load or Dump must be added here too, or content that uses it is reported as
  // unknown.
  static const std::set<std::string> known = {"name",         "startEngine", "idleEngine",
                                              "acceleration", "firstStart",  "blippingTime"};
  for (auto& [key, value] : j.items())
    if (!known.count(key)) r.Fail("unknown key \"" + key + "\" in a car sound set");
  // Starting from defaults means a key left out gives the default and not what v held before.
  v = game::CarSoundSet{};
  if (j.contains("name")) FieldCodec<std::string>::Load(j["name"], v.name, r);
  if (j.contains("startEngine")) FieldCodec<ClipRef>::Load(j["startEngine"], v.startEngine, r);
  if (j.contains("idleEngine")) FieldCodec<ClipRef>::Load(j["idleEngine"], v.idleEngine, r);
  if (j.contains("acceleration")) FieldCodec<ClipRef>::Load(j["acceleration"], v.acceleration, r);
  if (j.contains("firstStart")) FieldCodec<ClipRef>::Load(j["firstStart"], v.firstStart, r);
  if (j.contains("blippingTime")) FieldCodec<float>::Load(j["blippingTime"], v.blippingTime, r);
}

Json FieldCodec<game::CarSoundSet>::Dump(const game::CarSoundSet& v) {
  return {{"name", v.name},
          {"startEngine", FieldCodec<ClipRef>::Dump(v.startEngine)},
          {"idleEngine", FieldCodec<ClipRef>::Dump(v.idleEngine)},
          {"acceleration", FieldCodec<ClipRef>::Dump(v.acceleration)},
          {"firstStart", FieldCodec<ClipRef>::Dump(v.firstStart)},
          {"blippingTime", v.blippingTime}};
}

}  // namespace platform
