/*
 * Runs a level from its opening to its payout. Until the result, OnFrame turns the two counts into
 * the coin counter and times how long the car stands; afterwards it waits for the car to come to
 * rest and parks it. A death or the finish writes the headline first and then goes through
 * ShowLevelComplete, which pays, records the counts paid for and takes a snapshot. Pausing works
 * through the shared platform::Time settings, which OnLateFrame holds only for a pause made by
 * focus loss.
 */
#include "game/level/ui.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "game/audio/car_sound.h"
#include "game/common/prefs.h"
#include "game/enemies/player.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/behavior_camera.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/startup/language.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "game/vehicle/parts.h"
#include "platform/core/class_state.h"
#include "platform/core/device.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::UI", [] {
  UI::ui.reset();
  UI::earnCoins = 0;
});
// Only earnCoins is written out and read back; the ui reference is not, and OnBegin publishes it
// anew.
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::UI", [] { return platform::Json(UI::earnCoins); },
    [](const platform::Json& j) { UI::earnCoins = j.get<int>(); });

constexpr char kGarageScene[] = "Garage";

// Callers form their sums in long long and clamp here before narrowing: 8 * 300,000,000 =
// 2,400,000,000 comes back as 2,147,483,647.
int Saturate(long long v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
}  // namespace

const char* ResultTexts::Completed(bool rus) { return rus ? "Уровень пройден!" : "Completed!"; }
const char* ResultTexts::Died(bool rus) { return rus ? "Ты погиб" : "You have died"; }
const char* ResultTexts::FuelHint(bool rus) {
  return rus ? "Бак побольше можно купить в гараже" : "A bigger fuel tank can be bought in the garage";
}
std::string ResultTexts::Downed(bool rus, int n) {
  return (rus ? "Сбито врагов " : "Downed enemies ") + std::to_string(n);
}
const char* ResultTexts::Damages(bool rus) { return rus ? "Нанесено повреждений " : "Damages has done "; }
std::string ResultTexts::Earned(bool rus, int n) {
  return (rus ? "Заработано - " : "Earned - ") + std::to_string(n);
}

// With 3 downed and 5 damaged the total is 29, of which the inscription car gets 2. The division
// comes before the clamp, so a sum beyond int is still divided in full.
int UI::Payout(int downed, int damaged, bool inscriptionCar) {
  long long total = 8LL * downed + damaged;
  if (inscriptionCar) total /= 10;  // C++ division truncates toward zero
  return Saturate(total);
}

bool UI::InscriptionCar() { return Garage::indexCurrentCar() == Garage::countCars(); }

void UI::SetActive(const platform::Ref<platform::SceneObject>& o, bool on) {
  if (o) o->SetActive(on);
}

void UI::SetText(const platform::Ref<platform::Text>& t, const std::string& s) {
  if (t) t->text = s;
}

bool UI::resultShown() const { return p_LevelComplete && p_LevelComplete->activeSelf(); }

void UI::OnBegin() {
  ui = this;
  // The headline's own translation (the default one, for an empty tank) is fitted now, while the
  // panel is still shown: fitted on the panel's first showing it would replace the headline the
  // level has just set.
  if (txtMessage)
    if (auto* fitter = txtMessage->object().Get<LanguageFitter>()) fitter->Fit();
  SetActive(p_LevelComplete, false);
  SetActive(p_Pause, false);
  earnCoins = 0;
  car = platform::FindFirst<Car>();
  bool follow = FollowEnabled();
  // The skip offer and the HUD take turns: one starts hidden while the other shows, and Skip or
  // ShowHud swaps them.
  SetActive(p_ToSkip, follow);
  SetActive(hud, !follow);
  PelvantoAdapter::OnGameAction("start", follow ? "0" : "1");
}

void UI::OnFrame() {
  if (platform::Keyboard::Pressed(platform::Key::R)) {
    Restart();
    return;
  }
  if (!paid_) earnCoins = Payout(countShotDown, countDamagedPart, InscriptionCar());
  SetText(txtCoins, std::to_string(earnCoins));
  if (resultShown())
    ParkWhenAtRest();
  else
    TimeStand();
  // Runs on every frame without focus; once the pause panel is active the call returns at its
  // first check. Resuming while the window is still unfocused therefore pauses again.
  if (!platform::Device::focused) PauseForFocusLoss();
}

void UI::ParkWhenAtRest() {
  Car* target = car.get();
  if (!target || target->parked()) return;
  const platform::RigidBody* body =
      target->corpus ? target->corpus.get() : target->Get<platform::RigidBody>();
  // Any frame above kParkSpeed sets the timer back to -1, meaning "not slow". A car slow since
  // 10.0 s is parked on the first frame at or after 10.5 s, but a push at 10.3 s starts the wait
  // over. A car without a body counts as slow.
  if (body && body->velocity().Length() > kParkSpeed) {
    slowSince_ = -1;
    return;
  }
  if (slowSince_ < 0) slowSince_ = platform::Time::now;
  if (platform::Time::now - slowSince_ < kParkAfter) return;
  target->Park();
  const platform::Vec3 p = target->transform().position();
  parkedState_ = ParkedState{platform::Time::now, platform::Vec2{p.x, p.y}};
}

