// The still tier's pictures, inlined into the page: the map for two width classes in English and
// Russian, and the drone optic's frame. A picture not made yet is simply absent.

import { stillPicture } from './map_layer';

const FILES = import.meta.glob<string>('../assets/fallback/*.jpg', { eager: true, query: '?url', import: 'default' });

function address(name: string): string {
  return FILES[`../assets/fallback/${name}`] ?? '';
}

// The map picture for a window `cssWidth` CSS pixels wide in the page language.
export function stillMapAddress(cssWidth: number, lang: string): string {
  return address(stillPicture(cssWidth, lang));
}

export function stillOpticAddress(): string {
  return address('dwin.jpg');
}
