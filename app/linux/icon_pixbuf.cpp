/*
 * Decodes PNG bytes in memory into GDK pictures and picks one of the embedded icons by width.
 */
#include "app/linux/icon_pixbuf.h"

#include "app/embedded.h"

#include <gio/gio.h>

namespace kovra::app {

GdkPixbuf* icon_pixbuf(std::span<const unsigned char> png) {
  // The stream borrows the bytes; the null destroy function leaves them unfreed.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  return pixbuf;
}

GdkPixbuf* icon_pixbuf_for(int size) {
  GdkPixbuf* best = nullptr;
  // Smallest first: the first wide enough is the one.
  for (const auto& png : embedded_icons()) {
    GdkPixbuf* pixbuf = icon_pixbuf(png);
    if (!pixbuf)
      continue;
    if (best)
      g_object_unref(best);
    best = pixbuf;
    // With widths 16, 32 and 48, size 24 stops at 32, while 64 keeps 48.
    if (gdk_pixbuf_get_width(pixbuf) >= size)
      break;
  }
  return best;
}

}  // namespace kovra::app
