// The garage screen: placement and sliding of cars, the panels, switches and the start of a map.

#include <algorithm>
#include <string>

#include "game/audio/car_sound.h"
#include "game/audio/sounds_manager.h"
#include "game/common/prefs.h"
#include "game/host/pelvanto_adapter.h"
#include "game/progress/blood.h"
#include "game/progress/btn_upgrade_car.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/startup/language.h"
#include "game/vehicle/car.h"
#include "platform/audio/components.h"
#include "platform/core/class_state.h"
#include "platform/core/device.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/render/animator.h"
#include "platform/ui/pager.h"
#include "platform/ui/widgets.h"

namespace game {

using platform::Ref;
using platform::SceneObject;
using platform::Vec2;

namespace {
// The constant exists for its initialiser, which registers at program start how to empty the
// static handles on a class state reset.
[[maybe_unused]] const bool kScreenRegistered = platform::ClassState::Register("game::Garage::screen", [] {
  Garage::inst = {};
  Garage::car = {};
});

constexpr char kPlatformName[] = "Car Platform";
constexpr char kPlatformEffect[] = "Car Switch Effect";

void SetShown(const Ref<SceneObject>& o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void Garage::OnCreate() {
  InitProgress();
  // A level left paused or in slow motion must not carry over into the garage.
  platform::Time::scale = 1.0f;
  platform::Time::fixedStep = 0.02f;
  platform::Device::targetFrameRate = 60;
}

void Garage::OnBegin() { StartRoutine(Opening()); }

// Covers the same active buttons that CheckLevelUpgradeCar later asks for max.
void Garage::InitializeButtons() {
  for (BtnUpgradeCar* b : platform::FindAll<BtnUpgradeCar>())
    if (b->isActiveAndEnabled()) b->Initialize();
}

SceneObject* Garage::Place(const SceneObject& original, Vec2 at) {
  return platform::Instantiate(original, platform::Vec3{at.x, at.y, 0}, 0.0f);
}

// Sets up switches, map buttons, car and panels without giving up a frame, then plays the parade
// if this is the first start. The switch buttons stay hidden until the end.
platform::Routine Garage::Opening() {
  // The switches show the stored state from the first frame, parade or not.
  if (iconBlood) {
    int color = Blood::currentColor() == 0 ? 0 : 1;
    if (color < static_cast<int>(iconsBlood.size())) iconBlood->sprite = iconsBlood[color];
  }
  if (soundCrossOut) soundCrossOut->SetEnabled(!SoundsManager::enabled());
  ShowLocked(-1);
  for (auto& b : btnsSwithcCar) SetShown(b, false);
  btnsMap.clear();
  // Passing true takes in inactive buttons too, so maps on hidden pages are collected.
  if (p_Maps)
    for (BtnMap* b : p_Maps->FindAllInChildren<BtnMap>(true)) btnsMap.emplace_back(&b->object());

  Car* existing = nullptr;
  for (Car* c : platform::FindAll<Car>())
    if (c) {
      existing = c;
      break;
    }
  // A car already in the scene is adopted as it stands; otherwise a copy of the current car's
  // template is placed at the spawn point, or at the origin without one.
  if (existing) {
    car = Ref<Car>(existing);
  } else {
    int index = indexCurrentCar();
    if (index == countCars()) index = 0;  // back from a level driven with the inscription car
    if (index >= 0 && index < static_cast<int>(cars.size()) && cars[index]) {
      Vec2 at{0, 0};
      if (pointSpawnCar) {
        platform::Vec3 p = pointSpawnCar->transform().position();
        at = {p.x, p.y};
      }
      SceneObject* copy = Place(*cars[index], at);
      car = Ref<Car>(copy ? copy->Get<Car>() : nullptr);
      // Has to follow the assignment of car, because the buttons read their part data from the
      // current car.
      InitializeButtons();
    }
  }

  inst = Ref<Garage>(this);
  UpdateViewBtnMaps();
  currentSwitchableCar = indexCurrentCar();
  SetShown(p_Upgrade, true);
  SetShown(iconUnlock, false);
  SetShown(p_Maps, false);

  if (firstStart && car) {
    SceneObject& c = car->object();
    // Simulation is off while a routine sets the position each frame, so that the two do not
    // compete; Move turns it on again at arrival.
    SetSimulationPhysics(c, false);
    c.transform().SetPosition({-kSlideOffset, kParadeCarHeight, 0});
    co_await platform::Wait::Seconds(0.5);
    const int n = static_cast<int>(cars.size());
    // Sends the previews of the cars above the current one across the screen, last car first. With
    // 5 cars and current index 1, i runs from 0 to 2 and shows cars 4, 3 and 2.
    for (int i = 0; i < n - 1 - indexCurrentCar(); ++i) {
      const Ref<SceneObject>& t = cars[n - 1 - i];
      Car* templateCar = t ? t->Get<Car>() : nullptr;
      if (!templateCar || !templateCar->preview) continue;
      SceneObject* p = Place(*templateCar->preview, {-kSlideOffset, kParadePreviewHeight});
      if (!p) continue;
      SetSimulationPhysics(*p, false);
      // car is tested again after each wait, because SwitchCar can replace or empty it meanwhile.
      float height = car ? car->transform().position().y : kParadeCarHeight;
      StartRoutine(Move(Ref<SceneObject>(p), {kSlideOffset, height}));
      co_await platform::Wait::Seconds(0.3);
    }
    if (car) {
      float height = car->transform().position().y;
      // Kept in moveRoutine_ so that SwitchCar can stop this slide.
      moveRoutine_ = StartRoutine(Move(Ref<SceneObject>(&car->object()), {0, height}));
    }
  }
  firstStart = false;
  for (auto& b : btnsSwithcCar) SetShown(b, true);
}

// Slides the shown object out and its neighbour in. dir is 1 for the next car, which enters from
// the right while the old one leaves to the left, and -1 for the reverse.
void Garage::SwitchCar(int dir) {
  if (CarSound::inst) platform::Destroy(&CarSound::inst->object());
  // An object still sliding in would otherwise be moved by two routines at once, one towards the
  // centre and one away from it.
  if (IsRunning(moveRoutine_)) StopRoutine(moveRoutine_);

  // Opening fills car but not carObject, so the first switch has to look for the car in the scene.
  if (!carObject) {
    for (Car* c : platform::FindAll<Car>())
      if (c) {
        carObject = Ref<SceneObject>(&c->object());
        break;
      }
  }
  if (SceneObject* out = carObject.get()) {
    // With a Car on show, counting restarts from the stored index. A preview has no Car, so the
    // counter continues from where the last switch left it.
    if (out->Get<Car>()) currentSwitchableCar = indexCurrentCar();
    SetSimulationPhysics(*out, false);
    Vec2 away{dir * -kSlideOffset, out->transform().position().y};
    // The removal areas take cars and previews; the inscription car is removed when it is out of view.
    if (IsInscription(*out))
      StartRoutine(LeaveAndRemove(carObject, away));
    else
      StartRoutine(Move(carObject, away));
  }

  const int last = LastSwitchIndex();
  if (last < 0) return;
  // At either end the index stays put, and a new copy of the same entry slides in.
  currentSwitchableCar = std::clamp(currentSwitchableCar + dir, 0, last);
  const bool inscription = currentSwitchableCar == static_cast<int>(cars.size());
  const SceneObject* incoming = inscription ? textox.get() : cars[currentSwitchableCar].get();
  int locked = -1;
  if (inscription) {
    // Chosen for the next level; it records nothing by itself.
    SetIndexCurrentCar(countCars());
  } else if (incoming && !GetUnlockCar(currentSwitchableCar)) {
    // A locked car is represented by its template's preview, so no driveable Car is created for
    // it.
    const Car* c = incoming->Get<Car>();
    incoming = c ? c->preview.get() : nullptr;
    locked = currentSwitchableCar;
  }
  ShowLocked(locked);
  SceneObject* copy = incoming ? Place(*incoming, {dir * kSlideOffset, kSwitchHeight}) : nullptr;
  if (copy) {
    SetSimulationPhysics(*copy, false);
    moveRoutine_ = StartRoutine(Move(Ref<SceneObject>(copy), {0, copy->transform().position().y}));
  }
  carObject = Ref<SceneObject>(copy);
  // The inscription car carries a Car to be driven in a level, but it has no parts to upgrade: the
  // upgrade panel keeps the last car, as for a preview.
  car = Ref<Car>(copy && !IsInscription(*copy) ? copy->Get<Car>() : nullptr);
  if (car) InitializeButtons();
  PelvantoAdapter::OnMenuAction("SwitchCar", "");
}

// The inscription takes the index after the last car, but only when textox is set and every car is
// open. With 5 cars that gives 5, otherwise 4; with neither cars nor textox the result is -1.
int Garage::LastSwitchIndex() const {
  const int n = static_cast<int>(cars.size());
  if (!textox) return n - 1;
  for (int i = 0; i < n; ++i)
    if (!GetUnlockCar(i)) return n - 1;
  return n;
}

// A negative index hides the veil and the info. A locked car without a hint in the chosen
// language's list still shows them, with empty text.
void Garage::ShowLocked(int lockedIndex) {
  const bool on = lockedIndex >= 0;
  SetShown(upgradesVeil, on);
  const std::vector<std::string>& hints = Language::rus ? unlockHintsRussian : unlockHints;
  const std::string hint = on && lockedIndex < static_cast<int>(hints.size()) ? hints[lockedIndex] : "";
  if (txtLocked) txtLocked->SetText(hint);
  SetShown(lockedInfo, on);
}

// A Texto component settles it. Without one, and only if textox is set, an object with neither a
// Car nor the preview tag counts as the inscription.
bool Garage::IsInscription(const SceneObject& o) const {
  return o.Get<Texto>() || (textox && !o.Get<Car>() && o.tag != tags::kCarPreview);
}

void Garage::SayUpgradeRemark() {
  // The routine is started on the inscription itself, not on the garage; without an inscription in
  // the scene nothing happens.
  if (Texto* inscription = platform::FindFirst<Texto>())
    inscription->StartRoutine(inscription->SwitchToUpgradeText(TextoRemarks::Upgrade(Language::rus)));
}

platform::Routine Garage::LeaveAndRemove(Ref<SceneObject> c, Vec2 target) {
  co_await Move(c, target);
  // The object may have been destroyed during the slide, so the handle is tested again.
  if (c) platform::Destroy(c.get());
}

// Eases c towards target, one step per frame, and ends on arrival or as soon as the object is
// gone. Both parameters are taken by value because the coroutine outlives the call that started
// it.
platform::Routine Garage::Move(Ref<SceneObject> c, Vec2 target) {
  Vec2 velocity{0, 0};
  while (c) {
    platform::Vec3 p = c->transform().position();
    Vec2 at{p.x, p.y};
    Vec2 d{target.x - at.x, target.y - at.y};
    // The easing slows down near the target, so a small distance counts as arrival instead of an
    // exact match.
    if (std::sqrt(d.x * d.x + d.y * d.y) <= kArrival) {
      // The inscription stands still as a display piece: switching its physics on would drop its
      // body and wake the letters it keeps still.
      if (!IsInscription(*c)) SetSimulationPhysics(*c, true);
      co_return;
    }
    Vec2 next = platform::SmoothDamp(at, target, velocity, kSmoothTime, platform::Time::delta);
    c->transform().SetPosition({next.x, next.y, 0});
    co_await platform::Wait::NextFrame();
  }
}

// Switches the bodies of the object and its active descendants. DontTouchPhysics exempts only the
// object that carries it, not the children below it.
void Garage::SetSimulationPhysics(SceneObject& c, bool on) {
  if (auto* own = c.Get<platform::RigidBody>(); own && !c.Get<DontTouchPhysics>()) own->SetSimulated(on);
  if (c.children().empty()) return;
  for (platform::RigidBody* body : c.FindAllInChildren<platform::RigidBody>()) {
    SceneObject& o = body->object();
    // The root's own body is switched even while inactive, whereas inactive descendants keep their
    // setting.
    if (&o != &c && !o.activeInHierarchy()) continue;
    if (o.Get<DontTouchPhysics>()) continue;
    body->SetSimulated(on);
  }
}

// Scene names count from 1 and map indices from 0, so map 0 loads "Map_1".
void Garage::GOOO() { platform::LoadScene("Map_" + std::to_string(Maps::currentMap() + 1)); }

void Garage::OpenGarage() {
  // The choice may have changed while the map panel was open, so the picture is refreshed on the
  // way back.
  UpdateViewBtnMaps();
  SetShown(p_Maps, false);
  SetShown(p_Upgrade, true);
}

void Garage::OpenMaps() {
  SetShown(p_Maps, true);
  SetShown(p_Upgrade, false);
  ShowChosenMapsPage();
  PelvantoAdapter::OnMenuAction("OpenMaps", "");
}

void Garage::ShowChosenMapsPage() {
  // A button's page is its parent, one of the pages under the pager's object.
  if (!p_Maps) return;
  // Walks from the button to its page and on to the pager's object; the page's sibling index is
  // the page number. With 6 buttons per page, map 8 is button 2 of page 1. A missing link anywhere
  // leaves the pager as it is.
  BtnMap* chosen = BtnMap::FindForMap(*p_Maps, Maps::currentMap());
  const platform::Transform* page = chosen ? chosen->transform().parent() : nullptr;
  const platform::Transform* pages = page ? page->parent() : nullptr;
  if (auto* pager = pages ? pages->object().Get<platform::Pager>() : nullptr)
    pager->ShowPage(static_cast<int>(page->SiblingIndex()));
}

void Garage::UpdateViewBtnMaps() {
  // The picture of the chosen map: from the button whose map it is, on whichever page it sits.
  if (!p_Maps || !iconBtnMaps) return;
  if (BtnMap* chosen = BtnMap::FindForMap(*p_Maps, Maps::currentMap()); chosen && chosen->iconMap)
    iconBtnMaps->sprite = chosen->iconMap->sprite;
}

void Garage::SwitchColorBlood() {
  // Any value other than 1 turns into 1, and 1 turns into 0.
  Blood::SetCurrentColor(Blood::currentColor() != 1 ? 1 : 0);
  int color = Blood::currentColor() == 0 ? 0 : 1;
  if (iconBlood && color < static_cast<int>(iconsBlood.size())) iconBlood->sprite = iconsBlood[color];
}

void Garage::SoundEnableSwitch() {
  ToggleSound();
  const bool on = SoundsManager::enabled();
  if (soundCrossOut) soundCrossOut->SetEnabled(!on);
  // The switch also reaches the sources already in the scene. Turning sound on plays each of them,
  // whether or not it was playing before.
  for (platform::SoundSource* s : platform::FindAll<platform::SoundSource>()) {
    if (!s) continue;
    s->SetEnabled(on);
    if (on) s->Play();
  }
  PelvantoAdapter::OnMenuAction("SoundEnableSwitch", "");
}

void Garage::OnClickReward() {
  // The notice appears only when the adapter reports that no video was shown; no coins are added
  // here.
  if (!PelvantoAdapter::ShowRewardVideoAd()) ShowNotice(NoVideoText(Language::rus));
}

const char* Garage::NoVideoText(bool rus) {
  return rus ? "Здесь нет видео за монеты" : "No video for coins here";
}

void Garage::ShowNotice(const std::string& text) {
  SceneObject* n = notice.get();
  if (!n) return;
  // The search includes inactive objects because the notice is normally hidden at this point. A
  // second call while it is visible replaces the text and restarts the countdown in OnFrame.
  if (auto* t = n->FindInChildren<platform::Text>(true)) t->SetText(text);
  n->SetActive(true);
  noticeLeft_ = kNoticeSeconds;
}

// Raises one part of the current car by a single stage. OnClick calls it after taking the coins,
// inside the same SaveBatch.
void Garage::SelectUpgradablePart(int indexUpgradablePart, BtnUpgradeCar& button) {
  Car* c = car.get();
  if (c && indexUpgradablePart >= 0 && indexUpgradablePart < kPartKindCount) {
    // The switch picks the reader, writer and installer of the part, so the steps after it are
    // written once for all parts.
    int (Car::*read)() const = nullptr;
    void (Car::*write)(int) = nullptr;
    void (Car::*install)() = nullptr;
    switch (static_cast<PartName>(indexUpgradablePart)) {
      case PartName::Engine:
        read = &Car::stageEngine, write = &Car::SetStageEngine, install = &Car::SetEngine;
        break;
      case PartName::Stabs:
        read = &Car::stageStabs, write = &Car::SetStageStabs, install = &Car::SetStabs;
        break;
      case PartName::Transmission:
        read = &Car::stageTransmission, write = &Car::SetStageTransmission, install = &Car::SetTransmission;
        break;
      case PartName::FuelTank:
        read = &Car::stageFuel, write = &Car::SetStageFuel, install = &Car::SetFuelTank;
        break;
      case PartName::Armor:
        read = &Car::stageArmor, write = &Car::SetStageArmor, install = &Car::SetArmor;
        break;
      case PartName::Weapon:
        read = &Car::stageWeapon, write = &Car::SetStageWeapon, install = &Car::SetWeapon;
        break;
      case PartName::Wheel:
        read = &Car::stageWheels, write = &Car::SetStageWheels, install = &Car::SetWheels;
        break;
    }
    int stage = (c->*read)();
    // The limit is the button's stage count: with countStage 3, stage 2 becomes 3 and the button
    // then shows its maximum text.
    if (stage < button.countStage) {
      (c->*write)(stage + 1);
      (c->*install)();
    }
    // The stage is read back from the car, so the button shows what was really stored.
    button.UpdateViewStages((c->*read)());
  }
  SayUpgradeRemark();
}

// Opens the next car once no active upgrade button is below its maximum; a single unfinished one
// ends the check.
void Garage::CheckLevelUpgradeCar() {
  for (BtnUpgradeCar* b : platform::FindAll<BtnUpgradeCar>())
    if (b->isActiveAndEnabled() && !b->max) return;
  platform::Log::Info("index cur car " + std::to_string(indexCurrentCar()));
  const int flags = static_cast<int>(unlockCars().size());
  if (flags <= 0) return;
  // The last car has no successor, so the index stays on it: with 5 flags, current car 4 gives 4
  // again.
  const int next = std::clamp(indexCurrentCar() + 1, 0, flags - 1);
  // Must come before UnlockCar, since the icon announces only a car that was still locked.
  if (!GetUnlockCar(next) && inst) SetShown(inst->iconUnlock, true);
  UnlockCar(next);
}

void Garage::OnFrame() {
  if (platform::Keyboard::Pressed(platform::Key::P)) AddCoins(kCheatCoins);
  if (platform::Keyboard::Pressed(platform::Key::Left)) SwitchCar(-1);
  if (platform::Keyboard::Pressed(platform::Key::Right)) SwitchCar(1);
  // Read from the store each frame, so code that changes the coins need not update the text.
  if (txtCoins) txtCoins->SetText(std::to_string(CurrentCoins()));
  if (noticeLeft_ > 0) {
    noticeLeft_ -= platform::Time::unscaledDelta;
    if (noticeLeft_ <= 0)
      if (SceneObject* n = notice.get()) n->SetActive(false);
  }
  // Roughly 3 chances in 1800 per frame, which at 60 frames a second plays the platform effect
  // about once in ten seconds.
  if (platform::Time::now > 3.0 && platform::Random::Range(0, 1800) <= 2) {
    if (SceneObject* p = platform::FindByName(kPlatformName))
      if (auto* animator = p->Get<platform::Animator>()) animator->Play(kPlatformEffect);
  }
}

}  // namespace game
