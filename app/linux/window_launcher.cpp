#include "app/linux/window_launcher.h"

#include "app/app_identity.h"
#include "app/embedded.h"
#include "app/linux/gtk_shell.h"
#include "app/linux/icon_pixbuf.h"
#include "app/linux/instance_lock.h"
#include "app/shell/page_policy.h"
#include "app/shell/setup.h"
#include "app/update/after_update.h"
#include "core/encoding/debug_text.h"
#include "page_script_hash.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace kovra::app {

namespace {

struct Launcher {
  GtkApplication* app = nullptr;
  std::shared_ptr<GtkShell> shell;
  bool started = false;
  std::optional<int> exit_code;
};

// GTK's own text names only a display given on the command line, which the launcher never takes:
// the variable that chose the display is named instead, its value quoted as it stands.
std::string display_failure() {
  const char* display = std::getenv("DISPLAY");
  if (!display || *display == '\0')
    return "no display to open: DISPLAY is not set";
  return fmt::format("cannot open the display {} that DISPLAY names", core::debug_quoted(display));
}

void fail(Launcher& l, std::string_view message) {
  std::fprintf(stderr, "KOVRA: the window could not start: %.*s\n",
               static_cast<int>(message.size()), message.data());
  l.exit_code = kStartFailed;
  g_application_quit(G_APPLICATION(l.app));
}

void quit(Launcher& l) {
  l.exit_code = 0;
  g_application_quit(G_APPLICATION(l.app));
}

void set_default_icons() {
  GList* icons = nullptr;
  for (const auto& png : embedded_icons())
    if (GdkPixbuf* pixbuf = icon_pixbuf(png))
      icons = g_list_append(icons, pixbuf);
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

// The first activation starts the launcher; every later one (a second start of the program hands
// over to this one) brings the window back.
void on_activate(GApplication*, gpointer data) {
  auto& l = *static_cast<Launcher*>(data);
  if (l.started) {
    on_second_instance(l.shell);
    return;
  }
  l.started = true;

  // Without a session bus nothing tells a second launcher that one runs already; this lock does,
  // and keeps two launchers off one data folder.
  auto lock = take_instance_lock(instance_lock_file());
  if (lock && *lock == InstanceLock::HeldElsewhere) {
    std::fprintf(stderr, "KOVRA: the launcher is already running\n");
    return quit(l);
  }
  remove_kept_programs(kAppId);

  // The page's storage lives in the data folder, so it is known before the view is made.
  auto data_dir = resolve_data_dir();
  if (!data_dir)
    return fail(l, data_dir.error());

  set_default_icons();
  l.shell = GtkShell::create(
      l.app, {.data_dir = *data_dir,
              .page = embedded_page(),
              .policy = served_page_policy(kLinuxPageSite, kPageScriptHashes, kVoiceOrigin),
              .tray_icon_folder = std::filesystem::path(g_get_user_runtime_dir()) / kAppId});
  // The page is asked for before the launcher's own setup, which then runs while the web process
  // starts. Commands come from the page only, and none is handled before this function returns and
  // the window's loop runs: setup is complete before the first one.
  l.shell->load_page();
  auto setup = setup_app(l.shell, *data_dir, [&l] { quit(l); });
  if (!setup)
    return fail(l, setup.error());
}

void add_actions(Launcher& l) {
  static const GActionEntry kActions[] = {
      {.name = "open",
       .activate =
           [](GSimpleAction*, GVariant*, gpointer data) {
             auto& launcher = *static_cast<Launcher*>(data);
             if (launcher.shell)
               launcher.shell->restore_main_window();
           },
       .parameter_type = nullptr,
       .state = nullptr,
       .change_state = nullptr,
       .padding = {}},
      {.name = "quit",
       .activate = [](GSimpleAction*, GVariant*,
                      gpointer data) { quit(*static_cast<Launcher*>(data)); },
       .parameter_type = nullptr,
       .state = nullptr,
       .change_state = nullptr,
       .padding = {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(l.app), kActions, G_N_ELEMENTS(kActions), &l);
}

}  // namespace

int run_window_launcher(const char* program) {
  // The web view's watch on the system's memory reads the kernel's memory figures every few
  // seconds for as long as the launcher runs, shown or hidden, to make its pages give memory back
  // when the system runs short; the one page here keeps caches sized for one document and next to
  // nothing to give. Set before any thread or web view exists: the web view reads it as it starts.
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
  // The launcher reads no arguments: a second start's are dropped as well.
  char* argv[] = {const_cast<char*>(program), nullptr};
  char** argvp = argv;
  int argc = 1;
  GError* error = nullptr;
  if (!gtk_init_with_args(&argc, &argvp, nullptr, nullptr, nullptr, &error)) {
    g_clear_error(&error);
    std::fprintf(stderr, "KOVRA: the window could not start: %s\n", display_failure().c_str());
    return kStartFailed;
  }

  static Launcher launcher;  // lives as long as the process: posted window work may still look
  const std::string id(kAppId);
  launcher.app = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  add_actions(launcher);
  g_signal_connect(launcher.app, "activate", G_CALLBACK(on_activate), &launcher);
  const int status = g_application_run(G_APPLICATION(launcher.app), 1, argv);
  // The page's storage is written by the web view's own processes: they get to end first.
  launcher.shell.reset();
  let_web_processes_end(std::chrono::seconds(5));
  return launcher.exit_code.value_or(status);
}

}  // namespace kovra::app
