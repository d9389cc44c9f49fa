// The patrol markers' tags the map layer shows as text, kept reactive for its elements; the
// grid layer reads the same list to keep place names off them.

import type { PatrolTag } from './scene_parts';

export class PatrolTags {
  list: PatrolTag[] = $state([]);
  private key = '';

  // Replaces the list only when something shown changed, so the elements are not redone each frame.
  set(tags: PatrolTag[]): void {
    const key = tags.map((t) => `${t.id}|${t.text}|${t.x.toFixed(1)}|${t.y.toFixed(1)}|${t.opacity.toFixed(2)}|${t.chased}`).join(';');
    if (key === this.key) return;
    this.key = key;
    this.list = tags;
  }
}
