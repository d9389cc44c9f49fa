// @vitest-environment jsdom
// The launcher's page interface script (app/shell/page_interface.js), the very file the launcher
// compiles in, run in fresh documents over a stand-in for each web view's transport.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { ShellInterface } from './page_interface';

// Joined as a path: Vite turns `new URL(file, import.meta.url)` into an address of its server.
const SOURCE = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../../app/shell/page_interface.js'), 'utf8');
const PLACEHOLDER = 'KOVRA_PAGE_INTERFACE_CONFIG';

interface Config {
  transport: 'webkit' | 'webview2' | string;
  origin: string;
  coverBase: string;
  graphics: { renderer: string; software: boolean } | null;
}

// The document's window as the script sees it, with what the stand-ins hang on it.
type PageWindow = Window &
  typeof globalThis & {
    __KOVRA__?: ShellInterface;
    __KOVRA_DELIVER__?: (name: string, payload: string) => void;
    webkit?: unknown;
    chrome?: unknown;
    eval(code: string): unknown;
  };

// The environment's own jsdom instance makes the fresh documents: one per case, each its own top
// frame at an address of its own.
interface Dom {
  window: PageWindow;
}
type DomClass = new (html: string, options: { url: string; runScripts: 'outside-only' }) => Dom;
const JSDOM = (globalThis as unknown as { jsdom: { constructor: DomClass } }).jsdom.constructor;

const PAGE = 'http://kovra.localhost/index.html';
const ORIGIN = 'http://kovra.localhost';

function page(url = PAGE): PageWindow {
  return new JSDOM('<!DOCTYPE html><html><body></body></html>', { url, runScripts: 'outside-only' }).window;
}

// The script as the launcher fills it: the one placeholder replaced by a JSON value.
function script(config: Partial<Config> = {}): string {
  const full: Config = { transport: 'webkit', origin: ORIGIN, coverBase: 'cover://localhost/', graphics: null, ...config };
  expect(SOURCE.split(PLACEHOLDER)).toHaveLength(2);
  return SOURCE.replace(PLACEHOLDER, JSON.stringify(full));
}

// WebKit's message handlers: each post is answered through its own promise, when the test says.
class WebKitPort {
  posted: { handler: string; message: Record<string, unknown>; answer: (reply: string) => void }[] = [];

  install(win: PageWindow): void {
    const handler = (name: string) => ({
      postMessage: (text: string) =>
        new Promise<string>((resolve) => {
          this.posted.push({ handler: name, message: JSON.parse(text), answer: resolve });
        }),
    });
    win.webkit = { messageHandlers: { kovra: handler('kovra'), kovraWindow: handler('kovraWindow') } };
  }
}

// WebView2's channel: posted texts, and messages the launcher posts back as texts.
class WebView2Port {
  posted: Record<string, unknown>[] = [];
  private target: EventTarget | null = null;
  private win: PageWindow | null = null;

  install(win: PageWindow): void {
    this.win = win;
    const target = new win.EventTarget();
    this.target = target;
    win.chrome = {
      webview: {
        postMessage: (text: unknown) => {
          if (typeof text !== 'string') throw new Error('the interface posts texts only');
          this.posted.push(JSON.parse(text));
        },
        addEventListener: (type: string, listener: EventListener) => target.addEventListener(type, listener),
        removeEventListener: (type: string, listener: EventListener) => target.removeEventListener(type, listener),
      },
    };
  }

  // As PostWebMessageAsString: the page's event carries the text as its data.
  send(data: unknown): void {
    const win = this.win as PageWindow;
    this.target?.dispatchEvent(new win.MessageEvent('message', { data: typeof data === 'string' ? data : JSON.stringify(data) }));
  }

  reply(id: unknown, ok: boolean, value: unknown): void {
    this.send(ok ? { id, ok, value } : { id, ok, error: value });
  }
}

