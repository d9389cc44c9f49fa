// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen as dom } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import type { Bridge } from '../../bridge/bridge';
import type { Layout } from '../../frame/layout';
import { Navigation } from '../../frame/navigation';
import { ScreenState } from '../../frame/screen_state.svelte';
import { STORAGE_KEYS } from '../../frame/storage';
import { LauncherStore, PLACEHOLDER_LAUNCHER, type Snapshot } from '../../store';
import { snapshotFixture } from '../../../test/support/snapshot_fixtures';
import { HOME_TEXTS, PAGE_TEXTS, TEXTS, setLogPlace } from '../../texts';
import ProductMark from './ProductMark.svelte';
import SettingsHarness from './SettingsHarness.svelte';

const p = PAGE_TEXTS.en.settingsPage;
const live = PAGE_TEXTS.en.live;

interface Sent {
  cmd: string;
  args: Record<string, unknown>;
}

afterEach(() => {
  cleanup();
  localStorage.clear();
  setLogPlace(null, false);
});

async function flush() {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
  await tick();
}

function mount(
  over: Partial<Snapshot> = {},
  options: { refuse?: Record<string, unknown>; support?: boolean; linux?: boolean } = {},
) {
  const sent: Sent[] = [];
  const held = new Map<string, (ok: boolean) => void>();
  const bridge: Bridge = {
    invoke<T>(cmd: string, args: Record<string, unknown> = {}) {
      sent.push({ cmd, args });
      if (options.refuse && cmd in options.refuse) return Promise.reject(options.refuse[cmd]);
      if (cmd === 'set_battleye_relay')
        return new Promise<T>((resolve) => held.set(cmd, () => resolve(null as T)));
      return Promise.resolve(null as T);
    },
    listen: () => new Promise(() => {}),
  };
  const store = new LauncherStore({ bridge, now: () => 0, rebaseClock: () => null });
  store.receive(snapshotFixture(1, over));
  const page = new ScreenState({
    screen: 'settings',
    state: 'ready',
    case: 'fast',
    reduced: false,
    light: false,
    entryMode: 'off',
    lang: 'en',
  });
  const nav = new Navigation(page, { settled: () => tick(), document });
  if (options.support) void nav.openSupport();
  const lights: boolean[] = [];
  render(SettingsHarness, {
    props: {
      frame: { page, nav, layout: {} as Layout },
      store,
      linux: options.linux ?? false,
      setLight: (on: boolean) => {
        lights.push(on);
        page.light = on;
      },
    },
  });
  return { sent, store, page, nav, lights, held, commands: () => sent.map((s) => s.cmd) };
}

const open = (title: string) => fireEvent.click(dom.getByRole('button', { name: new RegExp(`^${title}`) }));

