#pragma once

// The program's own icon as GDK pictures, from the PNG files built into the program file.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <span>

namespace kovra::app {

// One PNG file as a picture; none when it does not decode. The caller owns the reference.
[[nodiscard]] GdkPixbuf* icon_pixbuf(std::span<const unsigned char> png);

// The smallest of the program's icons at least `size` pixels wide, else the largest; none when
// none decodes. The caller owns the reference.
[[nodiscard]] GdkPixbuf* icon_pixbuf_for(int size);

}  // namespace kovra::app
