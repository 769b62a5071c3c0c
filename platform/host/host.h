#pragma once
// The host bridge: calls from the game to the host activity (the Android app around the game, or a
// stand-in on desktops) and messages from the host back to the game.
//
// Calls are synchronous, from the main thread. Messages from the host may come from any thread; they wait
// in a HostInbox until the main thread drains it at the start of a frame.

#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A host call failed. For a Java exception, JavaClass() and JavaMessage() tell which (what() holds both).
class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& message, std::string javaClass = "", std::string javaMessage = "");
  const std::string& JavaClass() const { return javaClass_; }
  const std::string& JavaMessage() const { return javaMessage_; }

 private:
  std::string javaClass_;
  std::string javaMessage_;
};

/// The host activity as the game sees it.
class HostActivity {
 public:
  virtual ~HostActivity() = default;
  /// Calls the host's method `method` with string arguments (a void method taking args.size() strings).
  /// Throws HostError when there is no host, no such method, or the method fails.
  virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
};

/// No host: every call fails with "no host activity". The default off Android.
class NoneHost : public HostActivity {
 public:
  void Call(const std::string& method, const std::vector<std::string>& args) override;
};

/// Appends every call to a file as one JSON line {"method": "...", "args": ["...", ...]} and succeeds.
class LogHost : public HostActivity {
 public:
  /// Opens `path` for appending (creating it); throws HostError when it cannot.
  explicit LogHost(const std::string& path);
  ~LogHost() override;
  /// Throws HostError when the line cannot be written.
  void Call(const std::string& method, const std::vector<std::string>& args) override;

 private:
  std::string path_;
  int fd_ = -1;
};

/// A call as it was attempted.
struct HostCall {
  std::string method;
  std::vector<std::string> args;
  bool operator==(const HostCall&) const = default;
};

/// Wraps a host and records every call attempted, whatever its answer (errors pass through unchanged).
class HostCallLog : public HostActivity {
 public:
  explicit HostCallLog(HostActivity& host) : host_(host) {}
  void Call(const std::string& method, const std::vector<std::string>& args) override;
  const std::vector<HostCall>& Calls() const { return calls_; }
  /// The report section: [[method, args...], ...].
  nlohmann::json ToJson() const;

 private:
  HostActivity& host_;
  std::vector<HostCall> calls_;
};

/// A message from the host to a named scene object: operation and one string argument.
struct HostMessage {
  std::string objectName;
  std::string operation;
  std::string argument;
  bool operator==(const HostMessage&) const = default;
};

/// The host-to-game queue. Post() is safe from any thread; Drain() belongs to the main thread.
class HostInbox {
 public:
  void Post(HostMessage message);
  /// Every message posted so far, in posting order; the inbox is then empty.
  std::vector<HostMessage> Drain();

 private:
  std::mutex mutex_;
  std::vector<HostMessage> messages_;
};

/// The host named by the option text "none", "log:FILE" or "jvm:CLASSPATH" (a JniHost on a JVM created
/// with that class path and default settings, posting into `inbox`). Throws HostError for any other text,
/// an empty FILE or CLASSPATH, or a host that cannot start.
std::unique_ptr<HostActivity> MakeHost(std::string_view option, HostInbox& inbox);

}  // namespace platform
