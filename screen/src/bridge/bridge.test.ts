// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { CommandCall } from './commands';
import type { ShellInterface } from './page_interface';
import { coverAddress, invoke, listen, NO_SHELL, shellGraphics, shellWindow } from './bridge';

function install(shell: Partial<ShellInterface>) {
  Object.defineProperty(window, '__KOVRA__', { value: shell, configurable: true });
}

afterEach(() => {
  Reflect.deleteProperty(window, '__KOVRA__');
});

describe('bridge', () => {
  it('fails at once without the launcher', async () => {
    await expect(invoke('get_snapshot')).rejects.toBe(NO_SHELL);
    await expect(listen('snapshot', () => {})).rejects.toBe(NO_SHELL);
    expect(coverAddress('a.jpg')).toBeNull();
    expect(shellWindow()).toBeNull();
    expect(shellGraphics()).toBeNull();
  });

  it.each<[string, unknown, unknown]>([
    ['software', { renderer: 'llvmpipe', software: true }, { renderer: 'llvmpipe', software: true }],
    ['hardware', { renderer: 'Mali-G52', software: false }, { renderer: 'Mali-G52', software: false }],
    ['not told', undefined, null],
    ['a word of another shape', { renderer: 'llvmpipe', software: 'yes' }, null],
    ['no name', { software: true }, null],
  ])('reads the launcher\'s renderer facts: %s', (_name, graphics, read) => {
    install({ graphics } as Partial<ShellInterface>);
    expect(shellGraphics()).toEqual(read);
  });

  it('passes the command with an empty argument record when it takes none', async () => {
    const seen: unknown[] = [];
    install({ invoke: (...call: CommandCall) => (seen.push(call), Promise.resolve(7 as never)) });
    await expect(invoke('launch')).resolves.toBe(7);
    expect(seen).toEqual([['launch', {}]]);
  });

  it('turns a shell that throws into a rejected promise', async () => {
    install({
      invoke: () => {
        throw 'broken';
      },
      listen: () => {
        throw 'broken';
      },
    });
    await expect(invoke('launch')).rejects.toBe('broken');
    await expect(listen('snapshot', () => {})).rejects.toBe('broken');
  });

  it('asks the launcher for cover addresses', () => {
    install({ coverSrc: (id) => `cover://localhost/${encodeURIComponent(id)}` });
    expect(coverAddress('site-42-0123456789abcdef')).toBe('cover://localhost/site-42-0123456789abcdef');
  });

  it.each([
    ['a b.jpg'],
    ['../news-0123456789abcdef'],
    ['https://example.com/x-0123456789abcdef'],
    ['site-0123456789ABCDEF'],
    ['site--x-0123456789abcdef'],
    ['-0123456789abcdef'],
    ['site-0123456789abcde'],
    [`${'a'.repeat(101)}-0123456789abcdef`],
  ])('makes no address of the name %s', (name) => {
    install({ coverSrc: (id) => `cover://localhost/${id}` });
    expect(coverAddress(name)).toBeNull();
  });

  it('takes a key of 100 bytes and no more', () => {
    install({ coverSrc: (id) => `cover://localhost/${id}` });
    expect(coverAddress(`${'a'.repeat(100)}-0123456789abcdef`)).not.toBeNull();
  });

  it('makes no address when the launcher throws', () => {
    install({
      coverSrc: () => {
        throw new Error('gone');
      },
    });
    expect(coverAddress('site-0123456789abcdef')).toBeNull();
  });
});
