#pragma once
// The host bridge over JNI. On Android it runs in the app's JVM; on desktops it creates a JVM in this
// process with a class path (one JVM per process: a later JniHost reuses it and must ask for the same
// class path).
//
// The host class (default org/scrapdrive/host/GameHost) is ours. It declares
//   public static Object currentActivity;           // the activity whose methods the game calls
//   public static native void sendToGame(String objectName, String operation, String argument);
// Each Call reads currentActivity afresh and calls its void method with Java strings. JniHost registers
// sendToGame so that Java code, from any thread, posts a HostMessage into the inbox (null arguments arrive
// as ""). A Java exception becomes a HostError and is cleared; local references are released on every path.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

#ifdef __ANDROID__
#include <jni.h>
#endif

namespace platform {

struct JniHostSettings {
  /// Class path of the JVM created on desktops (ignored when the process already runs one).
  std::string classPath;
  /// Host class, in JNI form with slashes (dots are accepted).
  std::string hostClass = "org/scrapdrive/host/GameHost";
  std::string activityField = "currentActivity";
  /// JNI type of the activity field, e.g. "Landroid/app/Activity;" for a host class typed so.
  std::string activityFieldType = "Ljava/lang/Object;";
  /// Name of the static native method registered for messages to the game.
  std::string callbackMethod = "sendToGame";
  /// More options for a JVM created here, such as "-Xcheck:jni".
  std::vector<std::string> vmOptions;
  /// Receives the JVM's own diagnostic output (its warnings, -Xcheck:jni reports) from any thread, when
  /// the JVM is created here. Unset: it goes to stderr.
  std::function<void(std::string_view)> vmOutput;
};

class JniHost : public HostActivity {
 public:
  /// Desktop: creates the process's JVM (or reuses it), finds the host class and registers the callback.
  /// Throws HostError with the reason (no JVM library, class not found, a JVM with another class path
  /// already running, another JniHost still live).
  JniHost(JniHostSettings settings, HostInbox& inbox);
#ifdef __ANDROID__
  /// Android: uses the app's JVM; `env` belongs to the calling thread, which must see the app's classes.
  JniHost(JavaVM* vm, JNIEnv* env, JniHostSettings settings, HostInbox& inbox);
#endif
  /// Stops delivering messages (a later sendToGame throws IllegalStateException in Java). The JVM stays.
  ~JniHost() override;
  JniHost(const JniHost&) = delete;
  JniHost& operator=(const JniHost&) = delete;

  /// Calls currentActivity.method(String...) from any thread (attaching it to the JVM if needed).
  void Call(const std::string& method, const std::vector<std::string>& args) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
