/*
 * Provides the hosts that need no Java (one that refuses calls, one that logs them, one that
 * records and forwards them), the inbox for messages coming back, and the factory that picks a
 * host from an option string. Failures are reported by throwing HostError. The inbox passes
 * messages between threads under its mutex, while the hosts here take no lock of their own.
 */
#include "platform/host/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/host/jni_host.h"

namespace platform {

HostError::HostError(const std::string& message, std::string javaClass, std::string javaMessage)
    : std::runtime_error(message), javaClass_(std::move(javaClass)), javaMessage_(std::move(javaMessage)) {}

void NoneHost::Call(const std::string&, const std::vector<std::string>&) {
  throw HostError("no host activity");
}

LogHost::LogHost(const std::string& path) : path_(path) {
  // O_APPEND places each write at the current end of the file, even with other writers; O_CLOEXEC
  // keeps the descriptor out of programs the process executes.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw HostError("cannot open host log '" + path + "': " + std::strerror(errno));
}

LogHost::~LogHost() {
  if (fd_ >= 0) ::close(fd_);
}

void LogHost::Call(const std::string& method, const std::vector<std::string>& args) {
  nlohmann::json line = {{"method", method}, {"args", args}};
  // Bytes that are not UTF-8 become U+FFFD rather than failing the call.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // One write per line, so that lines stay whole in an appended file.
  ssize_t written = ::write(fd_, text.data(), text.size());
  // A write may store fewer bytes than asked without setting errno, so that case gets its own
  // text.
  if (written != static_cast<ssize_t>(text.size())) {
    throw HostError("cannot write host log '" + path_ +
                    "': " + (written < 0 ? std::strerror(errno) : "short write"));
  }
}

void HostCallLog::Call(const std::string& method, const std::vector<std::string>& args) {
  // Recorded before forwarding, because the wrapped host may throw and the attempt must still be
  // listed.
  calls_.push_back({method, args});
  host_.Call(method, args);
}

nlohmann::json HostCallLog::ToJson() const {
  nlohmann::json out = nlohmann::json::array();
  for (const HostCall& call : calls_) {
    nlohmann::json entry = nlohmann::json::array({call.method});
    for (const std::string& arg : call.args) entry.push_back(arg);
    out.push_back(std::move(entry));
  }
  return out;
}

void HostInbox::Post(HostMessage message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(message));
}

std::vector<HostMessage> HostInbox::Drain() {
  std::lock_guard lock(mutex_);
  std::vector<HostMessage> out;
  // Swapping keeps the lock brief and lets the caller handle messages without holding it, so a
  // handler may itself Post.
  out.swap(messages_);
  return out;
}

std::unique_ptr<HostActivity> MakeHost(std::string_view option, HostInbox& inbox) {
  const std::string usage =
      "bad host option '" + std::string(option) + "': expected none, log:FILE or jvm:CLASSPATH";
  if (option == "none") return std::make_unique<NoneHost>();
  if (option.starts_with("log:")) {
    // Four characters is the bare prefix, with no file name after it.
    if (option.size() == 4) throw HostError(usage);
    return std::make_unique<LogHost>(std::string(option.substr(4)));
  }
  if (option.starts_with("jvm:")) {
    if (option.size() == 4) throw HostError(usage);
    JniHostSettings settings;
    settings.classPath = std::string(option.substr(4));
    return std::make_unique<JniHost>(std::move(settings), inbox);
  }
  throw HostError(usage);
}

}  // namespace platform
