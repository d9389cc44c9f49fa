#include "app/linux/gtk_shell.h"

#include "app/app_identity.h"
#include "app/embedded.h"
#include "app/linux/gtk_callback.h"
#include "app/linux/launcher_tray.h"
#include "app/linux/workspace.h"
#include "app/shell/invoke_handler.h"
#include "app/shell/page_interface.h"
#include "app/shell/page_policy.h"
#include "app/shell/window_sizes.h"

#include <fmt/format.h>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace kovra::app {

namespace {

// Answers the page once; the reply and the script context it belongs to are kept until then.
class PendingReply {
 public:
  PendingReply(JSCValue* message, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
        reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  void send(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

// Hands one cover answer to the view; runs on the window's thread.
void finish_cover(WebKitURISchemeRequest* request, const CoverResponse& answer) {
  GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Not Found");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (name == "Content-Type")
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The text of a message of the page interface; a message that is no text reads as none.
std::string message_text(JSCValue* message) {
  if (!jsc_value_is_string(message))
    return {};
  gchar* text = jsc_value_to_string(message);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::North:
      return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::South:
      return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::West:
      return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::East:
      return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::NorthWest:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::NorthEast:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::SouthWest:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::SouthEast:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The view's settings: no developer tools, windows, gestures or file access; the microphone and
// real-time media for the voice channels.
WebKitSettings* view_settings(bool software_renderer) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // The voice channels use the microphone and real-time media; the permission check
  // (on_permission) grants the microphone alone.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // On a software renderer the view's GPU path (compositing, accelerated canvases) runs through
  // an emulated GPU on the processor, which costs several times what drawing there directly does.
  if (software_renderer)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

// A file dropped on the page would be opened by the view, in place of the page: the view takes no
// drop at all.
void refuse_drops(WebKitWebView* view) {
  gtk_drag_dest_unset(GTK_WIDGET(view));
  g_signal_connect(
      view, "drag-motion",
      callback(+[](GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) -> gboolean {
        gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
        return TRUE;
      }),
      nullptr);
  g_signal_connect(
      view, "drag-drop",
      callback(+[](GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) -> gboolean {
        gtk_drag_finish(drag, FALSE, FALSE, time);
        return TRUE;
      }),
      nullptr);
}

// The page's ground colour behind the view, from the window's first frame on.
void paint_ground(GtkWindow* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string css_text = fmt::format("window {{ background-color: rgb({}, {}, {}); }}",
                                           kBackgroundRed, kBackgroundGreen, kBackgroundBlue);
  gtk_css_provider_load_from_data(css, css_text.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  // The X server fills the window with this colour from its first frame, before GTK draws.
  g_signal_connect_after(window, "realize", callback(+[](GtkWidget* widget, gpointer) {
                           const GdkRGBA colour{kBackgroundRed / 255.0, kBackgroundGreen / 255.0,
                                                kBackgroundBlue / 255.0, 1.0};
                           G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                           gdk_window_set_background_rgba(gtk_widget_get_window(widget), &colour);
                           G_GNUC_END_IGNORE_DEPRECATIONS
                         }),
                         nullptr);
}

// The window's size and place: centred in the work area of the primary monitor (else the first),
// at the sizes that area allows.
void size_and_place(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor)
    monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle work{0, 0, kWindowWidth, kWindowHeight};
  if (monitor)
    gdk_monitor_get_workarea(monitor, &work);
  const WindowSizes sizes = window_sizes(work.width, work.height);
  GdkGeometry hints{};
  hints.min_width = sizes.min_width;
  hints.min_height = sizes.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window, sizes.width, sizes.height);
  gtk_window_move(window, work.x + (work.width - sizes.width) / 2,
                  work.y + (work.height - sizes.height) / 2);
}

}  // namespace

bool web_processes_running() {
  const auto self = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat))
      continue;
    // "pid (name) state ppid ...": the name may hold spaces, so it is read up to the last ")".
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
      continue;
    const std::string name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self && name.starts_with("WebKit") && state != "Z")
      return true;
  }
  return false;
}