void UI::TimeStand() {
  const Car* target = car.get();
  if (!target || !InputController::gas || !(target->fuelAmount > 0)) {
    standAt_.reset();
    return;
  }
  const platform::Vec3 p = target->transform().position();
  const platform::Vec2 at{p.x, p.y};
  // Distance is measured from the anchor, not from the previous frame, so slow creeping adds up:
  // at 0.1 per frame the car leaves the radius after about ten frames, and the anchor and clock
  // start afresh.
  if (!standAt_ || (at - *standAt_).Length() > kStandRadius) {
    standAt_ = at;
    standSince_ = platform::Time::now;
    return;
  }
  // The record grows while the stand is still going on, so nothing has to be closed when the car
  // moves, the gas is released or the fuel runs out.
  if (platform::Time::now - standSince_ > longestStand_) {
    longestStand_ = platform::Time::now - standSince_;
    longestStandX_ = standAt_->x;
  }
}

void UI::OnLateFrame() {
  if (!focusPaused_) return;
  // A flag left set would make Resume drop the "resume" report after a later pause by the player.
  if (!p_Pause || !p_Pause->activeSelf()) {
    focusPaused_ = false;  // left by a way other than Resume (the panel hidden by a scene's own code)
    return;
  }
  platform::Time::scale = kPauseTimeScale;
  platform::Time::fixedStep = kPauseFixedStep;
}

void UI::PauseForFocusLoss() {
  // Leaving a player's pause untouched keeps focusPaused_ false for it, so its Resume still
  // reports to the host.
  if ((p_Pause && p_Pause->activeSelf()) || resultShown()) return;
  platform::Time::scale = kPauseTimeScale;
  platform::Time::fixedStep = kPauseFixedStep;
  SetActive(p_Pause, true);
  focusPaused_ = true;
  platform::Log::Info("paused: the window lost the focus");
}

void UI::OnDestroy() {
  // A newer UI may already have published itself; its reference must survive the end of the older
  // one.
  if (ui.get() == this) ui.reset();
}

void UI::ShowLevelComplete() {
  UI* self = ui.get();
  if (!self) return;
  if (self->resultShown()) return;  // a level pays out once
  SetActive(self->p_LevelComplete, true);
  // One copy of the counts feeds the panel lines, the payout and the paid counts, so they agree
  // with each other.
  int d = self->countShotDown, p = self->countDamagedPart;
  const bool rus = Language::rus;
  SetText(self->txtDownedEnemies, ResultTexts::Downed(rus, d));
  SetText(self->txtCoinsByDowned, "- " + std::to_string(Saturate(8LL * d)));
  SetText(self->txtDamagesDone, ResultTexts::Damages(rus));
  SetText(self->txtCoinsByDamage, "- " + std::to_string(p));
  int total = Payout(d, p, InscriptionCar());
  SetText(self->txtEarned, ResultTexts::Earned(rus, total));
  // Stays false when the car, its tank object or the FuelTank component is missing, which keeps
  // the hint hidden.
  bool tankCanGrow = false;
  if (Car* c = self->car.get())
    if (platform::SceneObject* tank = c->fuelTank.get())
      if (auto* f = tank->Get<FuelTank>()) tankCanGrow = c->stageFuel() < f->countStage;
  if (self->txtFuelHint) {
    SetText(self->txtFuelHint, ResultTexts::FuelHint(rus));
    self->txtFuelHint->object().SetActive(!self->headlineSet_ && tankCanGrow);
  }
  AddCoins(total);
  self->earned_ = total;
  self->paidShotDown_ = d;
  self->paidDamagedPart_ = p;
  self->paid_ = true;
  earnCoins = total;
  SetText(self->txtCoins, std::to_string(earnCoins));
  SetActive(self->hud, false);
  InputController::gas = false;
  // The snapshot copies the headline from txtMessage, so a caller with its own headline must write
  // it before calling ShowLevelComplete.
  self->resultState_ = ResultState{};
  ResultState& state = *self->resultState_;
  state.time = platform::Time::now;
  state.message = self->txtMessage ? self->txtMessage->text : std::string();
  state.earned = total;
  if (const Player* driver = Player::inst.get()) {
    state.driverHealth = driver->currentHealthPoint;
    state.bulletHits = driver->bulletHits;
  }
  if (const Car* car = self->car.get()) {
    const platform::Vec3 p = car->transform().position();
    state.carPosition = platform::Vec2{p.x, p.y};
  }
  PelvantoAdapter::OnGameAction("finish", "");
}

