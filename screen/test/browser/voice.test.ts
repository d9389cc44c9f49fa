// The voice screen in Chromium against a stand-in voice service: its REST answers and its socket
// are routed inside the browser (the page's policy admits only the built voice origin), so the
// page talks to the same addresses it would talk to in the launcher.
import type { Page, WebSocketRoute } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { VOICE_TEXTS } from '../../src/voice/voice_texts';
import { installFakeShell } from './fake_shell';
import { booted, browserForFile, screenshot, withLanguage } from './page_harness';

const ORIGIN = 'https://voice.kovra.example';
// Each test walks through several states; on a loaded machine that takes longer than one page load.
const WALK = 120_000;

const browsing = browserForFile();

interface Service {
  page: Page;
  socket(): WebSocketRoute;
  received: unknown[];
  posts: { path: string; body: Record<string, unknown> }[];
}

function channels(clientId: string) {
  return [
    { id: 'hq', name: 'HQ', mode: 'open', ownerId: 'system', maxParticipants: 16, system: true,
      participants: [{ id: 'u-a', callsign: 'Anvil' }, { id: 'u-b', callsign: 'Birch' }] },
    { id: 'alpha', name: 'Alpha Squad', mode: 'password', ownerId: 'u-c', maxParticipants: 4, system: false,
      participants: [{ id: 'u-c', callsign: 'Cobalt' }] },
    { id: 'den', name: 'Den', mode: 'request', ownerId: 'u-d', maxParticipants: 8, system: false, participants: [] },
    { id: 'mine', name: 'Night Watch', mode: 'request', ownerId: clientId, maxParticipants: 2, system: false,
      participants: [{ id: 'u-e', callsign: 'Ember' }, { id: 'u-f', callsign: 'Flint' }] },
  ];
}

async function openVoice(lang: 'en' | 'ru', width = 1280, height = 720): Promise<Service> {
  const page = await browsing.context.newPage();
  await page.setViewportSize({ width, height });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  // The client id is fixed so that the stand-in can make one channel the user's own.
  await page.addInitScript(() => localStorage.setItem('kovra.voice.clientId', 'u-0000000000aa'));
  const service: Service = { page, socket: () => sockets[0]!, received: [], posts: [] };
  const sockets: WebSocketRoute[] = [];
  await page.route(`${ORIGIN}/**`, async (route) => {
    const request = route.request();
    const path = new URL(request.url()).pathname;
    if (request.method() === 'GET' && path === '/api/channels') {
      await route.fulfill({ json: { channels: channels('u-0000000000aa') } });
      return;
    }
    if (request.method() === 'POST') {
      const body = request.postDataJSON() as Record<string, unknown>;
      service.posts.push({ path, body });
      if (path === '/api/channels/den/join') {
        await route.fulfill({ json: { status: 'pending', requestId: 'req-1' } });
        return;
      }
      if (path === '/api/channels/hq/join') {
        await route.fulfill({
          json: { token: 'media-token', livekitUrl: 'wss://voice.kovra.example/rtc', channel: { id: 'hq', name: 'HQ', mode: 'open' } },
        });
        return;
      }
      await route.fulfill({ status: 400, json: { error: 'wrong_password' } });
      return;
    }
    // The media library asks why its signal socket failed; the stand-in has no media server.
    if (path.endsWith('/validate')) await route.fulfill({ status: 401, body: 'invalid token' });
    else await route.fulfill({ status: 404, body: '' });
  });
  await page.routeWebSocket(`wss://voice.kovra.example/ws`, (ws) => {
    sockets.push(ws);
    ws.onMessage((m) => {
      service.received.push(JSON.parse(String(m)));
      ws.send(JSON.stringify({ type: 'snapshot', channels: channels('u-0000000000aa'), pendingForOwner: [], myPendingRequests: [] }));
    });
  });
  // The media library's signal socket has no server behind it.
  await page.routeWebSocket(/wss:\/\/voice\.kovra\.example\/rtc.*/, (ws) => ws.close({ code: 1011, reason: 'no media server' }));
  await page.addInitScript(installFakeShell, { snapshot: withLanguage(lang), answers: { voice_native_supported: false } });
  await page.goto(`${inject('pageUrl')}?screen=voice`);
  await booted(page);
  await page.locator('[data-channel="hq"]').waitFor();
  await expect.poll(() => service.received.length).toBe(1);
  return service;
}

