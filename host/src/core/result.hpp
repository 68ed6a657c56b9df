#pragma once
// A value or an error text: how the host's modules report failure to their callers,
// and, in one place (the bridge), what becomes the page's resolve or reject.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace nerith::host {

template <class E>
struct error_value {
  E error;
};

/// Wraps an error so it converts into any result<T, E>.
template <class E>
error_value<std::decay_t<E>> fail(E&& e) {
  return {std::forward<E>(e)};
}

/// Success without a value.
struct unit {};

/// Either a T or an E; check ok() before reading value().
template <class T, class E = std::string>
class [[nodiscard]] result {
 public:
  result(T v) : m_v(std::in_place_index<0>, std::move(v)) {}
  template <class F>
  result(error_value<F> e) : m_v(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  const E& error() const { return std::get<1>(m_v); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E> m_v;
};

}  // namespace nerith::host
