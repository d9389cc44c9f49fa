// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen as dom, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Navigation } from '../frame/navigation';
import type { Screen } from '../frame/query';
import { VOICE_KEYS } from './rules';
import { MemoryStorage, channel, grant, voiceHarness, type Harness, type HarnessOptions } from '../../test/support/voice_fakes';
import VoiceBar from './VoiceBar.svelte';
import VoiceScreen from './VoiceScreen.svelte';
import { VOICE_TEXTS } from './voice_texts';

const t = VOICE_TEXTS.en;
const unbind: (() => void)[] = [];

afterEach(() => {
  for (const u of unbind.splice(0)) u();
  cleanup();
  document.documentElement.className = '';
});

interface Mounted {
  h: Harness;
  target: { screen: Screen };
  nav: Navigation;
}

async function mount(channels: unknown[], o: HarnessOptions & { open?: boolean } = {}): Promise<Mounted> {
  const h = voiceHarness(o);
  h.service.on('GET /api/channels', { status: 200, body: { channels } });
  const target = { screen: 'voice' as Screen };
  const nav = new Navigation(target, { settled: () => Promise.resolve() });
  const onKey = (e: KeyboardEvent) => nav.handleKey(e);
  window.addEventListener('keydown', onKey);
  unbind.push(() => window.removeEventListener('keydown', onKey));
  render(VoiceScreen, {
    props: { voice: h.store, lang: 'en', callsign: () => 'Wolf', setBackStep: (s: () => boolean) => nav.setBackStep(s) },
  });
  await h.settle();
  if (o.open !== false) h.socket().open();
  await tick();
  return { h, target, nav };
}

function card(id: string): HTMLElement {
  const el = document.querySelector<HTMLElement>(`[data-channel="${id}"]`);
  if (!el) throw new Error(`no card ${id}`);
  return el;
}

function own(h: Harness, id: string, over: Record<string, unknown> = {}) {
  return channel(id, { ownerId: h.store.clientId, ...over });
}

const STORED_ID = 'u-00000000abcd';
const storage = () => new MemoryStorage({ [VOICE_KEYS.clientId]: STORED_ID });

