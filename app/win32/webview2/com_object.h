#pragma once

// The COM objects that the WebView2 host makes and holds, without WRL (which mingw-w64 lacks):
// a reference to an object that releases it when dropped, and the completion and event handlers
// that WebView2 calls back, each a small object whose one method is a function of ours.

#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace kovra::app {

// One reference to a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over the reference the caller holds.
  explicit ComPtr(T* owned) noexcept : pointer_(owned) {}
  ComPtr(const ComPtr& other) noexcept : pointer_(other.pointer_) {
    if (pointer_ != nullptr)
      pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // A reference of its own to an object the caller only borrows.
  [[nodiscard]] static ComPtr retain(T* borrowed) noexcept {
    if (borrowed != nullptr)
      borrowed->AddRef();
    return ComPtr(borrowed);
  }

  void reset() noexcept {
    if (T* pointer = std::exchange(pointer_, nullptr))
      pointer->Release();
  }
  // The place for an out-parameter; what was held is released first.
  [[nodiscard]] T** put() noexcept {
    reset();
    return &pointer_;
  }
  [[nodiscard]] T* get() const noexcept { return pointer_; }
  T* operator->() const noexcept { return pointer_; }
  [[nodiscard]] explicit operator bool() const noexcept { return pointer_ != nullptr; }

  // The object's interface `iid` (of type U), or nothing when it has none.
  template <typename U>
  [[nodiscard]] ComPtr<U> query(const IID& iid) const noexcept {
    ComPtr<U> out;
    if (pointer_ != nullptr)
      pointer_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* pointer_ = nullptr;
};

template <typename Interface, typename Invoke = decltype(&Interface::Invoke)>
class ComHandler;

// Implements `Interface`, a COM interface whose one method is `Invoke`, by a function. It answers
// QueryInterface for IID_IUnknown and its own IID, and deletes itself at its last Release.
template <typename Interface, typename... Args>
class ComHandler<Interface, HRESULT (Interface::*)(Args...)> final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // A new handler with one reference, the returned one.
  [[nodiscard]] static ComPtr<Interface> make(const IID& iid, Function function) {
    return ComPtr<Interface>(new ComHandler(iid, std::move(function)));
  }

  ComHandler(const ComHandler&) = delete;
  ComHandler& operator=(const ComHandler&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr)
      return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  // No exception crosses into the caller, which is not C++.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  ComHandler(const IID& iid, Function function) : iid_(iid), function_(std::move(function)) {}
  ~ComHandler() = default;

  std::atomic<ULONG> references_{1};
  IID iid_;
  Function function_;
};

}  // namespace kovra::app
