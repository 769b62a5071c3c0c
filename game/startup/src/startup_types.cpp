/*
 * Makes the start-up components known to the type registry by name, with the fields and operations
 * that are reachable through it. Each string is separate from the C++ identifier beside it, so
 * renaming a member does not change its registered name. Members left out here, such as
 * LanguageFitter::Fit, can be used from C++ only.
 */
#include "game/startup/language.h"
#include "game/startup/startup.h"
#include "platform/core/types.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace game {

void RegisterStartupTypes() {
  platform::RegisterUiTypes();
  platform::RegisterPhysicsTypes();
  auto& r = platform::TypeRegistry::Get();
  r.Register<loading, platform::Behaviour>("loading");
  r.Register<GDPR, platform::Behaviour>("GDPR", [](platform::TypeBuilder<GDPR>& t) {
    t.Field("mainPanel", &GDPR::mainPanel);
    t.Field("yesPanel", &GDPR::yesPanel);
    t.Field("noPanel", &GDPR::noPanel);
    t.Field("mainText", &GDPR::mainText);
    t.Field("mainString", &GDPR::mainString);
    t.Operation("onYesClick", &GDPR::onYesClick);
    t.Operation("onNoClick", &GDPR::onNoClick);
    t.Operation("onPLClick", &GDPR::onPLClick);
    t.Operation("onCloseClick", &GDPR::onCloseClick);
  });
  r.Register<TitleMenu, platform::Behaviour>("TitleMenu", [](platform::TypeBuilder<TitleMenu>& t) {
    t.Field("playScene", &TitleMenu::playScene);
    t.Field("iconBlood", &TitleMenu::iconBlood);
    t.Field("iconsBlood", &TitleMenu::iconsBlood);
    t.Operation("Play", &TitleMenu::Play);
    t.Operation("Again", &TitleMenu::Again);
    t.Operation("SwitchColorBlood", &TitleMenu::SwitchColorBlood);
  });
  // No fields: rus is static, one value shared by the class rather than set per object.
  r.Register<Language, platform::Behaviour>("Language");
  r.Register<LanguageFitter, platform::Behaviour>(
      "LanguageFitter",
      [](platform::TypeBuilder<LanguageFitter>& t) { t.Field("text", &LanguageFitter::text); });
  r.Register<Texto, platform::Behaviour>("Texto", [](platform::TypeBuilder<Texto>& t) {
    t.Field("objectsForDisable", &Texto::objectsForDisable);
    // A value set before creation does not last, because Texto::OnCreate overwrites mainText with
    // the object's own world text.
    t.Field("mainText", &Texto::mainText);
  });
}

}  // namespace game
