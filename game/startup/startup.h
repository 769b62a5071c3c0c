#pragma once
// The way into the game: the start-up scene's `loading` (first scene of the build list) and the
// consent scene's `GDPR`.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"
#include "platform/render/sprite.h"
#include "platform/ui/widgets.h"

namespace game {

/// Scene names of the way in.
inline constexpr const char* kSceneConsent = "GDPR";
inline constexpr const char* kSceneTitle = "AppodealDemo";

/// Start-up: on first activation loads "GDPR" while "result_gdpr" is 0 or absent, else "AppodealDemo".
class loading : public platform::Behaviour {
 public:
  void OnBegin() override;
};

/// The consent question. The answers are written to the store without a flush of their own: they
/// reach the file with the store's next flush (any later progress write, or the app's exit).
class GDPR : public platform::Behaviour {
 public:
  platform::Ref<platform::Panel> mainPanel;
  platform::Ref<platform::Panel> yesPanel;
  platform::Ref<platform::Panel> noPanel;
  platform::Ref<platform::Text> mainText;
  std::string mainString = DefaultMainString();

  /// The English body of the question; it begins with a blank, as it follows the title.
  static std::string DefaultMainString();
  /// The title put before `mainString`.
  static constexpr const char* kTitle = "Appodeal Demo";

  /// On first activation `mainText` shows kTitle followed directly by `mainString`.
  void OnBegin() override;
  /// "result_gdpr" 1, "result_gdpr_sdk" 1; hides the question, shows `yesPanel`.
  void onYesClick();
  /// "result_gdpr" 1, "result_gdpr_sdk" 0; hides the question, shows `noPanel`.
  void onNoClick();
  /// Opens the privacy policy page (PrivacyPolicyUrl()) with platform::Device::OpenURL; nothing
  /// when no address is set.
  void onPLClick();
  /// Loads "AppodealDemo".
  void onCloseClick();
};

/// Reads settings["privacyPolicyUrl"] (project.json's "settings"): an https address without blanks or
/// quotes, or absent (then the privacy-policy button opens nothing). Throws platform::ContentError for
/// any other value. The address is kept for the process (ClassState resets do not clear it).
void ConfigureStartup(const platform::Json& settings);
/// The address set by ConfigureStartup, or "".
const std::string& PrivacyPolicyUrl();

/// Registers loading, GDPR, Language, LanguageFitter and Texto (and the engine types they use). Safe
/// to call more than once.
void RegisterStartupTypes();

}  // namespace game

namespace game {

/// The title screen's menu: Play loads `playScene` (the garage), Again loads the title afresh (a new
/// test drive), SwitchColorBlood is the blood-colour option as the garage has it.
class TitleMenu : public platform::Behaviour {
 public:
  std::string playScene = "Garage";
  /// The blood switch's picture and its icons by colour (0 dark, 1 red).
  platform::Ref<platform::Image> iconBlood;
  std::vector<platform::SpriteRef> iconsBlood;

  void Play();
  void Again();
  /// Writes the other blood colour ("colorBlood", flushed) and shows its icon.
  void SwitchColorBlood();
  /// Shows the icon of the stored blood colour.
  void OnBegin() override;

 private:
  void ShowBloodIcon();
};

}  // namespace game
