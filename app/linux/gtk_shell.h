#pragma once

// The launcher's main window on Linux: the GTK window "main" with the WebKit view that shows the
// page, served under its policy on its fixed origin, with the page interface, commands and events,
// window operations, the tray, and the refusals that keep the view on the page.

#include "app/linux/graphics_renderer.h"
#include "app/shell/launcher_hooks.h"
#include "app/shell/main_window.h"
#include "app/shell/window_controls.h"
#include "app/shell/window_sight.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kovra::app {

class LauncherTray;
class CurrentDesktopWatch;

class GtkShell final : public MainWindow,
                       public WindowControls,
                       public std::enable_shared_from_this<GtkShell> {
  struct Token {};

 public:
  struct Options {
    // The page's stored data (local storage among it) lives in its "webview" folder.
    std::filesystem::path data_dir;
    // The document answered for every path of the page's origin.
    std::string_view page;
    // The content policy sent with it.
    std::string policy;
    // Receives the icon file that the tray host reads (none: the tray icon has no picture).
    std::optional<std::filesystem::path> tray_icon_folder;
  };

  // Builds, sizes and shows the window with its web view; the page is not loaded yet. Without an
  // application the window stands alone. Runs on the window's thread, like every member below
  // unless it says otherwise; the shell ends on that thread whichever thread lets go of it last.
  [[nodiscard]] static std::shared_ptr<GtkShell> create(GtkApplication* app, Options options);
  GtkShell(Token, Options options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // MainWindow
  void post(std::function<void()> job) override;
  void set_hooks(std::unique_ptr<LauncherHooks> hooks) override;
  void on_refusal(std::function<void(const std::string&)> report) override {
    refused_ = std::move(report);
  }
  void load_page() override;
  [[nodiscard]] std::expected<void, std::string> build_tray(TrayActions actions) override;
  void set_tray_language(core::Language language) override;
  [[nodiscard]] bool tray_shown() const override { return tray_shown_.load(); }
  void restore_main_window() override;
  void hide_main_window() override;
  void minimise_main_window() override;
  void emit(std::string_view event, const std::string& json) override;

  // WindowControls
  void minimize() override;
  void toggle_maximize() override;
  void set_fullscreen(bool on) override;
  [[nodiscard]] bool is_maximized() const override;
  [[nodiscard]] bool is_fullscreen() const override { return fullscreen_; }
  void close() override;
  [[nodiscard]] std::expected<void, std::string> start_dragging() override;
  [[nodiscard]] std::expected<void, std::string> start_resize_dragging(ResizeEdge edge) override;

  // Shows `tray` as the launcher's tray (none: no tray).
  void set_tray(std::unique_ptr<LauncherTray> tray);
  [[nodiscard]] LauncherTray* tray() const { return tray_.get(); }

  // None once the window was closed.
  [[nodiscard]] GtkWindow* window() const { return window_; }
  [[nodiscard]] WebKitWebView* view() const { return view_; }
  // The renderer of the window's display, as the page is told of it.
  [[nodiscard]] const GraphicsRenderer& graphics() const { return graphics_; }

  // Runs `f` on the window's thread, in the order of posting; callable from any thread.
  static void post_to_loop(std::function<void()> f);

 private:
  void build(GtkApplication* app);
  void on_tray_shown(bool shown);
  void refuse(const std::string& what) const;
  void on_command(JSCValue* message, WebKitScriptMessageReply* reply);
  void on_window_op(JSCValue* message, WebKitScriptMessageReply* reply);
  [[nodiscard]] bool on_page() const;
  // Tells the page whether the window can be seen, when that changed.
  void update_sight();
  void tell_sight(std::optional<std::string> payload);

  static gboolean on_command_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_window_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_cover_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_active_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean on_map_changed(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self);
  static gboolean on_property(GtkWidget*, GdkEventProperty* event, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  struct Press {
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = 0;
  };

  Options options_;
  std::thread::id thread_ = std::this_thread::get_id();
  GraphicsRenderer graphics_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<LauncherHooks> hooks_;
  std::function<void(const std::string&)> refused_;
  std::unique_ptr<LauncherTray> tray_;
  std::atomic<bool> tray_shown_{false};
  std::optional<Press> last_press_;
  bool fullscreen_ = false;
  // What the window system said last of the window's sight.
  bool mapped_ = false;
  bool withdrawn_ = false;
  bool iconified_ = false;
  bool covered_ = false;
  std::optional<std::uint32_t> window_desktop_;
  std::optional<std::uint32_t> current_desktop_;
  std::unique_ptr<CurrentDesktopWatch> desktop_watch_;
  WindowSight sight_;
};

// Whether web view processes started by this process still run.
[[nodiscard]] bool web_processes_running();

// After the last shell is gone: runs the window's loop until the web view's processes have ended,
// at most `limit`. The page's storage reaches the disk as they end; a process that exits before
// would lose the page's last writes.
void let_web_processes_end(std::chrono::milliseconds limit);

}  // namespace kovra::app
