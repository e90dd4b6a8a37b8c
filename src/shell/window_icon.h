#pragma once
// The window icon compiled into the program: 32 x 32 RGBA (app-config/icons).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>

namespace zarn {
extern const char kWindowIconRgba[];
extern const std::size_t kWindowIconRgbaSize;
}  // namespace zarn

namespace zarn::shell {

inline constexpr int kWindowIconSide = 32;

// A new reference; the pixels stay in the program.
inline GdkPixbuf* window_icon() {
  if (kWindowIconRgbaSize != kWindowIconSide * kWindowIconSide * 4) return nullptr;
  return gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(kWindowIconRgba),
                                  GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSide, kWindowIconSide,
                                  kWindowIconSide * 4, nullptr, nullptr);
}

}  // namespace zarn::shell
