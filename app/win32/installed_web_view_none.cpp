// The program's web view where the build had no WebView2 SDK: the program still starts, and tells
// the player that its install cannot show the window.

#include "app/win32/window_launcher.h"

namespace kovra::app {

InstalledWebView installed_web_view() {
  return {.runtime = []() -> std::expected<std::string, Webview2RuntimeFailure> {
            return std::unexpected(Webview2RuntimeFailure{
                .kind = Webview2RuntimeFailure::Kind::Failed,
                .words = "this build of the program has no WebView2 loader"});
          },
          .factory = nullptr};
}

}  // namespace kovra::app