void UI::GameOver() {
  UI* self = ui.get();
  if (!self || self->driverSafe()) return;
  SetText(self->txtMessage, ResultTexts::Died(Language::rus));
  // Must be set before ShowLevelComplete, which reads it to decide on the fuel hint.
  self->headlineSet_ = true;
  ShowLevelComplete();
}

void UI::MapCompleted() {
  UI* self = ui.get();
  if (!self || self->resultShown()) return;
  const std::string& scene = platform::ActiveSceneName();
  auto underscore = scene.find('_');
  std::optional<int> number;
  // For "Map_3" the text after the first underscore gives 3, and the map marked below is index 2,
  // since maps count from 0. Without a number the level still pays out.
  if (underscore != std::string::npos) number = ParseInt(std::string_view(scene).substr(underscore + 1));
  SetText(self->txtMessage, ResultTexts::Completed(Language::rus));
  self->headlineSet_ = true;
  // The completed map and the payout are one player action: one save keeps both or neither.
  SaveBatch batch;
  if (number)
    Maps::Completed(*number - 1);
  else
    platform::Log::Warning("scene \"" + scene + "\" has no map number: the map is not marked completed");
  ShowLevelComplete();
}

// Sets the flag without opening the panel. Until MapCompleted does that, GameOver is already
// refused through driverSafe.
void UI::FinishReached() {
  if (UI* self = ui.get()) self->finishReached_ = true;
}

void UI::ShowHud() {
  UI* self = ui.get();
  if (!self) return;
  SetActive(self->p_ToSkip, false);
  SetActive(self->hud, true);
  PelvantoAdapter::OnGameAction("skip", "0");
}

void UI::RotateCar(int dir) {
  // A second tilt button pressed before the first was released replaces the first tilt.
  if (rotate_ && IsRunning(rotate_)) StopRoutine(rotate_);
  rotate_ = StartRoutine(Rotate(dir));
}

// The loop has no exit of its own: StopRotate or the next RotateCar stops it. The mass is read
// once, so a change during the tilt has no effect on the torque.
platform::Routine UI::Rotate(int dir) {
  Car* target = car.get();
  int mass = target ? target->GetTotalMass() : 0;
  platform::RigidBody* body = target ? target->Get<platform::RigidBody>() : nullptr;
  rotateBody_ = body;
  for (;;) {
    // The reference is read again each frame because the body may be gone after the wait.
    body = rotateBody_.get();
    // The spin limit is half the mass, in either direction: at mass 100 the torque is 5000 times
    // dir while the spin is below 50. Mass 0 gives no torque.
    if (body && mass * 0.5f > std::fabs(body->angularVelocity()))
      body->ApplyTorque(static_cast<float>(mass) * static_cast<float>(dir) * 50.0f);
    co_await platform::Wait::NextFrame();
  }
}

void UI::StopRotate() {
  if (!rotate_) return;
  StopRoutine(rotate_);
  // Neither rotate_ nor rotateBody_ is cleared, so two calls in a row take a spin of 60 to 6 and
  // then to 0.6.
  if (platform::RigidBody* body = rotateBody_.get()) body->SetAngularVelocity(body->angularVelocity() / 10);
}

void UI::Skip() {
  SetActive(p_ToSkip, false);
  SetActive(hud, true);
  BehaviorCamera::Skip();
  // The routine is started on the CarSound, so that object owns it rather than this UI.
  if (CarSound* sound = CarSound::inst.get(); sound && sound->soundSet.startEngine)
    sound->StartRoutine(sound->StartEngine());
  PelvantoAdapter::OnGameAction("skip", "1");
}

void UI::LoadGarage() { platform::LoadScene(kGarageScene); }

void UI::Pause() {
  // Time creeps rather than stops: a real second advances game time by 0.001 s. The fixed step
  // shrinks too, since at 0.02 s a single physics step would take 20 real seconds to come due.
  platform::Time::scale = kPauseTimeScale;
  platform::Time::fixedStep = kPauseFixedStep;
  SetActive(p_Pause, true);
  PelvantoAdapter::OnGameAction("pause", "");
  PelvantoAdapter::ShowInterstitial();
  platform::Log::Info("ShowInterstitial");
}

void UI::Resume() {
  platform::Time::scale = 1;
  platform::Time::fixedStep = kNormalFixedStep;
  SetActive(p_Pause, false);
  // The host never heard of a pause the window's focus made.
  if (!std::exchange(focusPaused_, false)) PelvantoAdapter::OnGameAction("resume", "");
}

void UI::Restart() {
  // The time settings are shared, not part of this UI, so a restart from the pause panel would
  // otherwise carry the slowed time into the reloaded level.
  platform::Time::scale = 1;
  platform::Time::fixedStep = kNormalFixedStep;
  platform::LoadScene(platform::ActiveSceneName());
  PelvantoAdapter::OnGameAction("restart", "");
}

}  // namespace game