void let_web_processes_end(std::chrono::milliseconds limit) {
  const guint tick =
      g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (web_processes_running() && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

std::shared_ptr<GtkShell> GtkShell::create(GtkApplication* app, Options options) {
  // The snapshot forwarder may let go of the shell last, on its own thread; GTK's objects are the
  // window thread's, so the end is carried there.
  std::shared_ptr<GtkShell> shell(new GtkShell(Token{}, std::move(options)), [](GtkShell* s) {
    if (std::this_thread::get_id() == s->thread_)
      delete s;
    else
      post_to_loop([s] { delete s; });
  });
  shell->build(app);
  return shell;
}

GtkShell::GtkShell(Token, Options options) : options_(std::move(options)) {}

GtkShell::~GtkShell() {
  desktop_watch_.reset();
  // The window, the view and its content manager may be gone already (the user closed the
  // window): the weak pointers are null then.
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  }
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (context_)
    g_object_unref(context_);
}

void GtkShell::build(GtkApplication* app) {
  const auto webview_dir = options_.data_dir / kWebViewFolder;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", webview_dir.c_str(), "base-cache-directory",
      (webview_dir / "cache").c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One page, served from memory, with no history to go back to: the caches a browser sizes for
  // many sites and pages only hold memory here.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &GtkShell::on_page_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // News covers: drawn into canvases by the page, so they are served with CORS.
  const std::string cover(kCoverScheme);
  webkit_web_context_register_uri_scheme(context_, cover.c_str(), &GtkShell::on_cover_request, this,
                                         nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, cover.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, cover.c_str());

  content_ = webkit_user_content_manager_new();
  const std::string origin_pattern = fmt::format("{}/*", kLinuxPageSite.origin);
  const gchar* allow[] = {origin_pattern.c_str(), nullptr};
  graphics_ = display_graphics_renderer(gdk_display_get_default());
  const std::string script = page_interface_script(
      {.transport = PageTransport::WebKit,
       .origin = kLinuxPageSite.origin,
       .cover_base = kLinuxPageSite.cover_base,
       .graphics = PageGraphics{.renderer = graphics_.name, .software = graphics_.software}});
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);
  const std::string command_handler(kCommandHandler);
  const std::string window_handler(kWindowHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_, command_handler.c_str(), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_, window_handler.c_str(), nullptr);
  g_signal_connect(content_, ("script-message-with-reply-received::" + command_handler).c_str(),
                   callback(&GtkShell::on_command_message), this);
  g_signal_connect(content_, ("script-message-with-reply-received::" + window_handler).c_str(),
                   callback(&GtkShell::on_window_message), this);

  WebKitSettings* settings = view_settings(graphics_.software);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content_, "settings", settings,
                                       nullptr));
  g_object_unref(settings);
  g_object_unref(content_);  // the view holds it
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_object_add_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  const GdkRGBA background{kBackgroundRed / 255.0, kBackgroundGreen / 255.0,
                           kBackgroundBlue / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", callback(&GtkShell::on_decide_policy), this);
  g_signal_connect(view_, "create", callback(&GtkShell::on_create), this);
  g_signal_connect(view_, "permission-request", callback(&GtkShell::on_permission), this);
  g_signal_connect(view_, "context-menu", callback(&GtkShell::on_context_menu), this);
  g_signal_connect(view_, "button-press-event", callback(&GtkShell::on_button_press), this);
  g_signal_connect(view_, "key-press-event", callback(&GtkShell::on_key_press), this);
  g_signal_connect(view_, "load-changed", callback(&GtkShell::on_load_changed), this);
  refuse_drops(view_);

  window_ = GTK_WINDOW(app ? gtk_application_window_new(app) : gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  const std::string title(kWindowTitle);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_decorated(window_, FALSE);
  paint_ground(window_);
  size_and_place(window_);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "window-state-event", callback(&GtkShell::on_window_state), this);
  g_signal_connect(window_, "notify::is-active", callback(&GtkShell::on_active_changed), this);
  // Whether the window can be seen: mapped, not iconified, on the workspace on screen, and not
  // wholly covered where the X server says so (never under a compositing manager).
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_PROPERTY_CHANGE_MASK | GDK_VISIBILITY_NOTIFY_MASK);
  g_signal_connect(window_, "map-event", callback(&GtkShell::on_map_changed), this);
  g_signal_connect(window_, "unmap-event", callback(&GtkShell::on_map_changed), this);
  g_signal_connect(window_, "visibility-notify-event", callback(&GtkShell::on_visibility), this);
  g_signal_connect(window_, "property-notify-event", callback(&GtkShell::on_property), this);
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window_)));
  desktop_watch_ = std::make_unique<CurrentDesktopWatch>(root, [this, root] {
    current_desktop_ = current_desktop(root);
    update_sight();
  });
  current_desktop_ = current_desktop(root);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkShell::load_page() {
  if (!view_)
    return;
  const std::string address(kLinuxPageSite.address);
  webkit_web_view_load_uri(view_, address.c_str());
}

