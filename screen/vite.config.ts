import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { viteSingleFile } from 'vite-plugin-singlefile';
import { fileURLToPath } from 'node:url';
import { DEFAULT_VOICE_ORIGIN, checked_voice_origin } from './scripts/page_policy.mjs';
import { pageParts } from './scripts/page_parts.mjs';
import { noPictureVariants, pagePictures } from './scripts/page_pictures.mjs';
import { toned_map } from './scripts/toned_map.mjs';
import { MAP_RAMP } from './src/map/look';
import { levelTable } from './src/map/scene_pictures';

// The voice service's origin, the same value the build writes into both content policies.
const define = {
  __KOVRA_VOICE_ORIGIN__: JSON.stringify(checked_voice_origin(process.env.KOVRA_VOICE_ORIGIN || DEFAULT_VOICE_ORIGIN).https),
};

const source = (path: string) => fileURLToPath(new URL(`./src/${path}`, import.meta.url));

// The page ships as one HTML file embedded in the launcher binary, so every script, style and
// font is inlined and nothing is fetched at run time. The pictures, and the code that the first
// frame does not need (the voice client's media library, the languages not shown), go beside the
// script rather than into it (scripts/page_pictures.mjs, scripts/page_parts.mjs).
export default defineConfig({
  plugins: [
    svelte(),
    pageParts(
      [
        { name: 'voice-client', entry: source('voice/livekit_room.ts') },
        ...['ru', 'uk', 'pl', 'cs', 'de'].map((language) => ({
          name: `texts-${language}`,
          entry: source(`texts/${language}/part.ts`),
        })),
      ],
      source('frame/page_parts.ts'),
      define,
    ),
    // The map toned as the 2D layers and the optic draw it with the night look on.
    pagePictures(source('assets'), source('frame/page_pictures.ts'), {
      toned: (grey) => toned_map(grey, levelTable(MAP_RAMP, true)),
    }),
    noPictureVariants(['toned']),
    viteSingleFile({ removeViteModuleLoader: true }),
  ],
  define,
  // The page's code holds the texts of its languages. Written as ASCII (other characters as
  // escapes), the web view keeps it in one byte a character instead of two, both as the document's
  // text and as the script the boot script makes of it (scripts/page_code.mjs).
  esbuild: { charset: 'ascii' },
  build: {
    target: 'es2022',
    // The launcher's build puts the page into its own build folder.
    outDir: process.env.KOVRA_PAGE_OUT || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    cssCodeSplit: false,
    modulePreload: false,
    reportCompressedSize: false,
  },
});
