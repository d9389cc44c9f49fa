// The German tables: a part of the page's code of its own, run when the language is first shown.
import { checkedTables, type LanguageTables } from '../language_tables';
import { de, deHome, deHud } from '.';

export const tables = (): LanguageTables => checkedTables(de, deHome, deHud);