void GtkShell::set_hooks(std::unique_ptr<LauncherHooks> hooks) {
  hooks_ = std::move(hooks);
}

std::expected<void, std::string> GtkShell::build_tray(TrayActions actions) {
  auto tray = LauncherTray::build(std::move(actions), options_.tray_icon_folder);
  if (!tray)
    return std::unexpected(tray.error());
  set_tray(std::move(*tray));
  return {};
}

void GtkShell::set_tray_language(core::Language language) {
  if (tray_)
    tray_->set_language(language);
}

void GtkShell::set_tray(std::unique_ptr<LauncherTray> tray) {
  tray_ = std::move(tray);
  if (!tray_)
    return;
  std::weak_ptr<GtkShell> weak = weak_from_this();
  tray_->on_shown_changed([weak](bool shown) {
    if (auto shell = weak.lock())
      shell->on_tray_shown(shown);
  });
  tray_shown_.store(tray_->shown());
}

void GtkShell::on_tray_shown(bool shown) {
  tray_shown_.store(shown);
  // A window hidden to the tray whose icon is gone could only come back by a second start: it is
  // minimised instead, where the taskbar reaches it.
  if (!shown && window_ && !gtk_widget_get_visible(GTK_WIDGET(window_))) {
    gtk_window_iconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
  }
}

void GtkShell::refuse(const std::string& what) const {
  if (refused_)
    refused_(what);
}

void GtkShell::restore_main_window() {
  if (!window_)
    return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkShell::hide_main_window() {
  if (window_)
    gtk_widget_hide(GTK_WIDGET(window_));
}

void GtkShell::minimise_main_window() {
  if (window_)
    gtk_window_iconify(window_);
}

bool GtkShell::on_page() const {
  if (!view_)
    return false;
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri && is_app_page(uri, kLinuxPageSite.origin);
}

void GtkShell::update_sight() {
  tell_sight(sight_.update({.shown = mapped_ && !withdrawn_,
                            .minimised = iconified_,
                            .elsewhere = on_other_workspace(window_desktop_, current_desktop_),
                            .covered = covered_},
                           on_page()));
}

void GtkShell::tell_sight(std::optional<std::string> payload) {
  if (payload)
    emit(kWindowVisibilityEvent, *payload);
}

void GtkShell::emit(std::string_view event, const std::string& json) {
  if (!on_page() || !g_utf8_validate(json.data(), static_cast<gssize>(json.size()), nullptr))
    return;
  const std::string name(event);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(json.c_str()));
  const std::string body(event_delivery_body());
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

void GtkShell::post(std::function<void()> job) {
  post_to_loop(std::move(job));
}

void GtkShell::post_to_loop(std::function<void()> f) {
  auto* job = new std::function<void()>(std::move(f));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

gboolean GtkShell::on_command_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkShell*>(self)->on_command(message, reply);
  return TRUE;
}

gboolean GtkShell::on_window_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkShell*>(self)->on_window_op(message, reply);
  return TRUE;
}

void GtkShell::on_command(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(message, reply);
  const std::string text = message_text(message);
  if (!on_page())
    return pending->send(refusal_reply(text, kCommandsFromPageOnly));
  // The page listens to the window's sight before it sends its first command.
  tell_sight(sight_.retell(true));
  std::weak_ptr<GtkShell> weak = weak_from_this();
  invoke_handler(hooks_.get(), text, [pending, weak](std::string answer) {
    post_to_loop([pending, weak, answer = std::move(answer)] {
      // A page that went away meanwhile gets no answer.
      if (auto shell = weak.lock(); shell && shell->on_page())
        pending->send(answer);
    });
  });
}

void GtkShell::on_window_op(JSCValue* message, WebKitScriptMessageReply* reply) {
  PendingReply pending(message, reply);
  const std::string text = message_text(message);
  if (!on_page() || !window_)
    return pending.send(refusal_reply(text, kWindowOperationsFromPageOnly));
  pending.send(run_window_operation(*this, text));
}

void GtkShell::minimize() {
  gtk_window_iconify(window_);
}

