// The JNI host bridge against a real JVM and a small host class of ours, compiled here with javac.
// The JVM runs with -Xcheck:jni; its diagnostics are captured and every test checks that it printed no
// warning about our JNI use.

#include <gtest/gtest.h>
#include <jni.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/host/jni_host.h"

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

// What every test process shares: the compiled classes and the JVM's captured output.
struct JavaWorld {
  fs::path classDir;
  std::string error;  // why the classes could not be compiled
  std::mutex outputMutex;
  std::string output;

  JavaWorld() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/scrapdrive-jvm-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      error = "mkdtemp failed";
      return;
    }
    classDir = pattern;
    // The javac of the JDK we link, else JAVA_HOME's; --release 17 keeps the classes loadable either way.
    fs::path javac = fs::path(SCRAPDRIVE_JDK_HOME) / "bin" / "javac";
    if (!fs::exists(javac) && std::getenv("JAVA_HOME"))
      javac = fs::path(std::getenv("JAVA_HOME")) / "bin" / "javac";
    const std::string sources = std::string(SCRAPDRIVE_HOST_JAVA_DIR) + "/org/scrapdrive/host/";
    std::vector<std::string> argv = {javac.string(),
                                     "--release",
                                     "17",
                                     "-d",
                                     classDir.string(),
                                     sources + "GameHost.java",
                                     sources + "TestActivity.java"};
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0) {
      error = "cannot run " + javac.string();
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) error = "javac failed";
  }
  ~JavaWorld() {
    if (!classDir.empty()) fs::remove_all(classDir);
  }
  size_t OutputSize() {
    std::lock_guard lock(outputMutex);
    return output.size();
  }
  std::string OutputSince(size_t start) {
    std::lock_guard lock(outputMutex);
    return output.substr(std::min(start, output.size()));
  }
};

JavaWorld& World() {
  static JavaWorld world;
  return world;
}

JniHostSettings TestSettings() {
  JniHostSettings settings;
  settings.classPath = World().classDir.string();
  settings.vmOptions = {"-Xcheck:jni", "-Xmx64m"};
  settings.vmOutput = [](std::string_view text) {
    std::lock_guard lock(World().outputMutex);
    World().output += text;
  };
  return settings;
}

class JvmHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(World().error, "");
    host_ = std::make_unique<JniHost>(TestSettings(), inbox_);
    outputStart_ = World().OutputSize();
    JavaVM* vm = nullptr;
    jsize count = 0;
    ASSERT_EQ(JNI_GetCreatedJavaVMs(&vm, 1, &count), JNI_OK);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6), JNI_OK);
    CallStatic("install");
  }

  void TearDown() override {
    if (env_) {
      CallStatic("uninstall");
      std::string leftover = TakeCalls();
      (void)leftover;
    }
    host_.reset();
    std::string output = World().OutputSince(outputStart_);
    if (!expectVmWarnings_) {
      EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    }
  }

  // Fails the test (and clears it) when a JNI call of the test itself raised a Java exception.
  bool NoException() {
    if (!env_->ExceptionCheck()) return true;
    env_->ExceptionDescribe();
    env_->ExceptionClear();
    ADD_FAILURE() << "Java exception in the test's own JNI calls";
    return false;
  }

  jclass ActivityClass() {
    jclass type = env_->FindClass("org/scrapdrive/host/TestActivity");
    return NoException() ? type : nullptr;
  }

  void CallStatic(const char* name) {
    jclass type = ActivityClass();
    if (!type) return;
    jmethodID method = env_->GetStaticMethodID(type, name, "()V");
    if (NoException()) {
      env_->CallStaticVoidMethod(type, method);
      NoException();
    }
    env_->DeleteLocalRef(type);
  }

  // The calls TestActivity recorded since the last take, one per line.
  std::string TakeCalls() {
    std::string out;
    jclass type = ActivityClass();
    if (!type) return out;
    jmethodID method = env_->GetStaticMethodID(type, "takeCalls", "()Ljava/lang/String;");
    if (NoException()) {
      auto text = static_cast<jstring>(env_->CallStaticObjectMethod(type, method));
      if (NoException() && text) {
        const char* chars = env_->GetStringUTFChars(text, nullptr);
        if (NoException() && chars) {
          out = chars;
          env_->ReleaseStringUTFChars(text, chars);
        }
        env_->DeleteLocalRef(text);
      }
    }
    env_->DeleteLocalRef(type);
    return out;
  }

  HostInbox inbox_;
  std::unique_ptr<JniHost> host_;
  JNIEnv* env_ = nullptr;
  size_t outputStart_ = 0;
  bool expectVmWarnings_ = false;
};

TEST_F(JvmHostTest, CallsArriveAsJavaStringsWithEmptyNeverNull) {
  struct Case {
    std::string method;
    std::vector<std::string> args;
    std::string arrived;
  } cases[] = {
      {"OnGameAction", {"game", "start", "0"}, R"(OnGameAction("game", "start", "0") on main)"},
      {"OnGameAction", {"game", "finish", ""}, R"(OnGameAction("game", "finish", "") on main)"},
      {"OnGameAction", {"", "", ""}, R"(OnGameAction("", "", "") on main)"},
      // UTF-8 becomes proper UTF-16, characters outside the BMP as a surrogate pair, NUL kept.
      {"OnGameAction",
       {"menu", "Caf\xC3\xA9 \xF0\x9F\x9A\x97", std::string("a\0b", 3)},
       R"(OnGameAction("menu", "Caf\u00e9 \ud83d\ude97", "a\u0000b") on main)"},
      {"ShowInterstitial", {}, "ShowInterstitial()"},
  };
  for (const Case& c : cases) {
    host_->Call(c.method, c.args);
    EXPECT_EQ(TakeCalls(), c.arrived);
  }
}