describe('settings screen', () => {
  it('opens on general, counts staged edits and applies them in order with the still map last', async () => {
    const h = mount();
    expect(document.querySelector('.pane')?.getAttribute('data-open')).toBe('general');
    expect(dom.queryByTestId('apply')).toBeNull();
    await fireEvent.click(dom.getByLabelText('Deutsch'));
    await fireEvent.click(dom.getByRole('switch', { name: p.stillMap }));
    expect(dom.getAllByText(p.changes(2)).length).toBeGreaterThan(0);
    await open(p.sections.profile[0]);
    await fireEvent.input(dom.getByRole('textbox', { name: p.callsign }), { target: { value: '  Ghost ' } });
    await fireEvent.click(dom.getByTestId('apply'));
    await flush();
    expect(h.sent.filter((s) => s.cmd !== 'set_tray_language')).toEqual([
      { cmd: 'set_language', args: { language: 'de' } },
      { cmd: 'set_profile_name', args: { name: 'Ghost' } },
    ]);
    expect(h.lights).toEqual([true]);
    expect(h.page.lang).toBe('de');
    expect(dom.queryByTestId('apply')).toBeNull();
    expect(document.activeElement?.id).toBe('settings-sec-profile');
  });

  it('a failing language keeps both edits staged, sends nothing else and shows the error', async () => {
    const h = mount({}, { refuse: { set_language: { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'disk full' } } });
    await fireEvent.click(dom.getByLabelText('Polski'));
    await open(p.sections.game[0]);
    await fireEvent.click(dom.getByRole('switch', { name: p.autoRestartSteam }));
    await fireEvent.click(dom.getByTestId('apply'));
    await flush();
    expect(h.commands().filter((c) => c !== 'set_tray_language')).toEqual(['set_language']);
    expect(dom.getAllByText(p.changes(2)).length).toBeGreaterThan(0);
    expect(dom.getByRole('alert').textContent).toBe(h.store.error);
    expect(h.store.error).not.toBeNull();
    await fireEvent.click(dom.getByRole('button', { name: p.cancel }));
    expect(dom.queryByTestId('apply')).toBeNull();
    expect(h.store.error).toBeNull();
  });

  // While the launcher's log cannot be written, the failure names the place the snapshot tells.
  it.each([
    ['names the log that took the lines', '/tmp/kovra-launcher.4242.0.log', false],
    ['says that none could be kept', null, true],
  ])('a failing save %s in place of the log', async (_name, elsewhere, lost) => {
    const failed = { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'read-only' };
    mount(
      { launcher: { ...PLACEHOLDER_LAUNCHER, log_elsewhere: elsewhere, log_lost: lost } },
      { refuse: { set_language: failed } },
    );
    await fireEvent.click(dom.getByLabelText('Polski'));
    await fireEvent.click(dom.getByTestId('apply'));
    await flush();
    const said = dom.getByRole('alert').textContent ?? '';
    const words = TEXTS.en.logPlace;
    expect(said).toContain(elsewhere === null ? words.none : words.elsewhere(elsewhere));
    expect(said).not.toContain(words.inLog);
  });

  it('a callsign over 32 characters opens the profile with the fault under the field and sends nothing', async () => {
    const h = mount();
    await open(p.sections.profile[0]);
    const field = dom.getByRole('textbox', { name: p.callsign });
    await fireEvent.input(field, { target: { value: 'x'.repeat(33) } });
    await open(p.sections.general[0]);
    await fireEvent.click(dom.getByTestId('apply'));
    await flush();
    expect(document.querySelector('.pane')?.getAttribute('data-open')).toBe('profile');
    expect(dom.getByRole('alert').textContent).toBe(HOME_TEXTS.en.cs.TOO_LONG);
    expect(dom.getByRole('textbox', { name: p.callsign }).getAttribute('aria-invalid')).toBe('true');
    expect(h.commands().filter((c) => c !== 'set_tray_language')).toEqual([]);
    // Enter in the field applies once the text is fine; a blank callsign clears it.
    await fireEvent.input(dom.getByRole('textbox', { name: p.callsign }), { target: { value: '   ' } });
    await fireEvent.keyDown(dom.getByRole('textbox', { name: p.callsign }), { key: 'Enter' });
    await flush();
    expect(h.sent.find((s) => s.cmd === 'set_profile_name')?.args).toEqual({ name: null });
  });

  it('the still map disables the entry options and drops an entry change', async () => {
    mount();
    await fireEvent.click(dom.getByLabelText(/^None/));
    expect(dom.getAllByText(p.changes(1)).length).toBeGreaterThan(0);
    await fireEvent.click(dom.getByRole('switch', { name: p.stillMap }));
    const options = dom.getAllByRole('radio').filter((r) => (r as HTMLInputElement).name === 'settings-entry');
    expect(options.every((o) => (o as HTMLInputElement).disabled && !(o as HTMLInputElement).checked)).toBe(true);
    expect(dom.getByText(PAGE_TEXTS.en.x.entryLight)).toBeTruthy();
    // Only the still map counts now.
    expect(dom.getAllByText(p.changes(1)).length).toBeGreaterThan(0);
    await fireEvent.click(dom.getByRole('switch', { name: p.stillMap }));
    await fireEvent.click(dom.getByLabelText(/^Short/));
    expect(dom.queryByTestId('apply')).toBeNull();
  });

  it('applies an entry mode to local storage', async () => {
    mount();
    await fireEvent.click(dom.getByLabelText(/^Full/));
    await fireEvent.click(dom.getByTestId('apply'));
    await flush();
    expect(localStorage.getItem(STORAGE_KEYS.entry)).toBe('full');
    expect(dom.queryByTestId('apply')).toBeNull();
  });

  it('opens on support when the frame asked for it, and again while open', async () => {
    const h = mount({}, { support: true });
    await tick();
    expect(document.querySelector('.pane')?.getAttribute('data-open')).toBe('support');
    await open(p.sections.general[0]);
    await h.nav.openSupport();
    await tick();
    expect(document.querySelector('.pane')?.getAttribute('data-open')).toBe('support');
  });

  it('arrow keys move through the sections, wrapping around', async () => {
    mount();
    const general = document.getElementById('settings-sec-general')!;
    general.focus();
    await fireEvent.keyDown(general, { key: 'ArrowUp' });
    expect(document.activeElement?.id).toBe('settings-sec-support');
    await fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement?.id).toBe('settings-sec-general');
  });

  it('the staff caption is the product name and the row names the community staff', async () => {
    mount({ staff: { superadmin: false, categories: ['moderator'], actions: [] } });
    await open(p.sections.profile[0]);
    expect(dom.getByText('KOVRA')).toBeTruthy();
    expect(dom.getByTestId('staff-row').textContent).toContain(TEXTS.en.settingsPage.staff);
    expect(dom.getByTestId('staff-row').textContent).toContain('moderator');
  });

  it('the anti-cheat relay button sends once while its command runs', async () => {
    const base = snapshotFixture(1).launcher!;
    const h = mount({ launcher: { ...base, battleye_relay_supported: true, battleye_relay_active: true } });
    await open(p.sections.game[0]);
    const button = dom.getByTestId('battleye-relay-btn');
    expect(button.textContent).toBe(live.battleyeRelayDisable);
    await fireEvent.click(button);
    expect(dom.getByTestId('battleye-relay-btn').textContent).toBe(live.battleyeRelayBusy);
    await fireEvent.click(dom.getByTestId('battleye-relay-btn'));
    expect(h.sent.filter((s) => s.cmd === 'set_battleye_relay')).toEqual([{ cmd: 'set_battleye_relay', args: { on: false } }]);
    h.held.get('set_battleye_relay')!(true);
    await flush();
    expect(dom.getByTestId('battleye-relay-btn').textContent).toBe(live.battleyeRelayDisable);
  });

  it('without self-update the automatic-update switch is disabled and the card says so', async () => {
    mount();
    await open(p.sections.updates[0]);
    expect((dom.getByRole('switch', { name: p.auto }) as HTMLInputElement).disabled).toBe(true);
    expect(dom.getAllByText(live.noUpdater).length).toBeGreaterThan(0);
    expect(dom.getByRole('img', { name: 'KOVRA' })).toBeTruthy();
  });

  it('outside names in findings show as text, and a fix button sends its command', async () => {
    const h = mount({
      checkup: {
        phase: 'DONE',
        findings: [{ kind: 'MOD_DAMAGED', id: '1559', name: '<img src=x onerror=alert(1)>' }],
        link: null,
        vpn_checked: true,
      },
    });
    await open(p.sections.support[0]);
    const findings = dom.getByTestId('findings');
    expect(findings.querySelector('img')).toBeNull();
    expect(findings.textContent).toContain('<img src=x onerror=alert(1)>');
    await fireEvent.click(dom.getByTestId('finding-fix'));
    expect(h.sent.at(-1)).toEqual({ cmd: 'redownload_mod', args: { modId: '1559' } });
  });

  it('a copy the clipboard refuses shows the report in a read-only text area', async () => {
    const h = mount();
    (h.store as unknown as { copyDiagnostics: () => Promise<true | string | null> }).copyDiagnostics = async () =>
      'KOVRA 1.0.0 report';
    await open(p.sections.support[0]);
    await fireEvent.click(dom.getByTestId('copy-diag'));
    await flush();
    expect(dom.getByText(p.copyFailed)).toBeTruthy();
    const area = dom.getByRole('textbox', { name: p.report }) as HTMLTextAreaElement;
    expect([area.value, area.readOnly]).toEqual(['KOVRA 1.0.0 report', true]);
  });
});

