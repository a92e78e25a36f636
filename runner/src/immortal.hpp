#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace verdict {

// A process-wide object that is never destroyed, for state that tests'
// threads may still use while a test's call of exit runs the static
// destructors.
template <class T>
class Immortal {
  public:
    template <class... Args>
    explicit Immortal(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

  private:
    alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace verdict