TEST_F(JvmHostTest, JavaErrorsBecomeHostErrorsAndAreCleared) {
  struct Case {
    std::string method;
    std::vector<std::string> args;
    std::string javaClass;
    std::string javaMessage;  // a part of it
  } cases[] = {
      {"ShowRewardVideoAd", {}, "java.lang.NoSuchMethodError", "ShowRewardVideoAd"},
      {"ShowInterstitial", {"extra"}, "java.lang.NoSuchMethodError", "ShowInterstitial"},
      {"OnGameAction", {"game", "start"}, "java.lang.NoSuchMethodError", "OnGameAction"},
      {"Fail", {"boom"}, "java.lang.IllegalStateException", "boom"},
      {"SendFromThread", {"not a number"}, "java.lang.NumberFormatException", "not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    try {
      host_->Call(c.method, c.args);
      ADD_FAILURE() << "no error";
    } catch (const HostError& error) {
      EXPECT_EQ(error.JavaClass(), c.javaClass);
      EXPECT_NE(error.JavaMessage().find(c.javaMessage), std::string::npos) << error.JavaMessage();
      std::string what = error.what();
      EXPECT_NE(what.find(c.javaClass), std::string::npos) << what;
      EXPECT_NE(what.find(c.method), std::string::npos) << what;
    }
    EXPECT_FALSE(env_->ExceptionCheck());
    // The next call works.
    host_->Call("ShowInterstitial", {});
    EXPECT_EQ(TakeCalls(), "ShowInterstitial()");
  }
}

TEST_F(JvmHostTest, MissingActivityAndBadNamesFailClearly) {
  CallStatic("uninstall");
  try {
    host_->Call("ShowInterstitial", {});
    ADD_FAILURE() << "no error";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("no current activity"), std::string::npos) << error.what();
  }
  CallStatic("install");
  for (const char* bad : {"", "Show Interstitial", "<init>", "a.b", "9lives"}) {
    EXPECT_THROW(host_->Call(bad, {}), HostError) << bad;
  }
  host_->Call("ShowInterstitial", {});
  EXPECT_EQ(TakeCalls(), "ShowInterstitial()");
}

TEST_F(JvmHostTest, MessagesFromAJavaThreadReachTheInboxInOrder) {
  constexpr int kCount = 200;
  host_->Call("SendFromThread", {std::to_string(kCount)});
  std::vector<HostMessage> received;
  // Drain as the main loop does each frame until everything has come (bounded, not timed).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received.size() < kCount + 1 && std::chrono::steady_clock::now() < deadline) {
    auto batch = inbox_.Drain();
    received.insert(received.end(), batch.begin(), batch.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(received.size(), kCount + 1u);
  EXPECT_EQ(received[0], (HostMessage{"Garage", "Ping", ""}));  // null arrives as ""
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(received[static_cast<size_t>(i) + 1], (HostMessage{"Garage", "OnReward", std::to_string(i)}));
  }
  // The sender was a Java thread of its own; wait for its last line.
  std::string calls;
  while (calls.empty() && std::chrono::steady_clock::now() < deadline) calls = TakeCalls();
  EXPECT_EQ(calls, "sent 200 on host-sender");
}

TEST_F(JvmHostTest, OneBridgeAndOneJvmPerProcess) {
  HostInbox other;
  EXPECT_THROW(JniHost(TestSettings(), other), HostError);  // this test's bridge is live
  host_.reset();
  JniHostSettings elsewhere = TestSettings();
  elsewhere.classPath = "/nonexistent";
  try {
    JniHost second(elsewhere, other);
    ADD_FAILURE() << "a second class path was accepted";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("already runs"), std::string::npos) << error.what();
  }
  // The option text reaches the same JVM with the same class path.
  auto made = MakeHost("jvm:" + World().classDir.string(), other);
  made->Call("OnGameAction", {"menu", "SwitchCar", ""});
  EXPECT_EQ(TakeCalls(), R"(OnGameAction("menu", "SwitchCar", "") on main)");
  JniHostSettings wrongClass = TestSettings();
  made.reset();
  wrongClass.hostClass = "org/scrapdrive/host/NoSuchHost";
  try {
    JniHost missing(wrongClass, other);
    ADD_FAILURE() << "a missing host class was accepted";
  } catch (const HostError& error) {
    EXPECT_EQ(error.JavaClass(), "java.lang.NoClassDefFoundError");
  }
  host_ = std::make_unique<JniHost>(TestSettings(), inbox_);
}

// Shows that the capture above would catch a JNI warning: the test misuses JNI on purpose.
TEST_F(JvmHostTest, JniWarningsAreCaptured) {
  expectVmWarnings_ = true;
  jclass type = ActivityClass();
  ASSERT_NE(type, nullptr);
  jmethodID take = env_->GetStaticMethodID(type, "takeCalls", "()Ljava/lang/String;");
  ASSERT_TRUE(NoException());
  auto text = static_cast<jstring>(env_->CallStaticObjectMethod(type, take));
  // Not checking for an exception after a Java call is what -Xcheck:jni reports.
  jsize length = env_->GetStringLength(text);
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(env_->ExceptionCheck());
  env_->DeleteLocalRef(text);
  env_->DeleteLocalRef(type);
  EXPECT_NE(World().OutputSince(outputStart_).find("WARNING"), std::string::npos);
}

}  // namespace
}  // namespace platform
