#include "platform/host/jni_host.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// One JVM per process; it lives until the process ends.
std::mutex g_vmMutex;
// Set only once creation has succeeded, under g_vmMutex, so a failed attempt leaves it null.
JavaVM* g_vm = nullptr;
std::string g_vmClassPath;

std::mutex g_outputMutex;
// Called with g_outputMutex held, so the callback must not cause further JVM output on its own
// thread: the mutex is not recursive.
std::function<void(std::string_view)> g_vmOutput;

// Where sendToGame posts; set while a JniHost is live.
std::mutex g_inboxMutex;
// Null means nobody is listening. SendToGame holds the mutex while it posts, so the pointer cannot
// be withdrawn halfway through.
HostInbox* g_inbox = nullptr;

// The JVM prints its diagnostics through this hook (the "vfprintf" option).
jint JNICALL VmPrintf(FILE*, const char* format, va_list args) {
  // Formatting consumes a va_list, and long text needs a second pass, so the first pass works on a
  // copy.
  va_list copy;
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return 0;
  std::string text;
  // n does not count the terminator: 511 characters fit in the buffer, 512 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  std::lock_guard lock(g_outputMutex);
  if (g_vmOutput) {
    g_vmOutput(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  return n;
}

// Expects a code point that is not a surrogate. U+20AC takes the three-byte branch and gives E2 82
// AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Java strings are UTF-16; JNI's own "UTF" calls use a modified UTF-8 that differs from ours for NUL and
// characters outside the BMP, so we convert ourselves. Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  // Enough in every case: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
    // sequence.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < in.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};  // shortest forms only
    // Rejects overlong forms, values beyond Unicode and encoded surrogates. C0 80 decodes to 0,
    // below the two-byte minimum of 0x80. The ok test comes first because extra may be -1, which
    // must not index kMin.
    if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out += u'\uFFFD';
      // Only one byte is skipped, so decoding resumes at the next possible start. A cut-off E2 82
      // therefore yields two replacement characters.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      // Beyond the BMP a character takes a surrogate pair: U+1F600 leaves 0xF600, which splits
      // into D83D and DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string Utf16ToUtf8(const std::vector<jchar>& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    // Only a high surrogate directly followed by a low one forms a pair, and the second unit is
    // then skipped. A lone surrogate becomes U+FFFD below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Reads a Java string (null gives ""). False when the JVM raised an exception, which stays pending.
bool ReadString(JNIEnv* env, jstring text, std::string& out) {
  out.clear();
  if (!text) return true;
  jsize length = env->GetStringLength(text);
  if (env->ExceptionCheck()) return false;
  // The characters are copied into our own buffer, so no exit path has JVM-owned memory to
  // release.
  std::vector<jchar> chars(static_cast<size_t>(length));
  env->GetStringRegion(text, 0, length, chars.data());
  if (env->ExceptionCheck()) return false;
  out = Utf16ToUtf8(chars);
  return true;
}

// Runs on whichever Java thread made the call. The strings are converted before the lock is taken,
// so the lock covers just the hand-over.
void JNICALL SendToGame(JNIEnv* env, jclass, jstring objectName, jstring operation, jstring argument) {
  HostMessage message;
  if (!ReadString(env, objectName, message.objectName) || !ReadString(env, operation, message.operation) ||
      !ReadString(env, argument, message.argument)) {
    return;  // the pending exception goes back to the Java caller
  }
  bool posted = false;
  {
    std::lock_guard lock(g_inboxMutex);
    if (g_inbox) {
      g_inbox->Post(std::move(message));
      posted = true;
    }
  }
  if (!posted) {
    // ThrowNew only marks the exception as pending; Java sees it when this function returns. If
    // the class lookup fails, the exception from that lookup is pending instead.
    jclass illegalState = env->FindClass("java/lang/IllegalStateException");
    if (illegalState) env->ThrowNew(illegalState, "the game is not listening for host messages");
  }
}

// Accepts ASCII letters, digits, '_' and '$', with no leading digit, so "2go" and "<init>" are
// refused. ASCII is also encoded alike in UTF-8 and JNI's modified form, so the name can go to JNI
// as it is.
bool ValidJavaName(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Pushes a frame of local references, popped (releasing all of them) on every way out of the scope.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, size_t capacity) : env_(env) {
    if (env->PushLocalFrame(static_cast<jint>(capacity)) != 0 || env->ExceptionCheck()) {
      // A failed push leaves an OutOfMemoryError pending, which must not outlive the HostError. As
      // the constructor throws, the destructor does not run and nothing is popped unmatched.
      env->ExceptionClear();
      throw HostError("out of JNI local references");
    }
  }
  ~LocalFrame() { env_->PopLocalFrame(nullptr); }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* env_;
};

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);

