// The formatters every screen writes sizes, clock times, dates and played time with. The time zone
// and the present moment are arguments, so that the same input always reads the same.

import type { Language } from './languages';
import { formatDecimal } from './numbers';
import type { Played, Weather } from './records';
import { TEXTS } from './tables';

// Units are powers of ten, as disks and downloads count them.
export function formatSize(language: Language, bytes: number): string {
  const units = TEXTS[language].units;
  if (bytes >= 1e9) return `${formatDecimal(language, bytes / 1e9)}\u00a0${units.gb}`;
  return `${Math.max(0, Math.round(bytes / 1e6))}\u00a0${units.mb}`;
}

const dateFormats = new Map<string, Intl.DateTimeFormat>();

function dateFormat(
  locale: string,
  timeZone: string | undefined,
  options: Intl.DateTimeFormatOptions,
): Intl.DateTimeFormat {
  const key = `${locale}|${timeZone ?? ''}|${JSON.stringify(options)}`;
  let format = dateFormats.get(key);
  if (format === undefined) {
    format = new Intl.DateTimeFormat(locale, { ...options, timeZone });
    dateFormats.set(key, format);
  }
  return format;
}

// Without a zone the computer's own is used.
export function formatClockTime(
  language: Language,
  unixSeconds: number,
  timeZone?: string,
): string {
  return dateFormat(TEXTS[language].locale, timeZone, {
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  }).format(unixSeconds * 1000);
}

function yearIn(unixSeconds: number, timeZone: string | undefined): string {
  return dateFormat('en-GB', timeZone, { year: 'numeric' }).format(unixSeconds * 1000);
}

export function formatDate(
  language: Language,
  unixSeconds: number,
  withTime: boolean,
  timeZone: string | undefined,
  nowSeconds: number,
): string {
  const locale = TEXTS[language].locale;
  // Abbreviated months end in a full stop in some locales ("14 окт."); the page drops it.
  let text = dateFormat(locale, timeZone, { day: 'numeric', month: 'short' })
    .format(unixSeconds * 1000)
    .replace(/(\p{L})\.$/u, '$1');
  const year = yearIn(unixSeconds, timeZone);
  if (year !== yearIn(nowSeconds, timeZone)) text += ` ${year}`;
  if (withTime) text += `, ${formatClockTime(language, unixSeconds, timeZone)}`;
  return text;
}

export function playedSummary(
  language: Language,
  played: Played,
  timeZone: string | undefined,
  nowSeconds: number,
): string {
  const head = TEXTS[language].head;
  const parts: string[] = [];
  if (played.seconds >= 3600) parts.push(head.played(Math.floor(played.seconds / 3600)));
  else if (played.seconds > 0)
    parts.push(head.playedMin(Math.max(1, Math.floor(played.seconds / 60))));
  if (played.last_seen != null)
    parts.push(head.lastIn(formatDate(language, played.last_seen, true, timeZone, nowSeconds)));
  return parts.join(' · ');
}

export function weatherLine(language: Language, weather: Weather): string {
  return TEXTS[language].band.weather(weather);
}