function settle(promise: Promise<unknown>): Promise<[string, unknown]> {
  return promise.then(
    (value) => ['resolved', value],
    (error) => ['rejected', error],
  );
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the page interface over WebKit', () => {
  function webkitPage(config: Partial<Config> = {}) {
    const win = page();
    const port = new WebKitPort();
    port.install(win);
    win.eval(script({ transport: 'webkit', ...config }));
    return { win, port, api: win.__KOVRA__ as ShellInterface };
  }

  it('answers each command through its own reply, in any order', async () => {
    const { port, api } = webkitPage();
    const first = settle(api.invoke('get_snapshot'));
    const second = settle(api.invoke('select_server', { id: 'a' }));
    const third = settle(api.invoke('launch'));
    expect(port.posted.map((p) => [p.handler, p.message])).toEqual([
      ['kovra', { cmd: 'get_snapshot', args: {} }],
      ['kovra', { cmd: 'select_server', args: { id: 'a' } }],
      ['kovra', { cmd: 'launch', args: {} }],
    ]);
    port.posted[2]?.answer(JSON.stringify({ ok: false, error: { code: 'GAME_RUNNING' } }));
    port.posted[0]?.answer(JSON.stringify({ ok: true, value: { seq: 3 } }));
    port.posted[1]?.answer(JSON.stringify({ ok: false, error: 'Command x not found' }));
    expect(await first).toEqual(['resolved', { seq: 3 }]);
    expect(await second).toEqual(['rejected', 'Command x not found']);
    expect(await third).toEqual(['rejected', { code: 'GAME_RUNNING' }]);
  });

  it('marks bytes instead of sending them', async () => {
    const { win, port, api } = webkitPage();
    void api.invoke('voice_native_set_mute', new Uint8Array([1]) as never);
    // A buffer of the page's own, as the page's scripts make them.
    void api.invoke('voice_native_set_mute', win.eval('new ArrayBuffer(2)') as never);
    expect(port.posted.map((p) => p.message)).toEqual([
      { cmd: 'voice_native_set_mute', bytes: true },
      { cmd: 'voice_native_set_mute', bytes: true },
    ]);
  });

  it('refuses what it cannot send before sending', async () => {
    const { port, api } = webkitPage();
    expect(await settle(api.invoke(7 as never))).toEqual(['rejected', 'the command name is not a text']);
    const [state, error] = await settle(api.invoke('x' as never, { n: 1n } as never));
    expect(state).toBe('rejected');
    expect(typeof error).toBe('string');
    expect(port.posted).toEqual([]);
  });

  it('delivers the launcher\'s events to every listener until it stops listening', async () => {
    const { win, api } = webkitPage();
    const seen: unknown[] = [];
    const stop = await api.listen('snapshot', (e) => seen.push(['a', e]));
    await api.listen('snapshot', (e) => seen.push(['b', e.payload]));
    await api.listen('other', () => seen.push('other'));
    win.__KOVRA_DELIVER__?.('snapshot', '{"seq":4}');
    stop();
    win.__KOVRA_DELIVER__?.('snapshot', '{"seq":5}');
    expect(seen).toEqual([
      ['a', { event: 'snapshot', payload: { seq: 4 } }],
      ['b', { seq: 4 }],
      ['b', { seq: 5 }],
    ]);
  });

  it('sends the window operations to their own handler', async () => {
    const { port, api } = webkitPage();
    const maximized = settle(api.window.isMaximized());
    void api.window.setFullscreen(true);
    void api.window.startResizeDragging('north-west');
    void api.window.close();
    expect(port.posted.map((p) => [p.handler, p.message])).toEqual([
      ['kovraWindow', { op: 'isMaximized', arg: null }],
      ['kovraWindow', { op: 'setFullscreen', arg: true }],
      ['kovraWindow', { op: 'startResizeDragging', arg: 'north-west' }],
      ['kovraWindow', { op: 'close', arg: null }],
    ]);
    port.posted[0]?.answer('{"ok":true,"value":true}');
    expect(await maximized).toEqual(['resolved', true]);
  });

  it('gives cover addresses under the cover base and the renderer facts it was told', () => {
    const { api } = webkitPage({ graphics: { renderer: 'llvmpipe', software: true } });
    expect(api.coverSrc('a b/c')).toBe('cover://localhost/a%20b%2Fc');
    expect(api.graphics).toEqual({ renderer: 'llvmpipe', software: true });
    expect(Object.isFrozen(api.graphics)).toBe(true);
  });

  it('is not there without the message handlers', () => {
    const win = page();
    win.webkit = { messageHandlers: { kovra: { postMessage: () => Promise.resolve('') } } };
    win.eval(script({ transport: 'webkit' }));
    expect(win.__KOVRA__).toBeUndefined();
  });
});

