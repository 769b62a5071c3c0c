/*
 * Leads the player from start-up through the consent question to the title menu. loading picks the
 * first scene from the stored answer; the yes and no buttons both go through Answer, which stores
 * the choice and swaps the panels, and onCloseClick then moves on to the title. ConfigureStartup
 * has to run before onPLClick can open a page, as the two share one process-wide address.
 */
#include "game/startup/startup.h"

#include "game/common/prefs.h"
#include "game/world/blood.h"
#include "platform/content/content.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"

namespace game {

namespace {

constexpr const char* kKeyAnswered = "result_gdpr";
constexpr const char* kKeyConsent = "result_gdpr_sdk";

// Both answers set kKeyAnswered to 1, so a refusal also keeps loading from asking again; only
// kKeyConsent tells yes (1) from no (0).
void Answer(GDPR& gdpr, int consent, platform::Panel* shown) {
  // No flush here: the answer rides on the next one.
  Prefs().SetInt(kKeyAnswered, 1);
  Prefs().SetInt(kKeyConsent, consent);
  if (gdpr.mainPanel) gdpr.mainPanel->Hide();
  if (shown) shown->Show();
}
}  // namespace

void loading::OnBegin() {
  platform::LoadScene(Prefs().GetInt(kKeyAnswered, 0) != 0 ? kSceneTitle : kSceneConsent);
}

std::string GDPR::DefaultMainString() {
  return " This app personalizes your advertising experience using Appodeal. Appodeal and its partners "
         "may collect and process personal data such as device identifiers, location data, and other "
         "demographic and interest data to provide an advertising experience tailored to you. By "
         "consenting to this improved ad experience, you'll see ads that Appodeal and its partners "
         "believe are more relevant to you. Learn more in the privacy policy. By agreeing, you confirm "
         "that you are over the age of 16 and would like a personalized ad experience.";
}

void GDPR::OnBegin() {
  if (mainText) mainText->SetText(std::string(kTitle) + mainString);
}

void GDPR::onYesClick() { Answer(*this, 1, yesPanel.get()); }

void GDPR::onNoClick() { Answer(*this, 0, noPanel.get()); }

void GDPR::onPLClick() {
  const std::string& url = PrivacyPolicyUrl();
  if (!url.empty()) platform::Device::OpenURL(url);
}

void GDPR::onCloseClick() { platform::LoadScene(kSceneTitle); }

namespace {
std::string& ConfiguredUrl() {
  static std::string url;
  return url;
}
}  // namespace

void ConfigureStartup(const platform::Json& settings) {
  // Cleared before any check, so missing settings or a rejected value leave no address from an
  // earlier call.
  ConfiguredUrl().clear();
  if (!settings.is_object() || !settings.contains("privacyPolicyUrl")) return;
  const platform::Json& value = settings["privacyPolicyUrl"];
  // The address goes to the system's opener as it is, so only a plain web address is accepted.
  if (!value.is_string() || value.get<std::string>().rfind("https://", 0) != 0 ||
      value.get<std::string>().size() <= 8 ||
      value.get<std::string>().find_first_of(" \t\r\n\"'<>\\") != std::string::npos)
    throw platform::ContentError("project.json", "/settings/privacyPolicyUrl", "expected an https address");
  ConfiguredUrl() = value.get<std::string>();
}

const std::string& PrivacyPolicyUrl() { return ConfiguredUrl(); }

}  // namespace game

namespace game {

void TitleMenu::Play() {
  if (!playScene.empty()) platform::LoadScene(playScene);
}

void TitleMenu::Again() { platform::LoadScene(kSceneTitle); }

void TitleMenu::SwitchColorBlood() {
  Blood::ToggleColor();
  ShowBloodIcon();
}

void TitleMenu::OnBegin() { ShowBloodIcon(); }

void TitleMenu::ShowBloodIcon() {
  // Any colour other than 0 counts as 1. If the list is too short the picture stays as it was:
  // with one icon, colour 1 fails the test 1 < 1.
  const int color = Blood::currentColor() == 0 ? 0 : 1;
  if (iconBlood && color < static_cast<int>(iconsBlood.size())) iconBlood->sprite = iconsBlood[color];
}

}  // namespace game
