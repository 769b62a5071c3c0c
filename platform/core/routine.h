#pragma once
// Waiting routines on C++20 coroutines.
//
//   Routine Fade() { co_await Wait::Seconds(1); ... }
//   RoutineHandle h = StartRoutine(Fade());
//
// Calling a routine function runs its body at once up to the first wait. StartRoutine hands the
// suspended routine to the runtime, which resumes it when its wait is over. A routine belongs to the
// behaviour it was started on; deactivating or destroying that behaviour's object ends it.

#include <coroutine>
#include <cstdint>
#include <functional>

namespace platform {

/// Identifies a started routine; stays valid (and simply not running) after the routine ends.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
enum class WaitKind { None, Seconds, NextFrame, FixedStep, Until, Routine };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;               // Seconds: game time to pass
  std::function<bool()> predicate;  // Until
  std::uint64_t routine = 0;       // Routine: the awaited routine's id
  std::coroutine_handle<> child;   // an awaited routine not yet handed to the runtime
  long long frame = 0;             // frame and step counts when the wait began
  long long step = 0;
};
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::WaitState wait;
    std::uint64_t id = 0;  // set when the runtime adopts it
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  /// Gives up ownership of the coroutine frame (the runtime takes it).
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool done() const { return !handle_ || handle_.done(); }

  // Awaiting a routine runs it as a child of the awaiting one; the awaiting routine resumes once it ends.
  bool await_ready() const noexcept { return done(); }
  void await_suspend(std::coroutine_handle<promise_type> awaiting);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

/// The things a routine can wait for.
struct Wait {
  struct Awaiter {
    detail::WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
  };
  /// Resumes in the first frame whose game time has passed now + seconds.
  static Awaiter Seconds(double seconds);
  static Awaiter NextFrame();
  /// Resumes after the next physics step.
  static Awaiter FixedStep();
  /// Checked every frame after OnFrame; resumes once pred() is true.
  static Awaiter Until(std::function<bool()> pred);
  /// Resumes once the routine behind `handle` has ended (at once if it is not running).
  static Awaiter For(RoutineHandle handle);
};

}  // namespace platform
