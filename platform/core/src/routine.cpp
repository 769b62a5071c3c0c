/*
 * Builds the wait record that a suspended coroutine leaves in its promise, and manages ownership
 * of the coroutine frame. The Wait factories set a kind and its parameters; the awaiter's
 * await_suspend then stamps the current frame and step counts and moves the record into the
 * promise. The runtime compares those stamps with the live counters to decide when to resume.
 */
#include "platform/core/routine.h"

#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace platform {

long long FixedStepCount();  // runtime.cpp

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("a routine threw and was ended: ") + e.what());
  } catch (...) {
    Log::Error("a routine threw and was ended");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::await_suspend(std::coroutine_handle<promise_type> awaiting) {
  auto& wait = awaiting.promise().wait;
  wait = {};
  wait.kind = detail::WaitKind::Routine;
  // Ownership of the child's frame passes to the wait record here; the runtime adopts it once the
  // parent has suspended.
  wait.child = Release();
  wait.frame = Time::frameCount;
}

void Wait::Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  state.frame = Time::frameCount;
  state.step = FixedStepCount();
  h.promise().wait = std::move(state);
}

Wait::Awaiter Wait::Seconds(double seconds) {
  Awaiter a;
  a.state.kind = detail::WaitKind::Seconds;
  // The deadline is absolute: 2 seconds requested at game time 10 gives 12.
  a.state.until = Time::now + seconds;
  return a;
}

Wait::Awaiter Wait::NextFrame() {
  Awaiter a;
  a.state.kind = detail::WaitKind::NextFrame;
  return a;
}

Wait::Awaiter Wait::FixedStep() {
  Awaiter a;
  a.state.kind = detail::WaitKind::FixedStep;
  return a;
}

Wait::Awaiter Wait::Until(std::function<bool()> pred) {
  Awaiter a;
  a.state.kind = detail::WaitKind::Until;
  a.state.predicate = std::move(pred);
  return a;
}

Wait::Awaiter Wait::For(RoutineHandle handle) {
  Awaiter a;
  a.state.kind = detail::WaitKind::Routine;
  a.state.routine = handle.id;
  return a;
}

}  // namespace platform
