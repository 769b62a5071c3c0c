#pragma once
// The game's calls to the host activity (the Android app around the game, or a stand-in): adverts and
// event reports. Calls never fail outward: a failing call writes "callSdk\u00A0error:" followed by the
// reason to the log, and the game goes on.

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/host/host.h"

namespace game {

/// Sets the host activity the game calls (not owned; nullptr: none). Without one, every call fails as
/// with platform::NoneHost ("no host activity") and is logged.
void SetHost(platform::HostActivity* host);
platform::HostActivity* Host();

/// The log line's start: "callSdk", a no-break space (U+00A0), "error:"; the reason follows directly.
inline constexpr char kCallSdkError[] = "callSdk\u00A0error:";
/// The scene object the host sends the reward to (operation "OnReward", argument "1").
inline constexpr char kGarageObjectName[] = "Garage";

class PelvantoAdapter {
 public:
  /// Calls the host method `javaFuncName` with string arguments. Any failure is logged as
  /// "callSdk\u00A0error:" followed by its message, and the call returns normally.
  /// Returns whether the host took the call (false when it answered with an error, which is logged).
  static bool CallJavaFunc(const std::string& javaFuncName, const std::vector<std::string>& args);
  /// "ShowRewardVideoAd" with no arguments.
  static bool ShowRewardVideoAd();
  /// "ShowInterstitial" with no arguments.
  static void ShowInterstitial();
  /// "OnGameAction" with ("game", name, p): level events. An empty p is sent as "".
  static void OnGameAction(const std::string& name, const std::string& p);
  /// "OnGameAction" with ("menu", name, p): garage events.
  static void OnMenuAction(const std::string& name, const std::string& p);
};

/// An empty component; nothing refers to it.
class Advertising : public platform::Component {};

/// Registers Advertising with the type registry. Safe to call more than once.
void RegisterHostTypes();

}  // namespace game