describe('voice screen', () => {
  it('lists REST channels but keeps create disabled until the socket is open', async () => {
    const { h } = await mount([channel('a', { name: '<b>Alpha</b>' })], { open: false });
    expect(within(card('a')).getByText('<b>Alpha</b>')).toBeTruthy();
    const create = dom.getByRole('button', { name: t.createBtn }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    expect(dom.getByTestId('voice-status').textContent).toContain(t.connecting);
    h.socket().open();
    await tick();
    expect(create.disabled).toBe(false);
    expect(dom.getByTestId('voice-status').textContent).toContain(t.connected);
  });

  it('shows the offline status with a retry while the socket is down', async () => {
    const { h } = await mount([]);
    h.socket().drop();
    await tick();
    expect(dom.getByTestId('voice-status').textContent).toContain(t.offline);
    await fireEvent.click(dom.getByRole('button', { name: t.retry }));
    expect(h.sockets).toHaveLength(2);
  });

  it('disables join of a full channel but lets the joined full channel be left', async () => {
    const members = [
      { id: 'x', callsign: 'X' },
      { id: 'y', callsign: 'Y' },
    ];
    const { h } = await mount([
      channel('full', { maxParticipants: 2, participants: members }),
      channel('joined', { maxParticipants: 2, participants: members }),
    ]);
    expect((within(card('full')).getByRole('button', { name: t.join }) as HTMLButtonElement).disabled).toBe(true);
    h.service.on('POST /api/channels/joined/join', { status: 200, body: grant({ id: 'joined' }) });
    await h.store.joinChannel('joined');
    await h.settle();
    const leave = within(card('joined')).getByRole('button', { name: t.leave }) as HTMLButtonElement;
    expect(leave.disabled).toBe(false);
    await fireEvent.click(leave);
    await h.settle();
    expect(h.store.connected).toBe(false);
  });

  it('the owner joins a password channel without the form and sees join on a request channel', async () => {
    const { h } = await mount([], { storage: storage() });
    h.socket().message({
      type: 'channels',
      channels: [
        channel('pw', { mode: 'password', ownerId: STORED_ID }),
        channel('rq', { mode: 'request', ownerId: STORED_ID }),
        channel('other-pw', { mode: 'password' }),
        channel('other-rq', { mode: 'request' }),
      ],
    });
    await tick();
    expect(within(card('rq')).queryByRole('button', { name: t.knock })).toBeNull();
    expect(within(card('rq')).getByRole('button', { name: t.join })).toBeTruthy();
    expect(within(card('other-rq')).getByRole('button', { name: t.knock })).toBeTruthy();

    h.service.on('POST /api/channels/pw/join', { status: 200, body: grant({ id: 'pw' }) });
    await fireEvent.click(within(card('pw')).getByRole('button', { name: t.join }));
    await h.settle();
    expect(document.querySelector('input[type="password"]')).toBeNull();
    expect(h.service.posts().map((c) => c.url)).toEqual(['https://voice.test/api/channels/pw/join']);

    await fireEvent.click(within(card('other-pw')).getByRole('button', { name: t.join }));
    expect(within(card('other-pw')).getByPlaceholderText(t.enterPassword)).toBeTruthy();
    expect(h.service.posts()).toHaveLength(1);
  });

  it('a wrong password keeps the form and shows the banner; the right one closes it', async () => {
    const { h } = await mount([channel('pw', { mode: 'password' })]);
    await fireEvent.click(within(card('pw')).getByRole('button', { name: t.join }));
    const field = within(card('pw')).getByPlaceholderText(t.enterPassword) as HTMLInputElement;
    const submit = within(card('pw')).getAllByRole('button', { name: t.join }).at(-1) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    await fireEvent.input(field, { target: { value: 'nope' } });
    h.service.on('POST /api/channels/pw/join', { status: 403, body: { error: 'wrong_password' } });
    await fireEvent.submit(field.form!);
    await h.settle();
    expect(dom.getByRole('alert').textContent).toContain('Wrong password');
    expect(within(card('pw')).getByPlaceholderText(t.enterPassword)).toBeTruthy();
    h.service.on('POST /api/channels/pw/join', { status: 200, body: grant({ id: 'pw' }) });
    await fireEvent.submit(field.form!);
    await h.settle();
    expect(within(card('pw')).queryByPlaceholderText(t.enterPassword)).toBeNull();
    expect(h.service.posts().at(-1)?.body?.password).toBe('nope');
  });

  it('never offers delete on a system channel, even to its owner', async () => {
    const { h } = await mount([], { storage: storage() });
    h.socket().message({
      type: 'channels',
      channels: [channel('sys', { ownerId: STORED_ID, system: true }), channel('mine', { ownerId: STORED_ID })],
    });
    await tick();
    expect(within(card('sys')).queryByRole('button', { name: t.deleteChannel })).toBeNull();
    expect(within(card('mine')).getByRole('button', { name: t.deleteChannel })).toBeTruthy();
  });

  it('shows members: no slider on the own row, others at 100 % unless stored', async () => {
    const s = new MemoryStorage({ [VOICE_KEYS.volumes]: '{"q":40}' });
    const { h } = await mount([channel('a')], { storage: s });
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    await h.store.joinChannel('a');
    await h.settle();
    h.room().remotes = [
      { identity: 'p', name: 'Pat', isMicrophoneEnabled: true, audioTracks: () => [] },
      { identity: 'q', name: 'Quinn', isMicrophoneEnabled: false, audioTracks: () => [] },
    ];
    h.room().emit('ParticipantConnected', h.room().remotes[0]);
    await tick();
    const rows = [...document.querySelectorAll<HTMLElement>('[data-member]')];
    expect(rows.map((r) => r.dataset.member)).toEqual(['u-local', 'p', 'q']);
    expect(rows[0]!.querySelector('input[type="range"]')).toBeNull();
    expect(rows[0]!.textContent).toContain(t.you);
    expect((rows[1]!.querySelector('input[type="range"]') as HTMLInputElement).value).toBe('100');
    expect(rows[2]!.textContent).toContain('40%');
    expect(rows[2]!.querySelector('.tone-mark')?.getAttribute('data-tone')).toBe('bad');
    await fireEvent.input(rows[1]!.querySelector('input[type="range"]')!, { target: { value: '135' } });
    expect(h.store.volumes.p).toBe(135);
  });

  it('create stays open with its values on failure and resets after success', async () => {
    const { h } = await mount([]);
    await fireEvent.click(dom.getByRole('button', { name: t.createBtn }));
    const name = dom.getByPlaceholderText(t.namePlaceholder) as HTMLInputElement;
    const submit = dom.getByRole('button', { name: t.createSubmit }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    await fireEvent.input(name, { target: { value: 'Alpha' } });
    await fireEvent.click(dom.getByRole('button', { name: t.modes.password }));
    expect(submit.disabled).toBe(true);
    await fireEvent.input(dom.getByPlaceholderText(t.passwordPlaceholder), { target: { value: 'k' } });
    h.service.on('POST /api/channels', { status: 429, body: { error: 'too_many_channels' } });
    await fireEvent.submit(name.form!);
    await h.settle();
    expect(dom.getByRole('alert').textContent).toContain('Too many active channels');
    expect((dom.getByPlaceholderText(t.namePlaceholder) as HTMLInputElement).value).toBe('Alpha');
    h.service.on('POST /api/channels', { status: 200, body: grant({ id: 'new' }) });
    await fireEvent.submit(name.form!);
    await h.settle();
    expect(dom.queryByPlaceholderText(t.namePlaceholder)).toBeNull();
    expect(h.service.posts().at(-1)?.body).toMatchObject({ name: 'Alpha', mode: 'password', password: 'k', maxParticipants: 8 });
    await fireEvent.click(dom.getByRole('button', { name: t.createBtn }));
    expect((dom.getByPlaceholderText(t.namePlaceholder) as HTMLInputElement).value).toBe('');
  });

  it('Escape closes the device menu first, then leaves the screen', async () => {
    const { h, target } = await mount([]);
    h.media.devices = [
      { kind: 'audioinput', deviceId: 'm1', label: 'Desk' },
      { kind: 'audioinput', deviceId: 'm2', label: 'Headset' },
    ];
    await fireEvent.click(dom.getAllByRole('button', { name: t.defaultDevice })[0]!);
    await h.settle();
    await tick();
    const list = dom.getByRole('listbox');
    const options = within(list).getAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual([t.defaultDevice, 'Desk', 'Headset']);
    options[0]!.focus();
    await fireEvent.keyDown(list, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(options[2]);
    await fireEvent.keyDown(list, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(options[0]);
    await fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(dom.queryByRole('listbox')).toBeNull();
    expect(target.screen).toBe('voice');
    await fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(target.screen).toBe('home');
  });

  it('the back-step closes the create form, then the password form, then lets the frame go home', async () => {
    const { target } = await mount([channel('pw', { mode: 'password' })]);
    await fireEvent.click(within(card('pw')).getByRole('button', { name: t.join }));
    await fireEvent.click(dom.getByRole('button', { name: t.createBtn }));
    await fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(dom.queryByPlaceholderText(t.namePlaceholder)).toBeNull();
    expect(within(card('pw')).getByPlaceholderText(t.enterPassword)).toBeTruthy();
    await fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(within(card('pw')).queryByPlaceholderText(t.enterPassword)).toBeNull();
    expect(target.screen).toBe('voice');
    await fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(target.screen).toBe('home');
  });

  it('a pointer press outside the menus closes the open one; picking a device chooses it', async () => {
    const { h } = await mount([]);
    h.media.devices = [{ kind: 'audiooutput', deviceId: 'o1', label: 'Speakers' }];
    await fireEvent.click(dom.getAllByRole('button', { name: t.defaultDevice })[1]!);
    await h.settle();
    await fireEvent.pointerDown(document.body);
    expect(dom.queryByRole('listbox')).toBeNull();
    await fireEvent.click(dom.getAllByRole('button', { name: t.defaultDevice })[1]!);
    await h.settle();
    await fireEvent.click(dom.getByRole('option', { name: 'Speakers' }));
    expect(h.store.selectedOutput).toBe('o1');
    expect(dom.queryByRole('listbox')).toBeNull();
    expect(dom.getByRole('button', { name: 'Speakers' })).toBeTruthy();
  });

  it('shows requests for the owner and the own waiting request', async () => {
    const { h } = await mount([channel('rq', { mode: 'request' })]);
    h.socket().message({
      type: 'join_request',
      request: { id: 'q1', requesterCallsign: 'Fox', channelName: 'Den' },
    });
    await tick();
    expect(dom.getByText('Fox asks to join “Den”')).toBeTruthy();
    h.service.on('POST /api/channels/rq/join', { status: 200, body: { status: 'pending', requestId: 'mine' } });
    await fireEvent.click(within(card('rq')).getByRole('button', { name: t.knock }));
    await h.settle();
    expect(within(card('rq')).getByText(t.waitingApproval)).toBeTruthy();
    await fireEvent.click(within(card('rq')).getByRole('button', { name: t.cancelRequest }));
    await h.settle();
    expect(within(card('rq')).queryByText(t.waitingApproval)).toBeNull();
    await fireEvent.click(dom.getByRole('button', { name: t.approve }));
    expect(dom.queryByText('Fox asks to join “Den”')).toBeNull();
  });

  it('shows the connect failure with its detail', async () => {
    const { h } = await mount([channel('a')]);
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }, 'wss://elsewhere.test/') });
    await fireEvent.click(within(card('a')).getByRole('button', { name: t.join }));
    await h.settle();
    expect(dom.getByRole('alert').textContent?.trim()).toBe(
      'Could not connect to channel (the media address is not on the voice service)',
    );
  });

  it('unmounting closes the screen and releases the idle socket', async () => {
    const { h } = await mount([]);
    cleanup();
    expect(h.store.screenMounts).toBe(0);
    expect(h.store.wsState).toBe('idle');
  });
});

