#pragma once
// Weak handles. Scene objects and components are `Trackable`; a `Ref<T>` to one tests empty once
// the target is destroyed, so a reference kept across frames can never dangle.

#include <memory>
#include <type_traits>

namespace platform {

namespace detail {
struct Liveness {
  bool alive = true;
};
}  // namespace detail

class Trackable {
 public:
  Trackable() : life_(std::make_shared<detail::Liveness>()) {}
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;
  virtual ~Trackable() { life_->alive = false; }

  const std::shared_ptr<detail::Liveness>& liveness() const { return life_; }

 protected:
  /// Every handle to this object tests empty from now on.
  void MarkDestroyed() { life_->alive = false; }

 private:
  std::shared_ptr<detail::Liveness> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = target->liveness();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  /// The target, or nullptr once it has been destroyed.
  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

  /// True when both name the same live target, or both are empty.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
  }
  bool operator==(const T* other) const { return get() == other; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::Liveness> life_;
};

}  // namespace platform