describe('voice screen in Chromium', () => {
  for (const [width, height] of [
    [1280, 720],
    [1920, 1080],
  ] as const)
    for (const lang of ['en', 'ru'] as const)
      it(`lobby, forms and requests at ${width}×${height} in ${lang}`, async () => {
        const t = VOICE_TEXTS[lang];
        const { page, socket, received } = await openVoice(lang, width, height);
        expect(received).toEqual([{ type: 'auth', clientId: 'u-0000000000aa', clientSecret: expect.stringMatching(/^[0-9a-f]{48}$/) }]);
        await expect.poll(() => page.getByTestId('voice-status').textContent()).toContain(t.connected);
        const hq = page.locator('[data-channel="hq"]');
        expect(await hq.getByRole('button', { name: t.deleteChannel }).count()).toBe(0);
        const mine = page.locator('[data-channel="mine"]');
        expect(await mine.getByRole('button', { name: t.deleteChannel }).count()).toBe(1);
        expect(await mine.getByRole('button', { name: t.join }).isDisabled()).toBe(true);
        await screenshot(page, `voice-lobby-${width}x${height}-${lang}`);

        await page.getByRole('button', { name: t.createBtn }).click();
        await page.getByPlaceholder(t.namePlaceholder).fill('Bravo');
        await page.getByRole('button', { name: t.modes.password }).click();
        await screenshot(page, `voice-create-${width}x${height}-${lang}`);
        await page.getByRole('button', { name: t.cancel }).first().click();

        await page.locator('[data-channel="alpha"]').getByRole('button', { name: t.join }).click();
        await page.getByPlaceholder(t.enterPassword).fill('secret');
        await screenshot(page, `voice-password-${width}x${height}-${lang}`);
        await page.getByPlaceholder(t.enterPassword).press('Enter');
        await page.getByRole('alert').waitFor();
        expect(await page.getByRole('alert').textContent()).toContain(t.errors.wrong_password);
        await page.locator('[data-channel="alpha"]').getByRole('button', { name: t.cancel }).click();

        await page.locator('[data-channel="den"]').getByRole('button', { name: t.knock }).click();
        await page.locator('[data-channel="den"]').getByText(t.waitingApproval).waitFor();
        await screenshot(page, `voice-waiting-${width}x${height}-${lang}`);

        socket().send(
          JSON.stringify({ type: 'join_request', request: { id: 'q1', requesterCallsign: 'Gale', channelName: 'Night Watch' } }),
        );
        await page.getByText(t.wantsToJoin('Gale', 'Night Watch')).waitFor();
        expect(await page.locator('#nav-voice').getAttribute('class')).toContain('dot');
        await screenshot(page, `voice-requests-${width}x${height}-${lang}`);
        await page.close();
      }, WALK);

  it('a grant whose media server does not answer shows the connect failure with its detail', async () => {
    const t = VOICE_TEXTS.en;
    const { page, posts } = await openVoice('en');
    await page.locator('[data-channel="hq"]').getByRole('button', { name: t.join }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor({ timeout: 60_000 });
    const text = (await alert.textContent()) ?? '';
    expect(text).toMatch(/^\s*Could not connect to channel \(.+\)\s*$/);
    // The media library, which travels beside the page's script, ran at the first join and failed
    // on the media server, not on being run.
    expect(text).not.toMatch(/page part/);
    expect(await page.evaluate(() => document.getElementById('page-part-voice-client') === null)).toBe(true);
    expect(posts.map((p) => p.path)).toEqual(['/api/channels/hq/join']);
    await screenshot(page, 'voice-error-1280x720-en');
    await page.close();
  }, WALK);
});