// The JVM is loaded only when a JNI host is asked for, so the game starts on machines without Java. A
// JVM already in the process (a program linked with it) is used first; then $JAVA_HOME's, the JDK the
// game was built with, the system's default Java and the loader's own search path.
CreateJavaVmFunction LoadJvm() {
  std::vector<std::string> candidates;
  const char* javaHome = std::getenv("JAVA_HOME");
  if (javaHome && *javaHome) candidates.push_back(std::string(javaHome) + "/lib/server/libjvm.so");
#ifdef SCRAPDRIVE_JDK_HOME
  candidates.push_back(SCRAPDRIVE_JDK_HOME "/lib/server/libjvm.so");
#endif
  candidates.push_back("/usr/lib/jvm/default-java/lib/server/libjvm.so");
  candidates.push_back("libjvm.so");
  void* library = ::dlopen("libjvm.so", RTLD_NOW | RTLD_NOLOAD);
  std::string tried;
  for (size_t i = 0; !library && i < candidates.size(); ++i) {
    library = ::dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) tried += (tried.empty() ? "" : ", ") + candidates[i];
  }
  if (!library) {
    throw HostError("no Java runtime found for the JNI host (tried " + tried +
                    "); install a JDK or set JAVA_HOME to one");
  }
  auto create = reinterpret_cast<CreateJavaVmFunction>(::dlsym(library, "JNI_CreateJavaVM"));
  if (!create) throw HostError("the Java runtime found has no JNI_CreateJavaVM");
  return create;
}

JavaVM* AcquireVm(const JniHostSettings& settings) {
  std::lock_guard lock(g_vmMutex);
  if (g_vm) {
    if (settings.classPath != g_vmClassPath) {
      throw HostError("a JVM with class path '" + g_vmClassPath +
                      "' already runs in this process; cannot use '" + settings.classPath + "'");
    }
    return g_vm;
  }
  {
    std::lock_guard outputLock(g_outputMutex);
    g_vmOutput = settings.vmOutput;
  }
  // -Xrs: the JVM leaves SIGINT, SIGTERM and SIGQUIT to the game.
  std::vector<std::string> texts = {"-Djava.class.path=" + settings.classPath, "-Xrs"};
  texts.insert(texts.end(), settings.vmOptions.begin(), settings.vmOptions.end());
  std::vector<JavaVMOption> options;
  for (std::string& text : texts) options.push_back({text.data(), nullptr});
  options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&VmPrintf)});
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jint rc = LoadJvm()(&vm, reinterpret_cast<void**>(&env), &args);
  if (rc != JNI_OK) throw HostError("cannot create a JVM (JNI error " + std::to_string(rc) + ")");
  g_vm = vm;
  g_vmClassPath = settings.classPath;
  return vm;
}

}  // namespace

