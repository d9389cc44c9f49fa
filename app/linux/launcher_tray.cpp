#include "app/linux/launcher_tray.h"

#include "app/app_identity.h"
#include "app/embedded.h"
#include "app/linux/gtk_callback.h"
#include "app/linux/icon_pixbuf.h"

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

// The side of the icons of most system trays, in pixels.
constexpr int kTraySide = 24;

// The key under which the indicator knows its tray.
constexpr const char* kTrayKey = "kovra-launcher-tray";

LauncherTray* tray_of(gpointer indicator) {
  return static_cast<LauncherTray*>(g_object_get_data(G_OBJECT(indicator), kTrayKey));
}

}  // namespace

struct LauncherTray::Parts {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GtkWidget* open = nullptr;
  GtkWidget* quit = nullptr;
  // The icon of the older system trays; the indicator library holds its reference.
  GtkStatusIcon* status_icon = nullptr;
};

// Without a StatusNotifierWatcher on the session bus (GNOME as installed has none, nor have the
// older system trays: i3bar, tint2, LXPanel, XFCE's panel without its plug-in), and again whenever
// the watcher goes, the indicator library calls its class's `fallback` after 100 ms, and
// `unfallback` once a watcher takes the indicator. The library's own fallback finds its icon
// through the theme's search path and reads past that array's end (libayatana-appindicator3
// 0.5.92); these make the icon from the program's own picture instead, with the indicator's title
// and menu.
struct LauncherTray::StatusIcon {
  static GtkStatusIcon* make(AppIndicator* indicator) {
    LauncherTray* tray = tray_of(indicator);
    if (!tray)
      return nullptr;
    // Made with its texts, so that a tray that is there already reads them as the icon docks. Its
    // window keeps the program's class: GTK makes the window anew to rename it, and the new one
    // trips over GDK's count of its paused updates (a critical message).
    const std::string title(kWindowTitle);
    GdkPixbuf* picture = icon_pixbuf_for(kTraySide);
    auto* icon = static_cast<GtkStatusIcon*>(
        g_object_new(gtk_status_icon_get_type(), "title", title.c_str(), "tooltip-text",
                     title.c_str(), picture ? "pixbuf" : nullptr, picture, nullptr));
    if (picture)
      g_object_unref(picture);
    // Every handler takes the indicator, which outlives the icon, and finds the tray through it:
    // the tray may be gone before the library lets go of the icon.
    g_signal_connect(icon, "size-changed", callback(&on_size), indicator);
    g_signal_connect(icon, "button-release-event", callback(&on_release), indicator);
    g_signal_connect(icon, "popup-menu", callback(&on_menu), indicator);
    g_signal_connect(icon, "notify::embedded", callback(&on_embedded), indicator);
    tray->parts_->status_icon = icon;
    tray->set_shown_by(tray->tray_holds_, embedded(icon));
    return icon;
  }

  static void remove(AppIndicator* indicator, GtkStatusIcon* icon) {
    g_signal_handlers_disconnect_by_data(icon, indicator);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(icon, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(icon);
    if (LauncherTray* tray = tray_of(indicator); tray && tray->parts_->status_icon == icon) {
      tray->parts_->status_icon = nullptr;
      tray->set_shown_by(tray->tray_holds_, false);
    }
  }

  static bool embedded(GtkStatusIcon* icon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return gtk_status_icon_is_embedded(icon) != 0;
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  // The tray gives the side of its icons; the program's picture nearest above it keeps the icon
  // sharp (the status icon only scales down).
  static void set_picture(GtkStatusIcon* icon, int size) {
    if (GdkPixbuf* picture = icon_pixbuf_for(size)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_status_icon_set_from_pixbuf(icon, picture);
      G_GNUC_END_IGNORE_DEPRECATIONS
      g_object_unref(picture);
    }
  }

  static gboolean on_size(GtkStatusIcon* icon, gint size, gpointer) {
    set_picture(icon, size);
    return FALSE;
  }

  // A left click opens, taken at the button's release; other buttons do nothing here (the right
  // one asks for the menu).
  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer indicator) {
    LauncherTray* tray = tray_of(indicator);
    if (!tray || event->button != GDK_BUTTON_PRIMARY)
      return FALSE;
    if (auto& open = tray->actions_.open)
      open();
    return TRUE;
  }

  static void on_menu(GtkStatusIcon*, guint, guint, gpointer indicator) {
    if (LauncherTray* tray = tray_of(indicator))
      gtk_menu_popup_at_pointer(GTK_MENU(tray->parts_->menu), nullptr);
  }

  static void on_embedded(GtkStatusIcon* icon, GParamSpec*, gpointer indicator) {
    if (LauncherTray* tray = tray_of(indicator); tray && tray->parts_->status_icon == icon)
      tray->set_shown_by(tray->tray_holds_, embedded(icon));
  }
};

namespace {

GType launcher_indicator_type() {
  static const GType type = [] {
    GTypeQuery parent{};
    g_type_query(app_indicator_get_type(), &parent);
    return g_type_register_static_simple(
        app_indicator_get_type(), "KovraTrayIndicator", parent.class_size,
        [](gpointer type_class, gpointer) {
          auto* indicator_class = static_cast<AppIndicatorClass*>(type_class);
          indicator_class->fallback = &LauncherTray::StatusIcon::make;
          indicator_class->unfallback = &LauncherTray::StatusIcon::remove;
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
  gpointer made = category ? g_object_new(launcher_indicator_type(), "id", id.c_str(), "category",
                                          category->value_nick, "icon-name", "", nullptr)
                           : nullptr;
  g_type_class_unref(categories);
  return made ? APP_INDICATOR(made) : nullptr;
}

}  // namespace

LauncherTray::LauncherTray(TrayActions actions)
    : actions_(std::move(actions)), parts_(std::make_unique<Parts>()) {}

LauncherTray::~LauncherTray() {
  if (parts_->indicator) {
    // The library lets go of the icon only with the indicator, which its pending calls on the bus
    // may keep a while: the icon goes from the tray now, and nothing reaches this tray any more.
    g_object_set_data(G_OBJECT(parts_->indicator), kTrayKey, nullptr);
    if (parts_->status_icon) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_status_icon_set_visible(parts_->status_icon, FALSE);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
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
  g_object_set_data(G_OBJECT(p.indicator), kTrayKey, tray.get());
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
                     t->set_shown_by(t->host_shows_, connected != 0);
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

void LauncherTray::on_shown_changed(std::function<void(bool)> handler) {
  shown_handler_ = std::move(handler);
}

void LauncherTray::set_shown_by(bool& which, bool value) {
  const bool was = shown();
  which = value;
  if (shown() != was && shown_handler_)
    shown_handler_(shown());
}

std::optional<std::string> LauncherTray::status_icon_tooltip() const {
  if (!parts_->status_icon)
    return std::nullopt;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gchar* text = gtk_status_icon_get_tooltip_text(parts_->status_icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::string tooltip = text ? text : "";
  g_free(text);
  return tooltip;
}

}  // namespace kovra::app
