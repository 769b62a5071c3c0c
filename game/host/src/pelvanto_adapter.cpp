/*
 * Sends adverts and event reports to the host as a method name plus strings. The named wrappers
 * all go through CallJavaFunc, which turns an exception into a log line and a false result, so
 * callers need no try block.
 */
#include "game/host/pelvanto_adapter.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/types.h"

namespace game {

namespace {
// Not owned, so the host must stay alive until SetHost replaces it.
platform::HostActivity* g_host = nullptr;
}  // namespace

void SetHost(platform::HostActivity* host) { g_host = host; }

platform::HostActivity* Host() { return g_host; }

bool PelvantoAdapter::CallJavaFunc(const std::string& javaFuncName, const std::vector<std::string>& args) {
  try {
    if (g_host) {
      g_host->Call(javaFuncName, args);
    } else {
      platform::NoneHost().Call(javaFuncName, args);
    }
    return true;
  } catch (const std::exception& e) {
    platform::Log::Info(std::string(kCallSdkError) + e.what());
  } catch (...) {
    // A thrown value that is not a std::exception has no what() to append, hence the fixed text.
    platform::Log::Info(std::string(kCallSdkError) + "unknown error");
  }
  return false;
}

bool PelvantoAdapter::ShowRewardVideoAd() { return CallJavaFunc("ShowRewardVideoAd", {}); }

void PelvantoAdapter::ShowInterstitial() { CallJavaFunc("ShowInterstitial", {}); }

void PelvantoAdapter::OnGameAction(const std::string& name, const std::string& p) {
  CallJavaFunc("OnGameAction", {"game", name, p});
}

void PelvantoAdapter::OnMenuAction(const std::string& name, const std::string& p) {
  CallJavaFunc("OnGameAction", {"menu", name, p});
}

void RegisterHostTypes() {
  platform::TypeRegistry::Get().Register<Advertising, platform::Component>("Advertising");
}

}  // namespace game
