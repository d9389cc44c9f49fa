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
import { encode } from 'jpeg-js';

declare module 'vitest' {
  export interface ProvidedContext {
    pageUrl: string;
    pageFile: string;
    coverBase: string;
  }
}

const run = promisify(execFile);

// A cover picture for the news screen: the tests' fake launcher points the cover addresses here,
// on the page's own origin, in place of the launcher's cover scheme.
function coverPicture(): Buffer {
  const width = 320;
  const height = 180;
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1) {
      const at = (y * width + x) * 4;
      data[at] = (x * 255) / width;
      data[at + 1] = (y * 255) / height;
      data[at + 2] = 128;
      data[at + 3] = 255;
    }
  return encode({ data, width, height }, 80).data;
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const out = await mkdtemp(join(tmpdir(), 'kovra-page-'));
  const screenDir = fileURLToPath(new URL('../..', import.meta.url));
  await run('npm', ['run', '--silent', 'build'], {
    cwd: screenDir,
    env: { ...process.env, KOVRA_PAGE_OUT: out },
  });
  const page = await readFile(join(out, 'index.html'));
  const cover = coverPicture();
  const server: Server = createServer((req, res) => {
    const path = (req.url ?? '/').split('?')[0];
    if (req.method === 'GET' && path === '/') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
      res.end(page);
    } else if (req.method === 'GET' && path?.startsWith('/covers/')) {
      res.writeHead(200, { 'content-type': 'image/jpeg', 'access-control-allow-origin': '*' });
      res.end(cover);
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('the page server has no port');
  project.provide('pageUrl', `http://127.0.0.1:${address.port}/`);
  project.provide('pageFile', join(out, 'index.html'));
  project.provide('coverBase', `http://127.0.0.1:${address.port}/covers/`);
  return async () => {
    await new Promise<void>((resolve) => server.close(() => resolve()));
    await rm(out, { recursive: true, force: true });
  };
}