describe('product mark', () => {
  it.each([
    [1280, 32, true],
    [1280, 48, false],
    [1920, 32, false],
    // Exactly 30 pixels is the regular mark.
    [1500, 32, false],
    [1499, 32, true],
  ])('at a window %i wide and %i units high the small variant is %s', async (width, height, small) => {
    window.innerWidth = width;
    const { container } = render(ProductMark, { props: { height } });
    await tick();
    const mark = container.querySelector('svg')!;
    expect(mark.getAttribute('aria-label')).toBe('KOVRA');
    expect(mark.hasAttribute('data-small')).toBe(small);
  });

  it('follows a window resize', async () => {
    window.innerWidth = 1920;
    const { container } = render(ProductMark, { props: { height: 32 } });
    await tick();
    const mark = container.querySelector('svg')!;
    expect(mark.hasAttribute('data-small')).toBe(false);
    window.innerWidth = 1280;
    window.dispatchEvent(new Event('resize'));
    await tick();
    expect(mark.hasAttribute('data-small')).toBe(true);
  });
});

describe('route past the VPN', () => {
  it.each([
    [true, 'BLOCKED', true],
    [true, 'PAST', false],
    [false, 'FAILED', null],
  ] as const)('saved on %s with state %s: shown as an error %s', async (saved, state, bad) => {
    const base = snapshotFixture(1);
    mount({
      settings: { ...base.settings!, vpn_bypass: saved },
      launcher: { ...base.launcher!, vpn_bypass_supported: true, vpn_bypass: state },
    });
    await open(p.sections.game[0]);
    const line = dom.queryByTestId('vpn-bypass-state');
    expect(line === null ? null : line.classList.contains('bad')).toBe(bad);
    if (line) expect(line.textContent?.trim()).toBe(live.vpnState[state]);
  });
});

