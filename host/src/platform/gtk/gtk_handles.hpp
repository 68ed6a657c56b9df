#pragma once
// Ownership of GLib, GTK and WebKit objects.
#include <glib-object.h>

#include "core/handle.hpp"

namespace nerith::host {

template <class T>
using g_object_ptr = handle<T, g_object_unref>;
using g_error_ptr = handle<GError, g_error_free>;
using g_chars_ptr = handle<char, g_free>;

/// Takes a new reference to `p` and owns it.
template <class T>
g_object_ptr<T> g_object_ref_ptr(T* p) {
  if (p != nullptr) g_object_ref(p);
  return g_object_ptr<T>(p);
}

}  // namespace nerith::host
