// The launcher's page interface: put into every load of the page before the page's own scripts,
// it defines the frozen `window.__KOVRA__` (screen/src/shell/interface.ts).
//
// One body over two transports. WebKit (Linux): the message handlers `kovra` (commands) and
// `kovraWindow` (window operations) answer each message with a promise of its reply text, and the
// launcher delivers events by calling `__KOVRA_DELIVER__(name, payloadText)`. WebView2 (Windows):
// one channel each way, `chrome.webview.postMessage(text)` and its `message` event; messages carry
// an "id" that their replies repeat, and events arrive as {"event": name, "payload": value}.
//
// The launcher hands in the argument of the call at the end as a JSON object, in place of the one
// word there:
//   transport  "webkit" or "webview2"
//   origin     the page's origin: the interface exists there only, and in the top frame only
//   coverBase  the address in front of a cover's name
//   graphics   {renderer, software}: the renderer under the web view, or null when not told
((config) => {
  'use strict';
  // Every reference is taken now, before any page script runs, so that a page script that
  // replaces the globals later cannot step between the interface and the launcher.
  const win = window;
  if (win.top !== win || win.location.origin !== config.origin) return;
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const isBytesView = ArrayBuffer.isView;
  const BytesBuffer = ArrayBuffer;
  const PromiseOf = Promise;
  const SetOf = Set;
  const encode = encodeURIComponent;
  const text = String;
  const logError = console.error;
  const addWindowListener = win.addEventListener;
  const removeWindowListener = win.removeEventListener;
  const listeners = new Map();

  const deliver = (name, value) => {
    const set = listeners.get(name);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler({ event: name, payload: value });
      } catch (e) {
        apply(logError, console, [e]);
      }
    }
  };

  // Each transport sends a message object and resolves with its reply object.
  let send;
  if (config.transport === 'webkit') {
    const handlers = win.webkit && win.webkit.messageHandlers;
    if (!handlers || !handlers.kovra || !handlers.kovraWindow) return;
    const ports = { command: handlers.kovra, window: handlers.kovraWindow };
    const posts = { command: ports.command.postMessage, window: ports.window.postMessage };
    send = (kind, message) => apply(posts[kind], ports[kind], [stringify(message)]).then(parse);
    defineProperty(win, '__KOVRA_DELIVER__', {
      value: freeze((name, payload) => deliver(name, parse(payload))),
    });
  } else if (config.transport === 'webview2') {
    const channel = win.chrome && win.chrome.webview;
    if (!channel) return;
    const post = channel.postMessage;
    const pending = new Map();
    let last = 0;
    send = (_kind, message) => {
      last += 1;
      const id = last;
      const out = stringify({ id, ...message });
      return new PromiseOf((resolve, reject) => {
        pending.set(id, resolve);
        try {
          apply(post, channel, [out]);
        } catch (e) {
          pending.delete(id);
          reject(text(e));
        }
      });
    };
    apply(channel.addEventListener, channel, [
      'message',
      (event) => {
        if (typeof event.data !== 'string') return;
        let message;
        try {
          message = parse(event.data);
        } catch {
          return;
        }
        if (message === null || typeof message !== 'object') return;
        if (typeof message.event === 'string') return deliver(message.event, message.payload);
        const resolve = pending.get(message.id);
        if (!resolve) return;
        pending.delete(message.id);
        resolve(message);
      },
    ]);
  } else {
    return;
  }

  const answer = (reply) => {
    if (reply.ok) return reply.value;
    throw reply.error;
  };
  const invoke = (cmd, args) => {
    if (typeof cmd !== 'string') return PromiseOf.reject('the command name is not a text');
    let message;
    // Bytes are not JSON: the launcher is told they came, and refuses them by name.
    if (args instanceof BytesBuffer || isBytesView(args)) message = { cmd, bytes: true };
    else message = { cmd, args: args === undefined ? {} : args };
    try {
      // Arguments that cannot be written as JSON fail here, before anything is sent.
      return send('command', message).then(answer);
    } catch (e) {
      return PromiseOf.reject(text(e));
    }
  };
  const unlisten = (event, handler) => {
    const set = listeners.get(event);
    if (set) set.delete(handler);
  };
  const listen = (event, handler) => {
    if (typeof event !== 'string' || typeof handler !== 'function')
      return PromiseOf.reject('listen takes an event name and a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new SetOf()));
    set.add(handler);
    return PromiseOf.resolve(() => unlisten(event, handler));
  };
  const windowOp = (op, arg) => send('window', { op, arg: arg === undefined ? null : arg }).then(answer);

  const api = {
    invoke,
    listen,
    unlisten,
    coverSrc: (id) => config.coverBase + encode(text(id)),
    window: freeze({
      minimize: () => windowOp('minimize'),
      toggleMaximize: () => windowOp('toggleMaximize'),
      setFullscreen: (on) => windowOp('setFullscreen', on === true),
      isMaximized: () => windowOp('isMaximized'),
      isFullscreen: () => windowOp('isFullscreen'),
      onResized: (handler) => {
        const listener = () => handler();
        apply(addWindowListener, win, ['resize', listener]);
        return () => apply(removeWindowListener, win, ['resize', listener]);
      },
      close: () => windowOp('close'),
      startDragging: () => windowOp('startDragging'),
      startResizeDragging: (edge) => windowOp('startResizeDragging', text(edge)),
    }),
  };
  const graphics = config.graphics;
  if (graphics) api.graphics = freeze({ renderer: graphics.renderer, software: graphics.software });
  defineProperty(win, '__KOVRA__', { value: freeze(api) });
})(KOVRA_PAGE_INTERFACE_CONFIG);