describe('the page interface over WebView2', () => {
  function webview2Page(config: Partial<Config> = {}) {
    const win = page();
    const port = new WebView2Port();
    port.install(win);
    win.eval(script({ transport: 'webview2', coverBase: 'http://cover.localhost/', ...config }));
    return { win, port, api: win.__KOVRA__ as ShellInterface };
  }

  it('matches replies to commands by id, in any order', async () => {
    const { port, api } = webview2Page();
    const first = settle(api.invoke('get_snapshot'));
    const second = settle(api.invoke('select_server', { id: 'a' }));
    const third = settle(api.window.isFullscreen());
    expect(port.posted).toEqual([
      { id: 1, cmd: 'get_snapshot', args: {} },
      { id: 2, cmd: 'select_server', args: { id: 'a' } },
      { id: 3, op: 'isFullscreen', arg: null },
    ]);
    port.reply(3, true, false);
    port.reply(2, false, { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'x' });
    // A reply to no pending call, or a second one, changes nothing.
    port.reply(2, true, 'late');
    port.reply(99, true, 'stray');
    port.reply(1, true, { seq: 1 });
    expect(await first).toEqual(['resolved', { seq: 1 }]);
    expect(await second).toEqual(['rejected', { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'x' }]);
    expect(await third).toEqual(['resolved', false]);
  });

  it('marks bytes instead of sending them', () => {
    const { port, api } = webview2Page();
    void api.invoke('voice_native_set_mute', new Uint16Array([1]) as never);
    expect(port.posted).toEqual([{ id: 1, cmd: 'voice_native_set_mute', bytes: true }]);
  });

  it('delivers events, with their payload as a value, to listeners', async () => {
    const { port, api } = webview2Page();
    const seen: unknown[] = [];
    const stop = await api.listen('snapshot', (e) => seen.push(e));
    port.send({ event: 'snapshot', payload: { seq: 7 } });
    port.send({ event: 'window-state', payload: { maximized: true } });
    // Not the interface's: a value that is no text, a text that is no JSON.
    port.send('not json');
    port.send('{"id":1}');
    stop();
    port.send({ event: 'snapshot', payload: { seq: 8 } });
    expect(seen).toEqual([{ event: 'snapshot', payload: { seq: 7 } }]);
  });

  it('keeps the post it found at start', async () => {
    const { win, port, api } = webview2Page();
    const channel = (win.chrome as { webview: { postMessage: (t: string) => void } }).webview;
    channel.postMessage = () => {
      throw new Error('replaced by a page script');
    };
    const sent = settle(api.invoke('refresh'));
    expect(port.posted).toEqual([{ id: 1, cmd: 'refresh', args: {} }]);
    port.reply(1, true, null);
    expect(await sent).toEqual(['resolved', null]);
  });

  it('rejects a command whose post fails, and goes on with the next', async () => {
    const win = page();
    let fail = true;
    const posted: unknown[] = [];
    const target = new win.EventTarget();
    win.chrome = {
      webview: {
        postMessage: (text: string) => {
          if (fail) throw new Error('the view is gone');
          posted.push(JSON.parse(text));
        },
        addEventListener: (type: string, listener: EventListener) => target.addEventListener(type, listener),
      },
    };
    win.eval(script({ transport: 'webview2' }));
    const api = win.__KOVRA__ as ShellInterface;
    expect(await settle(api.invoke('refresh'))).toEqual(['rejected', 'Error: the view is gone']);
    fail = false;
    const next = settle(api.invoke('refresh'));
    expect(posted).toEqual([{ id: 2, cmd: 'refresh', args: {} }]);
    target.dispatchEvent(new win.MessageEvent('message', { data: '{"id":2,"ok":true,"value":null}' }));
    expect(await next).toEqual(['resolved', null]);
  });

  it('gives cover addresses under the served cover host and no renderer facts when not told', () => {
    const { api } = webview2Page();
    expect(api.coverSrc('news-1-0123456789abcdef')).toBe('http://cover.localhost/news-1-0123456789abcdef');
    expect('graphics' in api).toBe(false);
  });

  it('is not there without the channel', () => {
    const win = page();
    win.eval(script({ transport: 'webview2' }));
    expect(win.__KOVRA__).toBeUndefined();
  });
});

