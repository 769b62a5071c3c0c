/*
 * Chooses between English and Russian and puts the choice into scene texts. Language::OnCreate
 * sets the shared flag rus from the device language; LanguageFitter and Texto read it once, when
 * they act, so a later change does not reach a text already chosen. Language must therefore be
 * created before them for its choice to count. Texto shows its remarks through routines that wait
 * first and then end in Show.
 */
#include "game/startup/language.h"

#include "platform/core/class_state.h"
#include "platform/core/device.h"
#include "platform/core/object.h"
#include "platform/core/runtime.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/ui/widgets.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Language", [] { Language::rus = false; });
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::Language", [] { return platform::Json(Language::rus); },
    [](const platform::Json& j) { Language::rus = j.get<bool>(); });
constexpr const char* kGarageScene = "Garage";
}  // namespace

void Language::OnCreate() {
  switch (platform::Device::language) {
    case platform::SystemLanguage::English:
      rus = false;
      break;
    case platform::SystemLanguage::Russian:
      rus = true;
      break;
    case platform::SystemLanguage::Other:
      break;
  }
}

void LanguageFitter::OnBegin() { Fit(); }

void LanguageFitter::Fit() {
  if (fitted_) return;
  // Set before the language check, so a call made while rus is false also uses up the single fit,
  // and a later call does nothing even if rus has turned true.
  fitted_ = true;
  if (!Language::rus) return;
  platform::Text* plain = nullptr;
  for (platform::Text* t : object().GetAll<platform::Text>()) {
    if (t->rich) {
      t->SetText(text);
      return;
    }
    // Only remembered, since a rich text may still follow: with plain, plain, rich the third gets
    // the text.
    if (!plain) plain = t;
  }
  if (auto* world = object().Get<platform::WorldText>()) {
    world->text = text;
    return;
  }
  if (plain) plain->SetText(text);
}

const char* TextoRemarks::Driving(bool rus) {
  return rus ? "Стоп, погоди ка.. Что? Ты хочешь использовать надпись вместо транспорта? Ты считаешь это "
               "нормально? Ну, поздравляю, ты едешь текстом.."
             : "Stop, wait.. What? Do you want to use the text instead of a vehicle? Do you think it's okay? "
               "Well, congratulations, you drive the text..";
}

const char* TextoRemarks::Upgrade(bool rus) {
  return rus ? "Ты серьезно? Ты делаешь улучшение для надписи? Мне кажется это очень странным, как ты себе "
               "представляешь апгрейд надписи?"
             : "Are you serious? Do you do an improvement for an inscription? I think it's very strange, how "
               "do "
               "you imagine the upgrade of the inscription?";
}

void Texto::OnCreate() {
  mainText = object().Get<platform::WorldText>();
  if (platform::ActiveSceneName() != kGarageScene) {
    StartRoutine(DelaySwitchText(TextoRemarks::Driving(Language::rus)));
    return;
  }
  for (auto& ref : objectsForDisable) {
    platform::SceneObject* piece = ref.get();
    if (!piece) continue;
    auto wheels = piece->GetAll<platform::WheelJoint>();
    if (!wheels.empty()) {
      // A piece without wheel joints keeps its fixed joint enabled.
      if (auto* fixed = piece->Get<platform::FixedJoint>()) fixed->SetEnabled(false);
      for (std::size_t i = 0; i < wheels.size() && i < 2; ++i) wheels[i]->SetEnabled(false);
    }
    if (auto* collider = piece->Get<platform::Collider>()) collider->SetEnabled(false);
    if (auto* body = piece->Get<platform::RigidBody>()) body->SetSimulated(false);
  }
}

void Texto::Show(const std::string& message) {
  if (mainText) mainText->text = message;
}

// The message is taken by value so that the routine owns its copy; a reference to the caller's
// temporary string would dangle after the wait.
platform::Routine Texto::SwitchToUpgradeText(std::string message) {
  co_await platform::Wait::Seconds(0.3f);
  Show(message);
}

platform::Routine Texto::DelaySwitchText(std::string message) {
  co_await platform::Wait::Seconds(3.0f);
  Show(message);
}

}  // namespace game
