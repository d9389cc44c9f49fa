import { describe, expect, it } from 'vitest';
import { formatClockTime, formatDate, formatSize, playedSummary, weatherLine } from './format';
import { TEXTS } from './tables';

const unix = (iso: string) => Date.parse(iso) / 1000;
const NOW = unix('2025-10-20T09:00:00Z');
const ZONE = 'Europe/Moscow'; // UTC+3 all year

describe('formatSize', () => {
  it.each([
    ['en', 999_999_999, '1000\u00a0MB'],
    ['en', 1_000_000_000, '1.0\u00a0GB'],
    ['en', 400_000, '0\u00a0MB'],
    ['en', 500_000, '1\u00a0MB'],
    ['en', 0, '0\u00a0MB'],
    ['en', 2_500_000_000, '2.5\u00a0GB'],
    ['ru', 2_500_000_000, '2,5\u00a0ГБ'],
    ['uk', 12_000_000, '12\u00a0МБ'],
    ['de', 1_250_000_000_000, '1250,0\u00a0GB'],
  ] as const)('%s %i bytes read %s', (language, bytes, text) => {
    expect(formatSize(language, bytes)).toBe(text);
  });
});

describe('formatClockTime', () => {
  it('writes hours and minutes on the 24-hour clock of the given zone', () => {
    expect(formatClockTime('en', unix('2025-10-14T19:51:00Z'), ZONE)).toBe('22:51');
    expect(formatClockTime('de', unix('2025-10-14T02:05:00Z'), 'UTC')).toBe('02:05');
    expect(formatClockTime('ru', unix('2025-10-14T00:00:00Z'), 'UTC')).toBe('00:00');
  });
});

describe('formatDate', () => {
  const evening = unix('2025-10-14T19:51:00Z');

  it.each([
    ['en', '14 Oct'],
    ['ru', '14 окт'],
    ['uk', '14 жовт'],
    ['de', '14. Okt'],
    ['pl', '14 paź'],
    ['cs', '14. 10.'],
  ] as const)('%s leaves the year out within this year: %s', (language, text) => {
    expect(formatDate(language, evening, false, ZONE, NOW)).toBe(text);
  });

  it('adds the clock time after a comma', () => {
    expect(formatDate('en', evening, true, ZONE, NOW)).toBe('14 Oct, 22:51');
    expect(formatDate('ru', evening, true, ZONE, NOW)).toBe('14 окт, 22:51');
  });

  it('adds the year for 31 December of the year before', () => {
    const newYearsEve = unix('2024-12-31T12:00:00Z');
    expect(formatDate('en', newYearsEve, false, ZONE, NOW)).toBe('31 Dec 2024');
    expect(formatDate('de', newYearsEve, true, ZONE, NOW)).toBe('31. Dez 2024, 15:00');
  });

  it('takes the year in the given zone, not in UTC', () => {
    const lateNight = unix('2024-12-31T22:30:00Z'); // already 1 January in Moscow
    const january = unix('2025-01-10T12:00:00Z');
    expect(formatDate('en', lateNight, false, ZONE, january)).toBe('1 Jan');
    expect(formatDate('en', lateNight, false, 'UTC', january)).toBe('31 Dec 2024');
  });
});

describe('playedSummary', () => {
  it.each([
    [59, '1\u00a0min played'],
    [3599, '59\u00a0min played'],
    [3600, '1\u00a0h played'],
    [770_400, '214\u00a0h played'],
    [0, ''],
  ])('%i seconds read %j', (seconds, text) => {
    expect(playedSummary('en', { seconds, last_seen: null }, ZONE, NOW)).toBe(text);
  });

  it('adds the last play with its time', () => {
    const played = { seconds: 770_400, last_seen: unix('2025-10-14T19:51:00Z') };
    expect(playedSummary('en', played, ZONE, NOW)).toBe(
      '214\u00a0h played · last played 14 Oct, 22:51',
    );
    expect(playedSummary('en', { seconds: 0, last_seen: played.last_seen }, ZONE, NOW)).toBe(
      'last played 14 Oct, 22:51',
    );
    expect(playedSummary('ru', played, ZONE, NOW)).toBe(
      '214\u00a0ч в игре · последний раз 14 окт, 22:51',
    );
  });
});

describe('band lines', () => {
  it.each([
    [0, 'The server restarts in less than a minute'],
    [1, 'The server restarts in 1 minute'],
    [14, 'The server restarts in 14 minutes'],
  ])('restartSoon %i reads %j', (minutes, text) => {
    expect(TEXTS.en.band.restartSoon(minutes)).toBe(text);
  });

  it('puts "об" before eleven and "о" before other hours in Ukrainian', () => {
    expect(TEXTS.uk.band.restartAt('11:30')).toBe('перезапуск об 11:30');
    expect(TEXTS.uk.band.restartAt('12:30')).toBe('перезапуск о 12:30');
    expect(TEXTS.uk.band.restartAt('01:15')).toBe('перезапуск о 01:15');
  });

  it('writes the weather with its sign, sky and wind', () => {
    const weather = { temperature: -3, sky: 'SNOW' as const, wind: 4, observed_at: 0 };
    expect(weatherLine('en', weather)).toBe('\u22123° · snow · wind 4\u00a0m/s');
    expect(weatherLine('ru', { ...weather, temperature: 7, sky: 'CLEAR' })).toBe(
      '+7° · ясно · ветер 4\u00a0м/с',
    );
  });
});
