// The page's list of commands against the launcher's: app/commands/page_commands.json, which the
// launcher's own test holds its command table to. The calls' types follow the list.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { Bridge } from './bridge';
import { COMMAND_KEYS, type CommandCall } from './commands';

// Joined as a path: Vite turns `new URL(file, import.meta.url)` into an address of its server.
const TABLE = join(dirname(fileURLToPath(import.meta.url)), '../../../app/commands/page_commands.json');

describe('the commands', () => {
  it('are the launcher\'s, each with the argument keys it decodes', () => {
    expect(COMMAND_KEYS).toEqual(JSON.parse(readFileSync(TABLE, 'utf8')));
  });

  it('type each call by its command: a name or key off the list does not type-check', () => {
    const sent: CommandCall[] = [];
    const bridge: Bridge = {
      invoke: (...call) => (sent.push(call), Promise.resolve(null as never)),
      listen: () => new Promise(() => {}),
    };
    void bridge.invoke('select_server', { id: 'eu-1' });
    void bridge.invoke('launch');
    void bridge.invoke('launch', {});
    // @ts-expect-error: no such command
    void bridge.invoke('select_servers', { id: 'eu-1' });
    // @ts-expect-error: a key the command does not take
    void bridge.invoke('select_server', { id: 'eu-1', server: 'eu-1' });
    // @ts-expect-error: a key misspelt
    void bridge.invoke('open_workshop', { modID: '1' });
    // @ts-expect-error: a key left out
    void bridge.invoke('open_news', { id: 'p1' });
    // @ts-expect-error: the arguments left out
    void bridge.invoke('set_auto_update');
    // @ts-expect-error: arguments to a command that takes none
    void bridge.invoke('launch', { now: true });
    expect(sent).toHaveLength(9);
  });
});