struct JniHost::Impl {
  JavaVM* vm = nullptr;
  JniHostSettings settings;
  std::string hostClassName;
  jclass hostClass = nullptr;  // a global reference
  jfieldID activityField = nullptr;
  // This and throwableGetMessage are looked up first in Start, so that Check can describe later
  // failures. Until then they are null and Describe does without them.
  jmethodID classGetName = nullptr;
  jmethodID throwableGetMessage = nullptr;
  // True only for the Impl that claimed g_inbox. A second bridge whose Start fails must not clear
  // the pointer of the live one.
  bool listening = false;

  ~Impl() {
    if (listening) {
      // Taking the mutex waits for a post in progress; afterwards no Java thread can reach the
      // inbox through g_inbox.
      std::lock_guard lock(g_inboxMutex);
      g_inbox = nullptr;
    }
    if (hostClass) {
      // Env throws when this thread cannot reach the JVM, and an exception must not leave a
      // destructor.
      try {
        Env()->DeleteGlobalRef(hostClass);
      } catch (const HostError&) {
      }
    }
  }

  // A JNIEnv belongs to one thread, so it is asked for on each use and not stored. A detached
  // thread is attached on first use.
  JNIEnv* Env() const {
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_EDETACHED) {
#ifdef __ANDROID__
      rc = vm->AttachCurrentThread(&env, nullptr);
#else
      rc = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    }
    if (rc != JNI_OK || !env)
      throw HostError("cannot reach the JVM from this thread (JNI error " + std::to_string(rc) + ")");
    return env;
  }

  // The class name and message of a thrown Java object; anything thrown while asking is dropped.
  void Describe(JNIEnv* env, jthrowable thrown, std::string& className, std::string& message) const {
    className = "unknown exception";
    message.clear();
    jclass type = env->GetObjectClass(thrown);
    if (classGetName && type) {
      auto name = static_cast<jstring>(env->CallObjectMethod(type, classGetName));
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
      } else if (name && !ReadString(env, name, className)) {
        env->ExceptionClear();
        // ReadString empties its output before it reads, so the fallback name has to be put back.
        className = "unknown exception";
      }
      if (name) env->DeleteLocalRef(name);
    }
    if (type) env->DeleteLocalRef(type);
    if (throwableGetMessage) {
      auto text = static_cast<jstring>(env->CallObjectMethod(thrown, throwableGetMessage));
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
      } else if (text && !ReadString(env, text, message)) {
        env->ExceptionClear();
        message.clear();
      }
      if (text) env->DeleteLocalRef(text);
    }
  }

  // After every JNI call that may throw: a pending Java exception is cleared and becomes a HostError.
  void Check(JNIEnv* env, const std::string& context) const {
    if (!env->ExceptionCheck()) return;
    jthrowable thrown = env->ExceptionOccurred();
    // Cleared before Describe, since JNI allows very few calls while an exception is pending. The
    // error reads like "vibrate: java.lang.RuntimeException: no motor", with the class and message
    // also passed separately.
    env->ExceptionClear();
    std::string className, message;
    if (thrown) {
      Describe(env, thrown, className, message);
      env->DeleteLocalRef(thrown);
    }
    throw HostError(context + ": " + className + (message.empty() ? "" : ": " + message), className, message);
  }

  void Start(JNIEnv* env, HostInbox& inbox) {
    {
      std::lock_guard lock(g_inboxMutex);
      // An early refusal, before the class lookups and the native registration. The lock is not
      // held through the setup, so the test is repeated at the end.
      if (g_inbox) throw HostError("another host bridge is already live in this process");
    }
    LocalFrame frame(env, 16);
    jclass classClass = env->FindClass("java/lang/Class");
    Check(env, "JNI setup");
    classGetName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    Check(env, "JNI setup");
    jclass throwableClass = env->FindClass("java/lang/Throwable");
    Check(env, "JNI setup");
    throwableGetMessage = env->GetMethodID(throwableClass, "getMessage", "()Ljava/lang/String;");
    Check(env, "JNI setup");

    hostClassName = settings.hostClass;
    for (char& c : hostClassName) {
      if (c == '.') c = '/';
    }
    jclass local = env->FindClass(hostClassName.c_str());
    Check(env, "cannot find the host class " + hostClassName);
    activityField =
        env->GetStaticFieldID(local, settings.activityField.c_str(), settings.activityFieldType.c_str());
    Check(env, "host class " + hostClassName + " has no static field " + settings.activityField +
                   " of type " + settings.activityFieldType);
    // The signature, three strings and no result, must match both the Java declaration and the
    // parameters of SendToGame.
    JNINativeMethod callback = {
        const_cast<char*>(settings.callbackMethod.c_str()),
        const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
        reinterpret_cast<void*>(&SendToGame)};
    env->RegisterNatives(local, &callback, 1);
    Check(env, "cannot register " + hostClassName + "." + settings.callbackMethod);
    // The local reference dies with the frame. The global one also keeps the class from being
    // unloaded, which would invalidate activityField.
    hostClass = static_cast<jclass>(env->NewGlobalRef(local));
    Check(env, "JNI setup");
    if (!hostClass) throw HostError("out of JNI global references");

    std::lock_guard lock(g_inboxMutex);
    if (g_inbox) throw HostError("another host bridge is already live in this process");
    // Nothing after this can throw, so g_inbox and listening stay in step. Until this point
    // SendToGame answers with IllegalStateException, unless another bridge is live.
    g_inbox = &inbox;
    listening = true;
  }
};

