#pragma once

#include <glib-object.h>

namespace kovra::app {

// GObject signals take their handlers as a plain function pointer of no particular type; the
// handler's own signature must match the signal's.
template <class F>
GCallback callback(F* f) {
  return reinterpret_cast<GCallback>(f);
}

}  // namespace kovra::app
