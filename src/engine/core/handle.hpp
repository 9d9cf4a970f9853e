#pragma once
#include <memory>

namespace eng {

class Object;

namespace detail {
// Shared with every handle; the owner clears `target` when it dies, so handles read as
// empty instead of dangling.
struct Anchor {
  Object* target = nullptr;
};
}  // namespace detail

// Base of everything a handle can point at (game objects and components).
class Object {
 public:
  Object() : anchor_(std::make_shared<detail::Anchor>(detail::Anchor{this})) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { anchor_->target = nullptr; }
  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }
  // Cleared by deferred destroy the moment Destroy is asked for; the object still exists
  // until the end of the frame.
  bool destroyRequested() const { return destroyRequested_; }

 protected:
  friend class Scene;
  friend class GameObject;
  bool destroyRequested_ = false;

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

// A weak reference to an object or component that reads as empty once the target is
// destroyed. Compare with nullptr or use it as a bool.
template <typename T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) { if (p) anchor_ = static_cast<const Object*>(p)->anchor(); }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& o) : anchor_(o.rawAnchor()) {}

  T* get() const {
    if (!anchor_ || !anchor_->target) return nullptr;
    return static_cast<T*>(anchor_->target);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { anchor_.reset(); }
  const std::shared_ptr<detail::Anchor>& rawAnchor() const { return anchor_; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace eng
