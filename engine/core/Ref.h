#pragma once
// Intrusive reference counting: the one ownership rule of the engine.
//
// Owns: a Ref owns nothing; it is owned by the RefPtrs that point at it and deletes itself when the
//   last one goes. A parent node holds its children through RefPtr; so do the director's scene
//   stack, running actions and retaining node lists. Member fields that point at nodes are plain
//   pointers (`Sprite* star = s.get();`), valid while the node is in the tree.
// Conversions: a RefPtr is made from a raw pointer only explicitly (`RefPtr<Node>(raw)`), and hands
//   its pointer out only through get(), so `Node* n = Node::create();` does not compile (it would
//   leave `n` dangling once the temporary goes).
// Factories: `make<T>(args...)` and every `T::create(...)` return a fully set-up object; nothing
//   needs a second call before use. Scene classes add their own set-up through `sceneWith`
//   (engine/scene/SceneHelpers.h).
// Threads: counts are not atomic; refs are taken and dropped on the main thread only.
#include <cstddef>
#include <type_traits>
#include <utility>

namespace mt {

class Ref {
  public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;
    void retain() { ++refs_; }
    void release() {
        if (--refs_ == 0) delete this;
    }
    int referenceCount() const { return refs_; }

  private:
    int refs_ = 0;
};

template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    explicit RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Up-casts only: a down-cast is spelt out with `RefPtr<D>(static_cast<D*>(p.get()))`.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(RefPtr<U>&& o) noexcept : p_(o.detach()) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    template <class U>
    bool operator==(const RefPtr<U>& o) const {
        return p_ == o.get();
    }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }

  private:
    template <class U>
    friend class RefPtr;
    T* detach() { return std::exchange(p_, nullptr); }
    T* p_ = nullptr;
};

// The one way to make a reference-counted object: constructed and ready to use.
template <class T, class... Args>
RefPtr<T> make(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace mt
