#include "app/linux/launcher_tray.h"

#include "app/app_identity.h"
#include "app/embedded.h"
#include "app/linux/gtk_callback.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fstream>
#include <utility>

namespace kovra::app {

namespace {

constexpr std::string_view kIconName = "kovra-launcher";

// The icon file the tray host reads; none when it cannot be written.
std::optional<std::string> write_icon(const std::filesystem::path& folder) {
  const auto icons = embedded_icons();
  const auto& png = icons.at(4);  // 64 pixels
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return std::nullopt;
  std::ofstream out(folder / (std::string(kIconName) + ".png"), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out)
    return std::nullopt;
  return folder.string();
}

// The library's indicator without its stand-in for a missing tray host. Without a
// StatusNotifierWatcher on the session bus (GNOME as installed has none), and again whenever the
// watcher goes, the library makes a GtkStatusIcon after 100 ms, whose first update looks for the
// icon folder in the theme's search path and reads on past the array's end
// (libayatana-appindicator3 0.5.92) until it meets a word that is not zero, or unmapped memory. The
// launcher counts such an icon as no tray anyway (the indicator reports no host), so it makes
// none: the subclass leaves the library's fallback and unfallback empty, which the library skips.
GType hostless_indicator_type() {
  static const GType type = [] {
    GTypeQuery parent{};
    g_type_query(app_indicator_get_type(), &parent);
    return g_type_register_static_simple(
        app_indicator_get_type(), "KovraTrayIndicator", parent.class_size,
        [](gpointer type_class, gpointer) {
          auto* indicator_class = static_cast<AppIndicatorClass*>(type_class);
          indicator_class->fallback = nullptr;
          indicator_class->unfallback = nullptr;
        },
        parent.instance_size, nullptr, static_cast<GTypeFlags>(0));
  }();
  return type;
}

AppIndicator* new_indicator(const std::string& id) {
  // As app_indicator_new makes it, of the subclass.
  gpointer categories = g_type_class_ref(app_indicator_category_get_type());
  const GEnumValue* category =
      g_enum_get_value(G_ENUM_CLASS(categories), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  gpointer made = category ? g_object_new(hostless_indicator_type(), "id", id.c_str(), "category",
                                          category->value_nick, "icon-name", "", nullptr)
                           : nullptr;
  g_type_class_unref(categories);
  return made ? APP_INDICATOR(made) : nullptr;
}

}  // namespace

struct LauncherTray::Parts {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GtkWidget* open = nullptr;
  GtkWidget* quit = nullptr;
};

LauncherTray::LauncherTray(TrayActions actions)
    : actions_(std::move(actions)), parts_(std::make_unique<Parts>()) {}

LauncherTray::~LauncherTray() {
  if (parts_->indicator) {
    g_signal_handlers_disconnect_by_data(parts_->indicator, this);
    g_object_unref(parts_->indicator);
  }
  if (parts_->menu) {
    g_signal_handlers_disconnect_by_data(parts_->open, this);
    g_signal_handlers_disconnect_by_data(parts_->quit, this);
    gtk_widget_destroy(parts_->menu);
    g_object_unref(parts_->menu);
  }
}

std::expected<std::unique_ptr<LauncherTray>, std::string> LauncherTray::build(
    TrayActions actions, const std::optional<std::filesystem::path>& icon_folder) {
  std::unique_ptr<LauncherTray> tray(new LauncherTray(std::move(actions)));
  auto& p = *tray->parts_;
  const TrayTexts texts = tray_texts(core::Language::En);
  p.open = gtk_menu_item_new_with_label(std::string(texts.open).c_str());
  p.quit = gtk_menu_item_new_with_label(std::string(texts.quit).c_str());
  p.menu = gtk_menu_new();
  if (!p.open || !p.quit || !p.menu)
    return std::unexpected("the menu could not be made");
  g_object_ref_sink(p.menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(p.menu), p.open);
  gtk_menu_shell_append(GTK_MENU_SHELL(p.menu), p.quit);
  gtk_widget_show_all(p.menu);
  g_signal_connect(p.open, "activate", callback(+[](GtkMenuItem*, gpointer self) {
                     if (auto& open = static_cast<LauncherTray*>(self)->actions_.open)
                       open();
                   }),
                   tray.get());
  g_signal_connect(p.quit, "activate", callback(+[](GtkMenuItem*, gpointer self) {
                     if (auto& quit = static_cast<LauncherTray*>(self)->actions_.quit)
                       quit();
                   }),
                   tray.get());

  const std::string id(kMainWindowLabel);
  p.indicator = new_indicator(id);
  if (!p.indicator)
    return std::unexpected("the tray icon could not be made");
  if (icon_folder)
    if (auto folder = write_icon(*icon_folder)) {
      app_indicator_set_icon_theme_path(p.indicator, folder->c_str());
      const std::string name(kIconName);
      const std::string title(kWindowTitle);
      app_indicator_set_icon_full(p.indicator, name.c_str(), title.c_str());
    }
  app_indicator_set_title(p.indicator, std::string(kWindowTitle).c_str());
  app_indicator_set_menu(p.indicator, GTK_MENU(p.menu));
  // The host's secondary click (the middle button) opens; so does its left click where the
  // indicator library passes it on, else the host opens the menu, whose first item opens.
  app_indicator_set_secondary_activate_target(p.indicator, p.open);
  connect_primary_activate(
      p.indicator,
      +[](gpointer self) {
        if (auto& open = static_cast<LauncherTray*>(self)->actions_.open)
          open();
      },
      tray.get());
  g_signal_connect(p.indicator, "connection-changed",
                   callback(+[](AppIndicator*, gboolean connected, gpointer self) {
                     auto* t = static_cast<LauncherTray*>(self);
                     t->connected_ = connected != 0;
                     if (t->connection_handler_)
                       t->connection_handler_(t->connected_);
                   }),
                   tray.get());
  app_indicator_set_status(p.indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

const char* primary_activate_signal(GType indicator_type) {
  // A type's signals are known once its class exists.
  gpointer type_class = g_type_class_ref(indicator_type);
  const char* found = nullptr;
  for (const char* name : {"activate-event", "activate"}) {
    const guint id = g_signal_lookup(name, indicator_type);
    if (id == 0)
      continue;
    GSignalQuery query{};
    g_signal_query(id, &query);
    // A handler of no answer stands only for a signal that expects none.
    if (query.return_type == G_TYPE_NONE) {
      found = name;
      break;
    }
  }
  g_type_class_unref(type_class);
  return found;
}

bool connect_primary_activate(gpointer instance, void (*handler)(gpointer data), gpointer data) {
  const char* name = primary_activate_signal(G_OBJECT_TYPE(instance));
  if (!name)
    return false;
  // Swapped: `data` comes first, and the signal's own arguments after it go unread.
  g_signal_connect_data(instance, name, callback(handler), data, nullptr, G_CONNECT_SWAPPED);
  return true;
}

void LauncherTray::set_language(core::Language language) {
  const TrayTexts texts = tray_texts(language);
  gtk_menu_item_set_label(GTK_MENU_ITEM(parts_->open), std::string(texts.open).c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(parts_->quit), std::string(texts.quit).c_str());
}

std::string LauncherTray::open_label() const {
  return gtk_menu_item_get_label(GTK_MENU_ITEM(parts_->open));
}

std::string LauncherTray::quit_label() const {
  return gtk_menu_item_get_label(GTK_MENU_ITEM(parts_->quit));
}

void LauncherTray::on_connection_changed(std::function<void(bool)> handler) {
  connection_handler_ = std::move(handler);
}

}  // namespace kovra::app
