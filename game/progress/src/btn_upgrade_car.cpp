/*
 * Sells one upgradable part of the shown car and draws its state. Initialize reads stage count,
 * base price, picture and current stage from the car, rebuilds the stage icons and starts a
 * routine that calls UpdateViewStages a frame later. OnClick pays finalPrice and hands over to
 * Garage::SelectUpgradablePart, which raises the stage and calls UpdateViewStages again for the
 * next price. The flags filled_ and max decide whether a click can buy and whether OnFrame may dim
 * the button.
 */
#include "game/progress/btn_upgrade_car.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/audio/sounds_manager.h"
#include "game/common/prefs.h"
#include "game/host/pelvanto_adapter.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/startup/language.h"
#include "game/vehicle/car.h"
#include "game/vehicle/parts.h"
#include "platform/audio/components.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/core/types.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/widgets.h"

namespace platform {
template <>
struct EnumNames<game::PartName> {
  static constexpr std::pair<game::PartName, const char*> values[] = {
      {game::PartName::Engine, "Engine"},
      {game::PartName::Stabs, "Stabs"},
      {game::PartName::Transmission, "Transmission"},
      {game::PartName::FuelTank, "FuelTank"},
      {game::PartName::Armor, "Armor"},
      {game::PartName::Weapon, "Weapon"},
      {game::PartName::Wheel, "Wheel"}};
};
}  // namespace platform

