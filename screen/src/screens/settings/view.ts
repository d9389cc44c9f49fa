// What the settings sections share: the store, the staged edits and the screen language.

import type { LauncherStore } from '../../store';
import { LIST_LANGUAGES } from '../../frame/language_list';
import type { Language } from '../../texts';
import type { SettingsEdits } from './edits.svelte';

export interface SettingsView {
  readonly store: LauncherStore;
  readonly edits: SettingsEdits;
  readonly lang: Language;
}

const OWN_NAMES: Record<Language, string> = {
  en: 'English',
  ru: 'Русский',
  pl: 'Polski',
  cs: 'Čeština',
  de: 'Deutsch',
  uk: 'Українська',
};

// The interface languages in the title bar list's order, each by its own name.
export const LANGUAGE_CHOICES: readonly { code: Language; name: string }[] = LIST_LANGUAGES.map((code) => ({
  code,
  name: OWN_NAMES[code],
}));