void GtkShell::toggle_maximize() {
  if (is_maximized())
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

void GtkShell::set_fullscreen(bool on) {
  if (on)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
}

bool GtkShell::is_maximized() const {
  return window_ && gtk_window_is_maximized(window_) != 0;
}

void GtkShell::close() {
  post_to_loop([weak = weak_from_this()] {
    if (auto shell = weak.lock(); shell && shell->window_)
      gtk_window_close(shell->window_);
  });
}

std::expected<void, std::string> GtkShell::start_dragging() {
  if (!last_press_)
    return std::unexpected("no button is pressed on the page");
  gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_->button), last_press_->x_root,
                             last_press_->y_root, last_press_->time);
  return {};
}

std::expected<void, std::string> GtkShell::start_resize_dragging(ResizeEdge edge) {
  if (!last_press_)
    return std::unexpected("no button is pressed on the page");
  gtk_window_begin_resize_drag(window_, gdk_edge(edge), static_cast<gint>(last_press_->button),
                               last_press_->x_root, last_press_->y_root, last_press_->time);
  return {};
}

void GtkShell::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
  const auto* shell = static_cast<GtkShell*>(self);
  const std::string_view page = shell->options_.page;
  GInputStream* stream =
      g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "text/html");
  soup_message_headers_append(headers, "Content-Security-Policy", shell->options_.policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void GtkShell::on_cover_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = cover_request_path(uri ? uri : "");
  if (!shell->hooks_)
    return finish_cover(request, CoverResponse{});
  // The request stays referenced until its answer, which the launcher gives from another thread.
  g_object_ref(request);
  shell->hooks_->serve_cover(std::move(path), [request](CoverResponse response) {
    post_to_loop([request, response = std::move(response)] {
      finish_cover(request, response);
      g_object_unref(request);
    });
  });
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  // The page's commands reach the whole launcher: the view never shows anything but the page.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      is_app_page(target, kLinuxPageSite.origin)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  static_cast<GtkShell*>(self)->refuse(fmt::format(
      "{} to {}",
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ? "navigation" : "new window", target));
  return TRUE;
}

GtkWidget* GtkShell::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

gboolean GtkShell::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  const bool audio_only = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
                          webkit_user_media_permission_is_for_audio_device(
                              WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                          !webkit_user_media_permission_is_for_video_device(
                              WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                          !webkit_user_media_permission_is_for_display_device(
                              WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  auto* shell = static_cast<GtkShell*>(self);
  if (audio_only && shell->on_page()) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
    shell->refuse(fmt::format("permission {}", G_OBJECT_TYPE_NAME(request)));
  }
  return TRUE;
}

gboolean GtkShell::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                   WebKitHitTestResult*, gpointer) {
  return TRUE;
}

gboolean GtkShell::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type == GDK_BUTTON_PRESS)
    static_cast<GtkShell*>(self)->last_press_ =
        Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
              event->time};
  return FALSE;
}

gboolean GtkShell::on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  // The page keeps its own scale: the zoom keys never reach the view.
  if ((event->state & GDK_CONTROL_MASK) == 0)
    return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_minus:
    case GDK_KEY_0:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_KP_0:
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean GtkShell::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  shell->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  shell->withdrawn_ = (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) != 0;
  shell->update_sight();
  return FALSE;
}

gboolean GtkShell::on_map_changed(GtkWidget* widget, GdkEvent* event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->mapped_ = event->type == GDK_MAP;
  // A window manager sets the window's desktop as it maps the window, before this is known.
  if (shell->mapped_)
    shell->window_desktop_ = window_desktop(gtk_widget_get_window(widget));
  shell->update_sight();
  return FALSE;
}

gboolean GtkShell::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->covered_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  shell->update_sight();
  return FALSE;
}

gboolean GtkShell::on_property(GtkWidget*, GdkEventProperty* event, gpointer self) {
  if (event->atom != gdk_atom_intern_static_string("_NET_WM_DESKTOP"))
    return FALSE;
  auto* shell = static_cast<GtkShell*>(self);
  shell->window_desktop_ =
      event->state == GDK_PROPERTY_DELETE ? std::nullopt : window_desktop(event->window);
  shell->update_sight();
  return FALSE;
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (event == WEBKIT_LOAD_COMMITTED)
    shell->sight_.page_started();
  else if (event == WEBKIT_LOAD_FINISHED)
    shell->update_sight();
}

void GtkShell::on_active_changed(GObject* window, GParamSpec*, gpointer self) {
  on_main_window_event(
      {.label = kMainWindowLabel, .focused = gtk_window_is_active(GTK_WINDOW(window)) != 0},
      static_cast<GtkShell*>(self)->hooks_.get());
}

}  // namespace kovra::app
