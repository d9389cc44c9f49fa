#include "app/linux/start_marks.h"

#include "app/linux/gtk_callback.h"
#include "core/json/json.h"

#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace kovra::app {

namespace {

// Resolves, once the page has marked `until`, with the page's timeline: the document's own steps,
// its paints and the page's start marks; or, when `whole` is empty, with the mark `until` alone.
constexpr const char* kReadTimeline = R"JS(
const prefix = 'kovra:';
const marked = () => performance.getEntriesByName(prefix + until, 'mark').length > 0;
if (!marked())
  await new Promise((resolve) => {
    const watch = new PerformanceObserver(() => {
      if (marked()) {
        watch.disconnect();
        resolve();
      }
    });
    watch.observe({ type: 'mark' });
  });
const marks = [];
const nav = performance.getEntriesByType('navigation')[0];
if (nav && whole !== '')
  for (const step of ['fetchStart', 'responseEnd', 'domInteractive', 'domContentLoadedEventStart',
                      'loadEventStart'])
    if (nav[step] > 0) marks.push([step, nav[step]]);
if (whole !== '')
  for (const paint of performance.getEntriesByType('paint')) marks.push([paint.name, paint.startTime]);
for (const mark of performance.getEntriesByType('mark'))
  if (mark.name.startsWith(prefix) && (whole !== '' || mark.name === prefix + until))
    marks.push([mark.name.slice(prefix.length), mark.startTime]);
return JSON.stringify({ origin: performance.timeOrigin, marks });
)JS";

constexpr int kLookEveryMs = 20;
constexpr int kLooksAtMost = 3000;  // a minute

struct Writer {
  int fd = -1;
  WebKitWebView* view = nullptr;
  bool asked = false;
  int looks = 0;
};

Writer& writer() {
  static Writer w;  // lives as long as the process: the view's signals may come at any time
  return w;
}

std::int64_t unix_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void write_mark(const StartMark& mark) {
  const std::string line = start_mark_line(mark);
  // One write per line: a reader never sees half a line of one mark and half of another. A mark
  // that cannot be written is lost, and nothing else is.
  if (writer().fd >= 0) {
    [[maybe_unused]] const auto written = ::write(writer().fd, line.data(), line.size());
  }
}

void stamp(std::string name) {
  write_mark({.unix_ns = unix_now_ns(), .name = std::move(name)});
}

std::optional<double> number(const core::json::Value& v) {
  if (const auto* d = v.get_if<double>())
    return *d;
  if (const auto* u = v.get_if<std::uint64_t>())
    return static_cast<double>(*u);
  if (const auto* i = v.get_if<std::int64_t>())
    return static_cast<double>(*i);
  return std::nullopt;
}

bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > 64)
    return false;
  for (const char c : name)
    if (c <= ' ' || c > '~')
      return false;
  return true;
}

void read_timeline(WebKitWebView* view, const char* until, bool whole);

// `data` is the name of the next mark to wait for, or null after the last.
void on_timeline(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    stamp("page-timeline-failed");
    g_clear_error(&error);
    return;
  }
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // Only the first read, the whole timeline, gives the origin as a mark of its own.
  const bool whole = data != nullptr;
  for (const StartMark& mark : page_start_marks(text != nullptr ? text : ""))
    if (whole || mark.name != "page:navigation-start")
      write_mark(mark);
  g_free(text);
  g_object_unref(value);
  if (data != nullptr)
    read_timeline(WEBKIT_WEB_VIEW(view), static_cast<const char*>(data), false);
}

// Once the home view has painted, the whole timeline; then, once the home is at rest after its
// entry (Play can be pressed), that mark.
void read_timeline(WebKitWebView* view, const char* until, bool whole) {
  static constexpr char kPlay[] = "play";
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "until", "s", until);
  // The view passes strings, not truth values, to the function.
  g_variant_dict_insert(&arguments, "whole", "s", whole ? "yes" : "");
  webkit_web_view_call_async_javascript_function(
      view, kReadTimeline, -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
      &on_timeline, whole ? const_cast<char*>(kPlay) : nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) {
    stamp("load-finished");
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED || writer().asked)
    return;
  stamp("load-committed");
  writer().asked = true;
  read_timeline(view, "home", true);
}

WebKitWebView* find_view() {
  WebKitWebView* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr && found == nullptr; it = it->next) {
    GtkWidget* child = GTK_IS_BIN(it->data) ? gtk_bin_get_child(GTK_BIN(it->data)) : nullptr;
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child))
      found = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  return found;
}

// Sees the page's messages before any handler does, and stamps the first one.
gboolean on_page_message(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  stamp("page-first-message");
  return FALSE;  // once
}

gboolean look_for_view(gpointer) {
  Writer& w = writer();
  w.view = find_view();
  if (w.view == nullptr)
    return ++w.looks < kLooksAtMost ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  g_signal_connect(w.view, "load-changed", callback(&on_load_changed), nullptr);
  const guint message =
      g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  if (message != 0)
    g_signal_add_emission_hook(message, 0, &on_page_message, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

// The loop's first turn: the launcher builds its window and asks for the page before it.
gboolean on_first_turn(gpointer) {
  stamp("window-loop");
  if (look_for_view(nullptr) == G_SOURCE_CONTINUE)
    g_timeout_add(kLookEveryMs, &look_for_view, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string start_mark_line(const StartMark& mark) {
  return std::to_string(mark.unix_ns) + " " + mark.name + "\n";
}

std::vector<StartMark> page_start_marks(std::string_view timeline_json) {
  std::vector<StartMark> marks;
  auto parsed = core::json::parse(timeline_json);
  if (!parsed)
    return marks;
  const core::json::Value* origin_value = parsed->find("origin");
  const core::json::Value* list = parsed->find("marks");
  const auto origin = origin_value != nullptr ? number(*origin_value) : std::nullopt;
  const auto* entries = list != nullptr ? list->get_if<core::json::Array>() : nullptr;
  if (!origin || !std::isfinite(*origin) || entries == nullptr)
    return marks;
  // Nanoseconds since 1970 are beyond a double's exact integers: the origin's whole milliseconds
  // are kept apart from the fractions.
  const double whole_ms = std::floor(*origin);
  const auto at = [&](double after_ms) {
    return static_cast<std::int64_t>(whole_ms) * 1'000'000 +
           static_cast<std::int64_t>(std::llround((*origin - whole_ms + after_ms) * 1e6));
  };
  marks.push_back({.unix_ns = at(0), .name = "page:navigation-start"});
  for (const core::json::Value& entry : *entries) {
    const auto* pair = entry.get_if<core::json::Array>();
    if (pair == nullptr || pair->size() != 2)
      continue;
    const auto* name = (*pair)[0].get_if<std::string>();
    const auto after = number((*pair)[1]);
    if (name == nullptr || !plain_name(*name) || !after || !std::isfinite(*after))
      continue;
    marks.push_back({.unix_ns = at(*after), .name = "page:" + *name});
  }
  return marks;
}

void follow_start_marks() {
  const std::string variable(kStartMarksVariable);
  const char* file = std::getenv(variable.c_str());
  if (file == nullptr || *file == '\0')
    return;
  writer().fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  g_unsetenv(variable.c_str());
  if (writer().fd < 0)
    return;
  stamp("program-start");
  g_idle_add(&on_first_turn, nullptr);
}

}  // namespace kovra::app
