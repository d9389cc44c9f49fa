// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { TEXTS } from '../texts';
import { modsJobFixture, snapshotFixture } from '../../test/support/snapshot_fixtures';
import { LauncherStore } from './launcher_store.svelte';

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe('views that read the store', () => {
  it('are told of every value a snapshot or a failed command changes', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = new LauncherStore({
      bridge: {
        invoke: () => Promise.reject('down'),
        listen: () => Promise.resolve(() => {}),
      },
      preferredLanguages: () => ['en'],
    });
    const seen: string[] = [];
    const stop = $effect.root(() => {
      $effect(() => {
        seen.push(`${store.snapshot?.seq ?? '-'} ${store.modsPercent ?? '-'} ${store.error ?? '-'}`);
      });
    });
    await settle();
    const item = { id: '1', phase: 'DOWNLOADING' as const, downloaded: 50, total: 100 };
    store.receive(snapshotFixture(1, { mods_job: modsJobFixture({ running: true, items: [item] }) }));
    await settle();
    await store.launch();
    await settle();
    stop();
    expect(seen).toEqual(['- - -', '1 50 -', `1 50 ${TEXTS.en.bridgeFailed}`]);
  });
});
