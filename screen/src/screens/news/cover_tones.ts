// What the news covers need of the map's picture toning: a toned or graded copy of a picture, the
// copy at once when it is already made, and the map picture that stands in for a missing cover.

import { MAP_W } from '../../map/geometry';

export interface CoverTones {
  // Resolves with the copy's address, or null when it cannot be made.
  tone(source: string, toned: boolean, maxSize: number): Promise<string | null>;
  peek(source: string, toned: boolean, maxSize: number): string | null;
  // The map picture's address; null while the page has none.
  mapPicture(): string | null;
}

// Without toning every picture is shown raw and graded by the style sheet.
export const RAW_COVERS: CoverTones = {
  tone: () => Promise.resolve(null),
  peek: () => null,
  mapPicture: () => null,
};

export const COVER_MAX = 1280;
export const MAP_MAX = MAP_W;
// The map picture is drawn 1.6 units a pixel, 3520 units wide.
export const MAP_SCALE = 1.6;

// Where the map picture's top-left corner goes so that the crop point sits at the frame's centre,
// as CSS lengths.
export function cropOffset(point: readonly [number, number]): { left: string; top: string } {
  const [x, y] = point;
  return {
    left: `calc(50% - ${MAP_SCALE * x} * var(--u))`,
    top: `calc(50% - ${MAP_SCALE * y} * var(--u))`,
  };
}
