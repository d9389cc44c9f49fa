// Builds the page once per test run into a temporary folder and serves it from 127.0.0.1. The
// browser tests open it from there, as the launcher's window would open the embedded page.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import type { TestProject } from 'vitest/node';

declare module 'vitest' {
  export interface ProvidedContext {
    pageUrl: string;
    pageFile: string;
  }
}

const run = promisify(execFile);

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const out = await mkdtemp(join(tmpdir(), 'kovra-page-'));
  const screenDir = fileURLToPath(new URL('../..', import.meta.url));
  await run('npm', ['run', '--silent', 'build'], {
    cwd: screenDir,
    env: { ...process.env, KOVRA_PAGE_OUT: out },
  });
  const page = await readFile(join(out, 'index.html'));
  const server: Server = createServer((req, res) => {
    if (req.method === 'GET' && (req.url ?? '/').split('?')[0] === '/') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
      res.end(page);
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('the page server has no port');
  project.provide('pageUrl', `http://127.0.0.1:${address.port}/`);
  project.provide('pageFile', join(out, 'index.html'));
  return async () => {
    await new Promise<void>((resolve) => server.close(() => resolve()));
    await rm(out, { recursive: true, force: true });
  };
}
