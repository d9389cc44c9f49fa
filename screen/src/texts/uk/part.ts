// The Ukrainian tables: a part of the page's code of its own, run when the language is first shown.
import { checkedTables, type LanguageTables } from '../language_tables';
import { uk, ukHome, ukHud } from '.';

export const tables = (): LanguageTables => checkedTables(uk, ukHome, ukHud);
