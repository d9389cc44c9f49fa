// The program's web view where the build had the WebView2 SDK.

#include "app/win32/window_launcher.h"

namespace kovra::app {

InstalledWebView installed_web_view() {
  return {.runtime = webview2_runtime, .factory = webview2_host_factory()};
}

}  // namespace kovra::app
