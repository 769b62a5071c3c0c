#pragma once
// English or Russian: the class-wide choice (Language), one scene text's Russian version
// (LanguageFitter), and the inscription car's remarks (Texto).

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/render/text.h"

namespace game {

/// At creation sets `rus` from platform::Device::language: English clears it, Russian sets it, any
/// other language leaves it as it was. `rus` is false at process start (class state reset).
class Language : public platform::Behaviour {
 public:
  static inline bool rus = false;
  void OnCreate() override;
};

/// On first activation, with Language::rus set, puts `text` into the first of: the object's rich UI
/// text, its world text, its plain UI text. Acts once.
class LanguageFitter : public platform::Behaviour {
 public:
  std::string text;
  void OnBegin() override;
  /// Fits the text now instead of at first activation (for an object that is hidden before it
  /// begins and written to before it is shown). Acts once, whichever comes first.
  void Fit();

 private:
  bool fitted_ = false;
};

/// The inscription car's two remarks in each language.
struct TextoRemarks {
  static const char* Driving(bool rus);
  static const char* Upgrade(bool rus);
};

/// The inscription car. At creation finds its world text; in a level it says the driving remark 3 s
/// later; in the garage it stands still as a display piece (its pieces' fixed joint and first two
/// wheel joints, colliders and body simulation switched off).
class Texto : public platform::Behaviour {
 public:
  std::vector<platform::Ref<platform::SceneObject>> objectsForDisable;
  platform::Ref<platform::WorldText> mainText;

  void OnCreate() override;
  /// Waits 0.3 s of game time, then shows `message` (the garage starts it after a purchase).
  platform::Routine SwitchToUpgradeText(std::string message);
  /// Waits 3 s of game time, then shows `message`.
  platform::Routine DelaySwitchText(std::string message);

 private:
  void Show(const std::string& message);
};

}  // namespace game
