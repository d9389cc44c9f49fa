import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// The page's modules as a graph of their relative imports (type-only ones too: a circle of types
// still ties the modules' meanings together), checked for circles; none of them reaches the tests'
// fakes and fixtures, which stay out of the built page, and only the bridge reaches the launcher.

const root = dirname(fileURLToPath(import.meta.url));

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(ts|svelte)$/.test(name) && !/\.test\.ts$/.test(name) ? [path] : [];
  });
}

// Every module named after `from`, in `import(…)` or in a bare `import '…'`.
function specifiers(text: string): string[] {
  const found: string[] = [];
  const patterns = [
    /\bfrom\s+['"]([^'"]+)['"]/g,
    /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g,
    /\bimport\s+['"]([^'"]+)['"]/g,
  ];
  for (const pattern of patterns) for (const match of text.matchAll(pattern)) found.push(match[1]!);
  return found;
}

function target(from: string, specifier: string, files: Set<string>): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  const candidates = [base, `${base}.ts`, `${base}.svelte`, join(base, 'index.ts'), base.replace(/\.js$/, '.ts')];
  return candidates.find((c) => files.has(c)) ?? null;
}

// One circle of the graph, as the path that walks it, or null when there is none.
function findCircle(graph: Map<string, string[]>): string[] | null {
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const visit = (node: string): string[] | null => {
    state.set(node, 'open');
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      if (state.get(next) === 'open') return [...path.slice(path.indexOf(next)), next];
      if (!state.has(next)) {
        const circle = visit(next);
        if (circle) return circle;
      }
    }
    path.pop();
    state.set(node, 'done');
    return null;
  };
  for (const node of graph.keys()) {
    if (state.has(node)) continue;
    const circle = visit(node);
    if (circle) return circle;
  }
  return null;
}

function pageGraph(): Map<string, string[]> {
  const files = sources(root);
  const known = new Set(files);
  const graph = new Map<string, string[]>();
  for (const file of files) {
    const targets = specifiers(readFileSync(file, 'utf8'))
      .map((s) => target(file, s, known))
      .filter((t): t is string => t !== null);
    graph.set(file, targets);
  }
  return graph;
}

describe('the page modules', () => {
  it('finds a circle where there is one, through every kind of import', () => {
    const graph = new Map([
      ['a', ['b']],
      ['b', ['c']],
      ['c', ['b']],
      ['d', []],
    ]);
    expect(findCircle(graph)).toEqual(['b', 'c', 'b']);
    expect(findCircle(new Map([['a', ['b']], ['b', []]]))).toBeNull();
    expect(
      specifiers(
        "import type { A } from './a';\nexport { b } from \"./b\";\nimport './c.css';\nconst d = import('./d');",
      ).sort(),
    ).toEqual(['./a', './b', './c.css', './d']);
  });

  it('import nothing from beside the tests', () => {
    const tests = resolve(root, '../test');
    const reaching = sources(root).filter((file) =>
      specifiers(readFileSync(file, 'utf8')).some(
        (s) => s.startsWith('.') && resolve(dirname(file), s).startsWith(tests + '/'),
      ),
    );
    expect(reaching.map((file) => relative(root, file))).toEqual([]);
  });

  it('reach the launcher\'s page interface only through the bridge', () => {
    const bridge = join(root, 'bridge') + '/';
    const reaching = sources(root).filter(
      (file) => !file.startsWith(bridge) && readFileSync(file, 'utf8').includes('__KOVRA__'),
    );
    expect(reaching.map((file) => relative(root, file))).toEqual([]);
  });

  it('import one another without a circle', () => {
    const graph = pageGraph();
    expect(graph.size).toBeGreaterThan(50);
    const circle = findCircle(graph);
    expect(circle?.map((file) => relative(root, file)) ?? null).toBeNull();
  });
});
