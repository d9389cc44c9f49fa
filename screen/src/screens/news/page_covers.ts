// The news covers toned by the map's picture toning, with the map picture as their stand-in.

import mapAddress from '../../assets/map.jpg';
import { peekTonedPicture, tonePicture } from '../../map/tone_picture';
import type { CoverTones } from './cover_tones';

export const PAGE_COVERS: CoverTones = {
  tone: (source, toned, maxSize) => tonePicture(source, toned, maxSize),
  peek: peekTonedPicture,
  mapPicture: () => mapAddress,
};
