#pragma once
// Owns a C handle and releases it exactly once.
#include <memory>

namespace nerith::host {

template <auto Release>
struct releaser {
  template <class T>
  void operator()(T* p) const noexcept {
    if (p != nullptr) Release(p);
  }
};

/// unique_ptr over a C handle with its release function.
template <class T, auto Release>
using handle = std::unique_ptr<T, releaser<Release>>;

}  // namespace nerith::host
