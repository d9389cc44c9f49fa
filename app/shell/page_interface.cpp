/*
 * Builds the texts the launcher puts into the page: the start-up script with its configuration,
 * and the forms in which later events are delivered.
 */
#include "app/shell/page_interface.h"

#include "core/json/value.h"
#include "core/json/writer.h"
#include "page_interface_js.h"

#include <fmt/format.h>

namespace kovra::app {

namespace {

constexpr std::string_view kConfigPlaceholder = "KOVRA_PAGE_INTERFACE_CONFIG";

}  // namespace

std::string page_interface_script(const PageInterfaceOptions& options) {
  core::json::Object config{
      {"transport", options.transport == PageTransport::WebKit ? "webkit" : "webview2"},
      {"origin", std::string(options.origin)},
      {"coverBase", std::string(options.cover_base)},
      {"graphics", nullptr},
  };
  // Without this step "graphics" stays null, which is how the page sees that it was told nothing.
  if (options.graphics)
    config["graphics"] = core::json::Object{{"renderer", options.graphics->renderer},
                                            {"software", options.graphics->software}};
  std::string script(kPageInterfaceJs);
  // The embedded script must contain the placeholder: otherwise find gives npos and replace throws
  // std::out_of_range. Only the first occurrence is replaced.
  script.replace(
      script.find(kConfigPlaceholder), kConfigPlaceholder.size(),
      core::json::to_text(core::json::Value(std::move(config)), core::json::Layout::Compact));
  return script;
}

std::string_view event_delivery_body() {
  return "const deliver = window.__KOVRA_DELIVER__;\n"
         "if (typeof deliver === 'function') deliver(name, payload);\n";
}

std::string event_message(std::string_view name, std::string_view payload) {
  std::string quoted;
  core::json::append_json_string(quoted, name);
  // `payload` goes in unchanged, so it must already be JSON, while the name is quoted above:
  // `snapshot` with `{"a":1}` gives `{"event":"snapshot","payload":{"a":1}}`.
  return fmt::format("{{\"event\":{},\"payload\":{}}}", quoted, payload);
}

}  // namespace kovra::app