describe('where the page interface exists', () => {
  it.each([
    ['another origin', 'http://kovra.localhost.example/index.html'],
    ['another scheme', 'https://kovra.localhost/index.html'],
    ['another port', 'http://kovra.localhost:8080/index.html'],
  ])('not on %s', (_name, url) => {
    const win = page(url);
    new WebView2Port().install(win);
    win.eval(script({ transport: 'webview2' }));
    expect(win.__KOVRA__).toBeUndefined();
  });

  it('not in a frame of the page, even of the same origin', async () => {
    const win = page();
    const frame = win.document.createElement('iframe');
    win.document.body.appendChild(frame);
    const inner = frame.contentWindow as PageWindow;
    new WebKitPort().install(inner);
    // The frame's own origin, so that only its place below the top decides.
    inner.eval(script({ transport: 'webkit', origin: inner.location.origin }));
    expect(inner.__KOVRA__).toBeUndefined();
    expect(inner.__KOVRA_DELIVER__).toBeUndefined();
    // The same script in the top frame does define it.
    new WebKitPort().install(win);
    win.eval(script({ transport: 'webkit', origin: win.location.origin }));
    expect(win.__KOVRA__).toBeDefined();
  });

  it('not for a transport it does not know', () => {
    const win = page();
    new WebKitPort().install(win);
    new WebView2Port().install(win);
    win.eval(script({ transport: 'ipc' }));
    expect(win.__KOVRA__).toBeUndefined();
  });
});

describe('the page interface itself', () => {
  it.each(['webkit', 'webview2'])('is frozen and cannot be replaced (%s)', async (transport) => {
    const win = page();
    const webkit = new WebKitPort();
    webkit.install(win);
    const webview2 = new WebView2Port();
    webview2.install(win);
    win.eval(script({ transport, graphics: { renderer: 'r', software: false } }));
    const api = win.__KOVRA__ as ShellInterface;
    expect(Object.isFrozen(api)).toBe(true);
    expect(Object.isFrozen(api.window)).toBe(true);
    expect(Object.keys(api).sort()).toEqual(['coverSrc', 'graphics', 'invoke', 'listen', 'unlisten', 'window']);
    expect(Object.keys(api.window).sort()).toEqual([
      'close',
      'isFullscreen',
      'isMaximized',
      'minimize',
      'onResized',
      'setFullscreen',
      'startDragging',
      'startResizeDragging',
      'toggleMaximize',
    ]);
    win.eval('window.__KOVRA__ = null; try { delete window.__KOVRA__; } catch (e) {}');
    expect(win.__KOVRA__).toBe(api);
    // A page script that replaces the globals later does not reach the interface's own.
    win.eval('JSON.stringify = () => "forged"; window.webkit = null; window.chrome = null;');
    void api.invoke('refresh');
    const posted = transport === 'webkit' ? webkit.posted.map((p) => p.message) : webview2.posted;
    expect(posted).toEqual([transport === 'webkit' ? { cmd: 'refresh', args: {} } : { id: 1, cmd: 'refresh', args: {} }]);
    await flush();
  });
});
