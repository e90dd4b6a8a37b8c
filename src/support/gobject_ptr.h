#pragma once
// Owners of GLib and GObject references: each reference taken is given back
// exactly once, on every path out, instead of by an unref paired by hand.
#include <glib-object.h>

#include <memory>

namespace zarn {

// Gives back one reference (or frees) with `Drop`.
template <auto Drop>
struct GDrop {
  template <class T>
  void operator()(T* p) const noexcept {
    Drop(p);
  }
};

// One reference to a GLib value that `Drop` gives back (g_bytes_unref,
// webkit_user_script_unref, g_free, ...).
template <class T, auto Drop>
using GOwned = std::unique_ptr<T, GDrop<Drop>>;

// One reference to a GObject of type T (JSCValue, WebKitSettings, ...).
template <class T>
using GObjectPtr = GOwned<T, g_object_unref>;

using GBytesPtr = GOwned<GBytes, g_bytes_unref>;
using GCharPtr = GOwned<char, g_free>;

// A reference of our own to an object someone else holds.
template <class T>
GObjectPtr<T> share_gobject(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace zarn