describe('administrator rights', () => {
  // On Linux the launcher asks for no administrator rights: the VPN and relay hints say that the
  // switches are Windows', in place of promising Windows' prompt.
  it.each([
    [false, live.vpnBypassHint, live.battleyeRelayHint],
    [true, live.vpnBypassHintLinux, live.battleyeRelayHintLinux],
  ] as const)('on Linux %s the hints are the system\'s own', async (linux, vpnHint, relayHint) => {
    const base = snapshotFixture(1);
    mount(
      { launcher: { ...base.launcher!, vpn_bypass_supported: true, battleye_relay_supported: true } },
      { linux },
    );
    await open(p.sections.game[0]);
    expect(dom.getByTestId('vpn-bypass-row').textContent).toContain(vpnHint);
    expect(dom.getByTestId('battleye-relay-row').textContent).toContain(relayHint);
    if (linux) {
      for (const language of ['en', 'ru', 'uk', 'pl', 'cs', 'de'] as const) {
        const own = PAGE_TEXTS[language].live;
        expect(own.vpnBypassHintLinux).not.toBe(own.vpnBypassHint);
        expect(own.battleyeRelayHintLinux).not.toBe(own.battleyeRelayHint);
      }
      expect(dom.getByTestId('vpn-bypass-row').textContent).not.toContain(live.vpnBypassHint);
    }
  });
});

describe('relay words', () => {
  // Czech has a word of its own for the relay; the caption shows in capitals, where the English
  // word stood out as untranslated.
  it('Czech names the relay in Czech', () => {
    const cs = PAGE_TEXTS.cs.live;
    for (const text of [cs.ruRelayGroup, cs.ruRelay, cs.ruRelayHint, cs.battleyeRelay, cs.battleyeRelayHint])
      expect(text).not.toMatch(/relay/i);
  });
});

describe('entry mode at opening', () => {
  it.each([
    ['full', 'Full'],
    ['off', 'None'],
    ['short', 'Short'],
    ['sometimes', 'Short'],
    [null, 'Short'],
  ])('stored %s shows %s', (stored, shown) => {
    if (stored !== null) localStorage.setItem(STORAGE_KEYS.entry, stored);
    mount();
    const checked = dom
      .getAllByRole('radio')
      .filter((r) => (r as HTMLInputElement).name === 'settings-entry' && (r as HTMLInputElement).checked);
    expect(checked.map((r) => r.closest('label')?.querySelector('.name')?.textContent)).toEqual([shown]);
  });
});
