#pragma once
// Device settings the game asks for. The app wires the real effects (SDL); headless they are recorded.

#include <functional>
#include <string>

namespace platform {

enum class SystemLanguage { English, Russian, Other };

struct Device {
  /// Frames per second the app aims for (-1: the display's rate).
  static inline int targetFrameRate = -1;
  /// Keep the screen from sleeping.
  static inline bool keepAwake = false;
  static inline SystemLanguage language = SystemLanguage::English;
  /// The ISO code the language came from ("en", "ru", "de", ...).
  static inline std::string languageCode = "en";
  /// Whether the game's window has the keyboard focus (always, headless). The app sets it each frame
  /// from the window, a replay from the recording.
  static inline bool focused = true;
  /// Opens a web page. The app installs SDL's call; by default the address is only logged.
  static inline std::function<void(const std::string& url)> openUrl;

  static void SetLanguageCode(const std::string& code);
  static void OpenURL(const std::string& url);
};

}  // namespace platform