namespace game {

using platform::Ref;
using platform::SceneObject;
using platform::SpriteRef;

namespace {

SpriteRef SpriteOf(const SceneObject* o) {
  if (!o) return {};
  auto* r = o->Get<platform::SpriteRenderer>();
  return r ? r->sprite : SpriteRef{};
}

// Serves Stabs, whose picture is taken from a child object. An empty result makes Initialize leave
// the panel's own picture in place.
SpriteRef SpriteOfFirstChild(const SceneObject* o) {
  if (!o || o->children().empty()) return {};
  return SpriteOf(o->children().front().get());
}

template <class T>
T* ComponentOn(const Ref<SceneObject>& o) {
  return o ? o->Get<T>() : nullptr;
}

/// The first Wheel on the car object or its active descendants.
Wheel* FirstWheel(SceneObject& root) {
  // The root counts even while it is inactive; a descendant has to be active.
  for (Wheel* w : root.FindAllInChildren<Wheel>())
    if (&w->object() == &root || w->object().activeInHierarchy()) return w;
  return nullptr;
}

}  // namespace

// The factor is cut to a whole number before it meets the base price, so fractions of the
// multiplier count only once they add up. With multiplier 1.5 and base price 100, stage 0 costs 1
// x 100 = 100, stage 1 costs 3 x 100 = 300 and stage 2 costs 4 x 100 = 400.
std::int32_t BtnUpgradeCar::Price(float multiplier, int currentStage, std::int32_t originPrice) {
  const float factor = multiplier * static_cast<float>(currentStage + 1);
  return TruncateToInt(factor) * originPrice;
}

void BtnUpgradeCar::OnCreate() { Initialize(); }

// Needs filled_ because finalPrice still belongs to the earlier car or stage until
// UpdateViewStages has run.
bool BtnUpgradeCar::unaffordable() const {
  return filled_ && !max && Garage::GetCurrentCar() && CurrentCoins() < finalPrice;
}

namespace {
constexpr float kDimming = 0.5f;    // share of its colour an unaffordable button keeps
constexpr float kShakeDegrees = 6;  // the first swing of a refused button
constexpr float kShakeSwingsPerSecond = 9;

platform::Color Dimmed(platform::Color c) { return {c.r * kDimming, c.g * kDimming, c.b * kDimming, c.a}; }
}  // namespace

void BtnUpgradeCar::OnFrame() {
  const bool dim = unaffordable();
  // Colours are touched only when the state flips. Saving them again while dimmed would store the
  // dimmed colour as the normal one, and 0.5 would become 0.25.
  if (dim != dimmed_) {
    auto* face = object().Get<platform::Image>();
    if (dim) {
      if (face) faceColor_ = face->color;
      if (txtPrice) priceColor_ = txtPrice->color;
    }
    if (face) face->color = dim ? Dimmed(faceColor_) : faceColor_;
    if (txtPrice) txtPrice->color = dim ? Dimmed(priceColor_) : priceColor_;
    dimmed_ = dim;
  }
  if (shakeLeft_ > 0) {
    // Unscaled time keeps the shake running whatever the time scale is. The swing shrinks linearly
    // with the time left, so the last step has factor 0 and leaves the button upright.
    shakeLeft_ = std::max(0.0f, shakeLeft_ - platform::Time::unscaledDelta);
    const float t = kShakeSeconds - shakeLeft_;
    transform().SetLocalRotation(kShakeDegrees * (shakeLeft_ / kShakeSeconds) *
                                 std::sin(t * kShakeSwingsPerSecond * 2 * 3.14159265f));
  }
}

// Without this, a button hidden in the middle of a shake could come back tilted.
void BtnUpgradeCar::OnDisable() { StopShaking(); }

void BtnUpgradeCar::StopShaking() {
  if (shakeLeft_ > 0) transform().SetLocalRotation(0);
  shakeLeft_ = 0;
}

// Takes the garage's current car, or else the first Car in the scene. max and filled_ are cleared
// before the early return, so a button without a car sells nothing.
void BtnUpgradeCar::Initialize() {
  Car* c = Garage::GetCurrentCar();
  if (!c) c = platform::FindFirst<Car>();
  car = Ref<Car>(c);
  max = false;
  filled_ = false;
  if (!c) return;

  SpriteRef picture;
  int stage = 0;
  switch (name) {
    case PartName::Engine:
      // When the part component is missing, countStage and originPrice keep their previous values;
      // the same goes for the other component parts below.
      if (auto* e = ComponentOn<Engine>(c->engine)) countStage = e->countStage, originPrice = e->price;
      picture = SpriteOf(c->engine.get());
      stage = c->stageEngine();
      break;
    case PartName::Stabs:
      if (auto* s = ComponentOn<Stabs>(c->stabs)) countStage = s->countStage, originPrice = s->price;
      picture = SpriteOfFirstChild(c->stabs.get());
      stage = c->stageStabs();
      break;
    case PartName::Transmission:
      if (auto* t = ComponentOn<Transmission>(c->transmission))
        countStage = t->countStage, originPrice = t->price;
      picture = SpriteOf(c->transmission.get());
      stage = c->stageTransmission();
      break;
    case PartName::FuelTank:
      if (auto* f = ComponentOn<FuelTank>(c->fuelTank)) countStage = f->countStage, originPrice = f->price;
      picture = SpriteOf(c->fuelTank.get());
      stage = c->stageFuel();
      break;
    case PartName::Armor:
      countStage = static_cast<std::int32_t>(c->armors.size());
      originPrice = c->priceArmor;
      // The picture comes from the second armour entry, so a list of one keeps the panel's
      // picture.
      if (c->armors.size() > 1) picture = SpriteOf(c->armors[1].get());
      stage = c->stageArmor();
      break;
    case PartName::Weapon:
      countStage = static_cast<std::int32_t>(c->weapons.size());
      originPrice = c->priceWeapon;
      if (!c->weapons.empty()) picture = SpriteOf(c->weapons[0].get());
      stage = c->stageWeapon();
      break;
    case PartName::Wheel:
      if (Wheel* w = FirstWheel(c->object())) {
        // One sprite is left for the stage without upgrades: 4 sprites give 3 stages.
        countStage = static_cast<std::int32_t>(w->wheelSprites.size()) - 1;
        originPrice = w->price;
        picture = SpriteOf(&w->object());
      }
      stage = c->stageWheels();
      break;
  }
  // A car without a picture for the part keeps the panel's own picture.
  if (picture && !object().children().empty())
    if (auto* image = object().children().front()->Get<platform::Image>()) image->sprite = picture;
  // The fill waits a frame and so meets the icons rebuilt below. The stage read here stays valid
  // meanwhile, since OnClick buys nothing while filled_ is false.
  StartRoutine(DelayFillStages(stage));

  if (SceneObject* holder = holderStages.get()) {
    // Iterating over the live child list relies on Destroy not taking the child out of it during
    // the loop.
    for (const auto& icon : holder->children()) platform::Destroy(icon.get());
    if (iconStage)
      for (int i = 0; i < countStage; ++i) platform::Instantiate(*iconStage, holder->transform());
  }
}

platform::Routine BtnUpgradeCar::DelayFillStages(int currentStages) {
  co_await platform::Wait::NextFrame();
  UpdateViewStages(currentStages);
}

// Only adds colour to icons and never takes it away; a fresh set of icons comes from Initialize.
void BtnUpgradeCar::UpdateViewStages(int currentStage) {
  filled_ = true;
  if (SceneObject* holder = holderStages.get()) {
    const auto& icons = holder->children();
    for (int k = 1; k <= currentStage; ++k) {
      // Icons fill from the end of the list: with countStage 5 and stage 2, icons 4 and 3 are
      // coloured.
      const int i = countStage - k;
      if (i < 0 || i >= static_cast<int>(icons.size())) continue;
      if (auto* image = icons[i]->Get<platform::Image>()) image->color = colorUpgraded;
    }
  }
  if (currentStage < countStage) {
    finalPrice = Price(priceMultiplier, currentStage, originPrice);
    if (txtPrice) txtPrice->SetText(std::to_string(finalPrice));
  } else {
    if (txtPrice) txtPrice->SetText(Language::rus ? "МАКС" : "MAX");
    // Must be set before the check below, which looks at this button's max as well. The check also
    // runs when an already finished part is merely displayed.
    max = true;
    Garage::CheckLevelUpgradeCar();
  }
}

void BtnUpgradeCar::OnClick(int indexUpgradablePart) {
  // A click while a locked car's preview is shown, or before the stages are filled, has no car or no
  // price to pay: it buys nothing.
  Car* shown = Garage::GetCurrentCar();
  if (shown && filled_ && !max && CurrentCoins() >= finalPrice) {
    {
      // Coins and stage reach the file together.
      SaveBatch batch;
      // Payment comes first because SelectUpgradablePart ends in UpdateViewStages, which replaces
      // finalPrice with the price of the following stage.
      SetCurrentCoins(CurrentCoins() - finalPrice);
      Garage::SelectUpgradablePart(indexUpgradablePart, *this);
    }
    if (SoundsManager::enabled())
      if (auto* source = SoundsManager::CreateSound(shown->transform(), sound, false)) source->priority = 1;
  } else if (shown && filled_ && !max) {
    // Too few coins: the button shakes its head.
    shakeLeft_ = kShakeSeconds;
  } else if (!shown) {
    // The inscription car on show buys nothing, but has something to say about it.
    Garage::SayUpgradeRemark();
  }
  // Reported for every click, whether or not anything was bought.
  PelvantoAdapter::OnMenuAction("OnUpgrade", "");
}

void RegisterUpgradeTypes() {
  platform::TypeRegistry::Get().Register<BtnUpgradeCar, platform::Behaviour>(
      "BtnUpgradeCar", [](platform::TypeBuilder<BtnUpgradeCar>& t) {
        t.Field("name", &BtnUpgradeCar::name);
        t.Field("holderStages", &BtnUpgradeCar::holderStages);
        t.Field("txtPrice", &BtnUpgradeCar::txtPrice);
        t.Field("colorUpgraded", &BtnUpgradeCar::colorUpgraded);
        t.Field("priceMultiplier", &BtnUpgradeCar::priceMultiplier);
        t.Field("iconStage", &BtnUpgradeCar::iconStage);
        t.Field("sound", &BtnUpgradeCar::sound);
        t.Field("countStage", &BtnUpgradeCar::countStage);
        t.Field("car", &BtnUpgradeCar::car);
        t.Field("originPrice", &BtnUpgradeCar::originPrice);
        t.Field("finalPrice", &BtnUpgradeCar::finalPrice);
        t.Field("max", &BtnUpgradeCar::max);
        t.Operation("Initialize", &BtnUpgradeCar::Initialize);
        t.Operation("OnClick", &BtnUpgradeCar::OnClick);
        t.Operation("UpdateViewStages", &BtnUpgradeCar::UpdateViewStages);
      });
}

}  // namespace game
