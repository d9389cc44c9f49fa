import { defineConfig, mergeConfig } from 'vitest/config';
import { svelteTesting } from '@testing-library/svelte/vite';
import viteConfig from './vite.config';

// Two projects: the page's logic in node or jsdom, and the browser tests, which drive the built
// page in Chromium and so need one build first (`--project unit` runs the quick ones alone).
export default mergeConfig(
  viteConfig,
  defineConfig({
    // Components under test run Svelte's browser build in jsdom.
    plugins: [svelteTesting({ autoCleanup: false })],
    test: {
      projects: [
        {
          extends: true,
          test: {
            name: 'unit',
            include: ['src/**/*.test.ts', 'scripts/**/*.test.ts'],
            environment: 'node',
            // Mounting a component in jsdom can take seconds on a loaded machine.
            testTimeout: 30_000,
          },
        },
        {
          extends: true,
          test: {
            name: 'browser',
            include: ['test/browser/**/*.test.ts'],
            environment: 'node',
            globalSetup: ['test/browser/global_setup.ts'],
            // Each file sets its tests' limits from the slowest measured on two loaded cores
            // (limitFromSlowest); starting Chromium there can take a minute as well.
            testTimeout: 120_000,
            hookTimeout: 120_000,
          },
        },
      ],
    },
  }),
);
