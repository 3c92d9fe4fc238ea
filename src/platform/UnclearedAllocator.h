#pragma once
// An allocator for vectors of plain values that are sized first and written after: growing
// such a vector leaves the new elements as the memory had them instead of clearing them,
// so that their pages are first touched by whoever writes them (on any thread).

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace jetdesk {

template <typename T>
class UnclearedAllocator : public std::allocator<T> {
 public:
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };

  UnclearedAllocator() = default;
  template <typename U>
  explicit UnclearedAllocator(const UnclearedAllocator<U>& /*other*/) noexcept {}

  // Growing without a value: the element is left as the memory had it.
  template <typename U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    static_assert(std::is_trivially_default_constructible_v<U>,
                  "only plain values may be left uncleared");
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

}  // namespace jetdesk
