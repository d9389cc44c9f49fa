// The Russian tables: a part of the page's code of its own, run when the language is first shown.
import { checkedTables, type LanguageTables } from '../language_tables';
import { ru, ruHome, ruHud } from '.';

export const tables = (): LanguageTables => checkedTables(ru, ruHome, ruHud);
