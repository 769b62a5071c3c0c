#pragma once
// The player's settings: volumes, window, language, the pedals' size and side, the keys that drive
// and the ghost car. They are kept apart from the progress, in one JSON file:
//
//   {"version": 1,
//    "volume": {"effects": 0.8, "engine": 1.0},      // 0..1, applied after each sound's own volume
//    "fullscreen": false, "vsync": true,
//    "language": "system",                          // "system", "en" or "ru"
//    "pedalSize": 1.0,                              // 0.75..1.5, the on-screen pedals' scale
//    "leftHanded": false,                           // gas on the left, brake on the right
//    "ghosts": true,                                // show the best drive of a level
//    "keys": {"gas": ["Right", "D", "Up", "W"], "brake": ["Left", "A", "Down", "S"],
//             "tiltBack": ["Q"], "tiltForward": ["E"]}}
//
// A field left out takes its default. Anything else (not JSON, a wrong type, a value out of range, an
// unknown field or action, a reserved key, a key given to two actions, an action without keys) makes
// the file bad: it is kept aside as settings.json.invalid-N and the defaults are used.
//
// The gamepad's controls are fixed: the right trigger or the left stick pushed right is gas, the left
// trigger or the stick pushed left the brake, the shoulder buttons tilt, Start pauses, B goes back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/types.h"

namespace game {

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Settings {
  float effectsVolume = 1;
  float engineVolume = 1;
  bool fullscreen = false;
  bool vsync = true;
  std::string language = "system";
  float pedalSize = 1;
  bool leftHanded = false;
  bool ghosts = true;
  /// The rebindable actions' keys, in the order of kActions.
  std::map<std::string, std::vector<platform::Key>> keys = DefaultKeys();

  static std::map<std::string, std::vector<platform::Key>> DefaultKeys();
  bool operator==(const Settings&) const = default;

  platform::Json ToJson() const;
  /// Reads a settings object; throws SettingsError saying what is wrong (with a JSON pointer).
  static Settings FromJson(const platform::Json& j);
};

/// The actions a player may rebind, in display order.
inline const char* const kActions[] = {"gas", "brake", "tiltBack", "tiltForward"};
inline constexpr float kMinPedalSize = 0.75f, kMaxPedalSize = 1.5f;
inline constexpr std::size_t kMaxKeysPerAction = 4;

/// Keys the game keeps for itself, which no action may take: G and B (the developer's pedals), R
/// (restart), P and Escape (pause), F (the opening shot), F3 (debug view), F11 and Alt+Enter
/// (fullscreen), Enter, Space and Tab (menus), the garage's arrows Left and Right, and every gamepad
/// control. The default keys of gas and brake include Left and Right: those stay as defaults, but a
/// player cannot give them to another action.
bool IsReservedKey(platform::Key key);

/// Gives `key` to `action`, replacing the action's keys. On refusal returns why and changes nothing:
/// "reserved" for a reserved key, or the name of the action that has the key already.
std::optional<std::string> Rebind(Settings& settings, const std::string& action, platform::Key key);

/// $XDG_CONFIG_HOME/scrapdrive/settings.json, or ~/.config/scrapdrive/settings.json.
std::filesystem::path DefaultSettingsPath();

/// Reads the file. No file: the defaults, silently. A bad file (also one over kMaxSettingsBytes, which
/// is not read): renamed to settings.json.invalid-N (the first free N), the defaults are used and
/// `message` gets one line saying so. A folder or device at the path is left as it is, with that line.
Settings LoadSettings(const std::filesystem::path& path, std::string* message);
inline constexpr std::uintmax_t kMaxSettingsBytes = 256u << 10;

/// Writes the file atomically: a temporary file beside it, flushed to disk, renamed over it, and the
/// folder flushed, so a crash leaves the old file or the new one, never a mix. Creates the folder
/// (mode 0700). Throws SettingsError.
void SaveSettings(const Settings& settings, const std::filesystem::path& path);

/// The settings the game runs with. Set applies them (the key bindings of platform::InputMap here;
/// the rest through the applier the app installs: volumes, window, language, ghosts), saves them when
/// a file is configured, and bumps the revision that components watch (the pedals' layout).
class GameSettings {
 public:
  static const Settings& Get();
  /// Applies and keeps `s`; saves it if a file is set. A save that fails is logged and kept in memory.
  static void Set(const Settings& s);
  /// Applies and keeps `s` without saving it (the settings just read at start).
  static void Use(const Settings& s);
  /// Where Set saves (empty: nowhere) and what applies the settings outside the game.
  static void Configure(std::filesystem::path file, std::function<void(const Settings&)> applier);
  static int revision();
  /// Binds every action of the game in platform::InputMap: the rebindable ones from `s`, and the
  /// fixed ones (pause: Escape, P, the pad's Start; back: Escape, the pad's B; pagePrev and pageNext:
  /// the pad's left and right shoulder) with the gamepad's.
  static void BindActions(const Settings& s);
};

}  // namespace game