JniHost::JniHost(JniHostSettings settings, HostInbox& inbox) : impl_(std::make_unique<Impl>()) {
  // If a later step throws, impl_ is already constructed, so ~Impl still runs and releases what
  // had been acquired.
  impl_->settings = std::move(settings);
  impl_->vm = AcquireVm(impl_->settings);
  impl_->Start(impl_->Env(), inbox);
}

#ifdef __ANDROID__
JniHost::JniHost(JavaVM* vm, JNIEnv* env, JniHostSettings settings, HostInbox& inbox)
    : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
  // The app's JVM is used directly, without AcquireVm, so classPath, vmOptions and vmOutput play
  // no part here.
  impl_->vm = vm;
  impl_->Start(env, inbox);
}
#endif

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
JniHost::~JniHost() = default;

void JniHost::Call(const std::string& method, const std::vector<std::string>& args) {
  if (!ValidJavaName(method)) throw HostError("'" + method + "' is not a Java method name");
  JNIEnv* env = impl_->Env();
  // Room for one string per argument plus the activity, its class and some spare.
  LocalFrame frame(env, args.size() + 16);
  jobject activity = env->GetStaticObjectField(impl_->hostClass, impl_->activityField);
  impl_->Check(env, method);
  if (!activity) {
    throw HostError(method + ": no current activity (" + impl_->hostClassName + "." +
                    impl_->settings.activityField + " is null)");
  }
  jclass type = env->GetObjectClass(activity);
  impl_->Check(env, method);
  std::string signature = "(";
  // The argument count alone selects the overload: two arguments give
  // "(Ljava/lang/String;Ljava/lang/String;)V".
  for (size_t i = 0; i < args.size(); ++i) signature += "Ljava/lang/String;";
  signature += ")V";
  // Looked up on the activity's runtime class, so its methods are found even when the field is
  // typed as Object.
  jmethodID target = env->GetMethodID(type, method.c_str(), signature.c_str());
  impl_->Check(env, method);
  std::vector<jvalue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    std::u16string text = Utf8ToUtf16(args[i]);
    // The length is passed explicitly, so a NUL inside an argument does not end the string.
    values[i].l =
        env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
    impl_->Check(env, method);
  }
  env->CallVoidMethodA(activity, target, values.empty() ? nullptr : values.data());
  // An exception thrown by the Java method itself surfaces here as a HostError.
  impl_->Check(env, method);
}

}  // namespace platform
