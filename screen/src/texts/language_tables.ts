// A language's tables as the page takes them from the part of its code they travel in.

import type { HomeOwnTexts, HudWords, Texts } from './en';
import type { SameArity } from './shape';

// A language's three tables: the main one, the home view's own words and the map's.
export interface LanguageTables {
  texts: Texts;
  home: HomeOwnTexts;
  hud: HudWords;
}

export function checkedTables<T extends Texts>(texts: T & SameArity<T, Texts>, home: HomeOwnTexts, hud: HudWords): LanguageTables {
  return { texts, home, hud };
}
