#pragma once
// The calling thread's COM apartment and COM objects released with their owner, for the shell's
// link object and the common item dialogs.

#include <objbase.h>

#include <memory>

namespace glimmerbox {

// An apartment for the calling thread's COM objects, unless the thread already has one.
class ComScope {
  public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // A thread of the other apartment kind can still use the shell's objects.
    bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result_;
};

template <typename T>
struct ComReleaser {
    void operator()(T* object) const { object->Release(); }
};
template <typename T>
using ComPointer = std::unique_ptr<T, ComReleaser<T>>;

}  // namespace glimmerbox