describe('voice bar', () => {
  async function joinedBar(onVoiceScreen = false) {
    const h = voiceHarness();
    h.store.setScreenOpen(true);
    await h.settle();
    h.socket().open();
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a', name: 'Alpha' }) });
    await h.store.joinChannel('a');
    h.store.setScreenOpen(false);
    const openVoice = vi.fn();
    render(VoiceBar, { props: { voice: h.store, lang: 'en', onVoiceScreen, openVoice } });
    await tick();
    return { h, openVoice };
  }

  it('shows while in a channel off the voice screen and hides on leave', async () => {
    const { h, openVoice } = await joinedBar();
    expect(dom.getByTestId('voice-bar').textContent).toContain('Alpha');
    expect(document.documentElement.classList.contains('has-vbar')).toBe(true);
    await fireEvent.click(dom.getByTitle(t.openVoice));
    expect(openVoice).toHaveBeenCalled();
    await fireEvent.click(dom.getByRole('button', { name: t.mute }));
    await h.settle();
    expect(dom.getByRole('button', { name: t.muted }).getAttribute('aria-pressed')).toBe('true');
    await fireEvent.click(dom.getByRole('button', { name: t.leave }));
    await h.settle();
    expect(dom.queryByTestId('voice-bar')).toBeNull();
    expect(document.documentElement.classList.contains('has-vbar')).toBe(false);
    expect(h.store.wsState).toBe('idle');
    expect(h.socket().closed).toBe(true);
  });

  it('stays hidden on the voice screen', async () => {
    await joinedBar(true);
    expect(dom.queryByTestId('voice-bar')).toBeNull();
    expect(document.documentElement.classList.contains('has-vbar')).toBe(false);
  });
});
