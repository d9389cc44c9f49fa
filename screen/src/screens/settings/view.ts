// What the settings sections share: the store, the staged edits and the screen language.

import type { LauncherStore } from '../../store';
import type { Language } from '../../texts';
import type { SettingsEdits } from './edits.svelte';

export interface SettingsView {
  readonly store: LauncherStore;
  readonly edits: SettingsEdits;
  readonly lang: Language;
}

// The interface languages in the settings' order, each by its own name.
export const LANGUAGE_CHOICES: readonly { code: Language; name: string }[] = [
  { code: 'en', name: 'English' },
  { code: 'ru', name: 'Русский' },
  { code: 'pl', name: 'Polski' },
  { code: 'cs', name: 'Čeština' },
  { code: 'de', name: 'Deutsch' },
  { code: 'uk', name: 'Українська' },
];
