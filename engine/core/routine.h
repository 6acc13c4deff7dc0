// Resumable routines on C++20 coroutines.
//
//   engine::Routine Blink(float period) {
//     while (true) { co_await engine::WaitForSeconds(period); ... }
//   }
//   Coroutine handle = component->StartCoroutine(Blink(0.5f));
//
// A routine runs at once until its first wait when it is started, and is then
// resumed by the frame loop (after Update, before LateUpdate) when its wait is
// over. Within one frame routines resume in the order they were started; one
// started during a frame is first resumed in the next frame. A routine stops
// (it is not paused) when its component is disabled or destroyed or its object
// deactivated, by StopCoroutine and by StopAllCoroutines.
// Waits: NextFrame, WaitForSeconds (game time, scaled by Time::timeScale),
// WaitForSecondsRealtime, WaitUntil(pred), WaitWhile(pred), another Routine
// (runs nested; the caller resumes when it ends) or a started Coroutine.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Component;

namespace detail {
struct RoutineEntry;
}

// The handle returned by StartCoroutine: empty when nothing was started.
class Coroutine {
public:
  Coroutine() = default;
  explicit Coroutine(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  bool operator==(const Coroutine&) const = default;
  // True while the routine has not ended or been stopped.
  bool IsRunning() const;

private:
  uint64_t id_ = 0;
};

class Routine {
public:
  struct promise_type {
    detail::RoutineEntry* entry = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); handle_ = std::exchange(o.handle_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return bool(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it nested inside the caller.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();
  };
  Awaiter operator co_await() & { return Awaiter{handle_}; }
  Awaiter operator co_await() && { return Awaiter{handle_}; }

private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, Routine };
void SetWait(RoutineEntry* e, std::coroutine_handle<> leaf, WaitKind kind, double until,
             std::function<bool()> pred, uint64_t awaited);
}  // namespace detail

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    detail::SetWait(h.promise().entry, h, detail::WaitKind::NextFrame, 0, {}, 0);
  }
  void await_resume() const noexcept {}
};

// Game time in seconds, scaled by Time::timeScale (0 freezes it).
struct WaitForSeconds {
  explicit WaitForSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Unscaled time in seconds.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Resumes in the first frame (routine phase) in which pred() is true.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  std::function<bool()> pred;
  bool await_ready() const { return pred && pred(); }
  void await_suspend(Routine::Handle h) {
    detail::SetWait(h.promise().entry, h, detail::WaitKind::Until, 0, pred, 0);
  }
  void await_resume() const noexcept {}
};

struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
  std::function<bool()> pred;
  bool await_ready() const { return !pred || !pred(); }
  void await_suspend(Routine::Handle h) {
    auto p = pred;
    detail::SetWait(h.promise().entry, h, detail::WaitKind::Until, 0, [p] { return !p(); }, 0);
  }
  void await_resume() const noexcept {}
};

// Awaiting a started Coroutine waits until it ends or is stopped.
struct CoroutineAwaiter {
  Coroutine target;
  bool await_ready() const { return !target.IsRunning(); }
  void await_suspend(Routine::Handle h) {
    detail::SetWait(h.promise().entry, h, detail::WaitKind::Routine, 0, {}, target.id());
  }
  void await_resume() const noexcept {}
};
inline CoroutineAwaiter operator co_await(Coroutine c) { return CoroutineAwaiter{c}; }

// The scheduler behind StartCoroutine. The frame loop calls Step once per frame.
class Routines {
public:
  static Coroutine Start(Component* owner, Routine routine);
  static void Stop(Coroutine c);
  static void StopAllFor(const Component* owner);
  static void Step();
  static void Clear();
  static size_t RunningCount();
  // The scheduler is the routines' state for one run (engine/core/module_state.h).
  static void InstallState();
};

}  // namespace engine
