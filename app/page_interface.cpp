#include "app/page_interface.h"

#include "core/json/writer.h"

#include <fmt/format.h>

namespace kovra::app {

namespace {

// The script with one placeholder, GRAPHICS, for the renderer facts as a JSON object.
constexpr std::string_view kScript = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.kovra || !handlers.kovraWindow) return;
  const commandPort = handlers.kovra;
  const windowPort = handlers.kovraWindow;
  const post = commandPort.postMessage;
  const postWindow = windowPort.postMessage;
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const isBytesView = ArrayBuffer.isView;
  const BytesBuffer = ArrayBuffer;
  const listeners = new Map();

  const answer = (text) => {
    const reply = parse(text);
    if (reply.ok) return reply.value;
    throw reply.error;
  };
  const invoke = (cmd, args) => {
    if (typeof cmd !== 'string') return Promise.reject('the command name is not a text');
    let text;
    try {
      // Bytes are not JSON: the launcher is told they came, and refuses them by name.
      if (args instanceof BytesBuffer || isBytesView(args)) text = stringify({ cmd, bytes: true });
      else text = stringify({ cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e));
    }
    return apply(post, commandPort, [text]).then(answer);
  };
  const unlisten = (event, handler) => {
    const set = listeners.get(event);
    if (set) set.delete(handler);
  };
  const listen = (event, handler) => {
    if (typeof event !== 'string' || typeof handler !== 'function')
      return Promise.reject('listen takes an event name and a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    set.add(handler);
    return Promise.resolve(() => unlisten(event, handler));
  };
  const deliver = (name, payload) => {
    const set = listeners.get(name);
    if (!set) return;
    const value = parse(payload);
    for (const handler of [...set]) {
      try {
        handler({ event: name, payload: value });
      } catch (e) {
        console.error(e);
      }
    }
  };
  const windowOp = (op, arg) =>
    apply(postWindow, windowPort, [stringify({ op, arg: arg === undefined ? null : arg })]).then(answer);

  const api = freeze({
    graphics: freeze(GRAPHICS),
    invoke,
    listen,
    unlisten,
    coverSrc: (id) => 'cover://localhost/' + encodeURIComponent(String(id)),
    window: freeze({
      minimize: () => windowOp('minimize'),
      toggleMaximize: () => windowOp('toggleMaximize'),
      setFullscreen: (on) => windowOp('setFullscreen', on === true),
      isMaximized: () => windowOp('isMaximized'),
      isFullscreen: () => windowOp('isFullscreen'),
      onResized: (handler) => {
        const listener = () => handler();
        window.addEventListener('resize', listener);
        return () => window.removeEventListener('resize', listener);
      },
      close: () => windowOp('close'),
      startDragging: () => windowOp('startDragging'),
      startResizeDragging: (edge) => windowOp('startResizeDragging', String(edge)),
    }),
  });
  defineProperty(window, '__KOVRA__', { value: api });
  defineProperty(window, '__KOVRA_DELIVER__', { value: freeze(deliver) });
})();
)js";

}  // namespace

std::string page_interface_script(const GraphicsRenderer& graphics) {
  // The references are taken before any page script runs, so a page script that replaces the
  // globals later cannot step between the interface and the launcher.
  std::string name;
  core::json::append_json_string(name, graphics.name);
  const std::string facts =
      fmt::format("{{ renderer: {}, software: {} }}", name, graphics.software ? "true" : "false");
  std::string script(kScript);
  script.replace(script.find("GRAPHICS"), std::string_view("GRAPHICS").size(), facts);
  return script;
}

std::string_view event_delivery_body() {
  return "const deliver = window.__KOVRA_DELIVER__;\n"
         "if (typeof deliver === 'function') deliver(name, payload);\n";
}

}  // namespace kovra::app
