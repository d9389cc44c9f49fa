import { describe, expect, it } from 'vitest';
import type { FeedState, LocalText, NewsPost, NewsState } from '../../store';
import {
  CROP_POINTS,
  cropPoint,
  frontPage,
  keptRubric,
  newsItems,
  newsPhase,
  notesLine,
  failureNotes,
  rubricsOf,
  storyPlace,
  unreadIds,
} from './news_view';

function text(title: string, fallback = false): LocalText {
  return { title, summary: `${title} summary`, fallback };
}

function post(id: string, over: Partial<NewsPost> = {}): NewsPost {
  const local = text(`title ${id}`);
  return {
    id,
    source: 'SITE',
    date: 1767225600,
    cover: null,
    unread: false,
    en: local,
    ru: text(`заголовок ${id}`),
    uk: local,
    pl: local,
    cs: local,
    de: local,
    ...over,
  };
}

const loaded: FeedState = { loaded: true, outdated: false, problem: null };
const waiting: FeedState = { loaded: false, outdated: false, problem: null };
const broken = (problem: string): FeedState => ({ loaded: false, outdated: false, problem });

function state(site: FeedState, steam: FeedState, loading = false, posts: NewsPost[] = []): NewsState {
  return { posts, site, steam, loading };
}

describe('crop point', () => {
  it('follows the hash of the id over the seven points', () => {
    // h = 7·31 + 97 = 314 for "a"; 314 mod 7 = 6.
    expect(cropPoint('a')).toEqual(CROP_POINTS[6]);
    expect(cropPoint('')).toEqual(CROP_POINTS[0]);
    // A long id wraps h past 2³² and must still give a point.
    expect(CROP_POINTS).toContainEqual(cropPoint('site-2025-10-14-' + 'x'.repeat(200)));
  });

  it('gives the same id the same point and spreads ids over several', () => {
    const ids = Array.from({ length: 40 }, (_, k) => `post-${k}`);
    expect(ids.map(cropPoint)).toEqual(ids.map(cropPoint));
    expect(new Set(ids.map((id) => CROP_POINTS.indexOf(cropPoint(id)))).size).toBeGreaterThan(3);
  });

  it('takes one code unit for a character outside the basic plane', () => {
    // "😀" is two UTF-16 units; only its first (0xd83d) counts.
    const h = (7 * 31 + 0xd83d) % 7;
    expect(cropPoint('😀')).toEqual(CROP_POINTS[h]);
  });
});

describe('phase and notes', () => {
  const rows: [string, NewsState | null, number, string, string][] = [
    ['no news state', null, 0, 'loading', ''],
    ['both loaded, no posts', state(loaded, loaded), 0, 'empty', ''],
    ['one failed, posts shown', state(loaded, broken('HTTP')), 2, 'list', 'DayZ news did not load'],
    ['one failed, one still waiting', state(waiting, broken('HTTP')), 0, 'failed', 'DayZ news did not load'],
    ['both waiting', state(waiting, waiting), 0, 'loading', ''],
    ['loading flag with a failed feed', state(waiting, broken('HTTP'), true), 0, 'loading', ''],
    [
      'newer format',
      state(broken('NEWER_VERSION'), loaded),
      0,
      'failed',
      "The server's news uses a newer format: update the launcher to see it",
    ],
    ['no key is silent', state(broken('NO_KEY'), loaded), 0, 'empty', ''],
    [
      'out of date before the rest',
      state({ ...loaded, outdated: true }, broken('HTTP')),
      1,
      'list',
      'The news could not be refreshed — showing the last copy, it may be out of date · DayZ news did not load',
    ],
  ];
  it.each(rows)('%s', (_label, news, count, phase, notes) => {
    expect(newsPhase(news, count)).toBe(phase);
    expect(notesLine('en', news)).toBe(notes);
  });

  it('offers a retry only for failures that a refresh can mend', () => {
    expect(failureNotes('en', state(broken('NEWER_VERSION'), loaded))).toEqual([]);
    expect(failureNotes('en', state(broken('HTTP'), loaded))).toEqual(["The server's news did not load"]);
  });
});

describe('items', () => {
  it('are in snapshot order in the screen language, with the time for site posts only', () => {
    const items = newsItems(
      'en',
      [post('s1', { source: 'STEAM', unread: true, cover: 'c-0123456789abcdef' }), post('w1', { en: { title: 'T', summary: '', fallback: true } })],
      1767225600,
      'UTC',
    );
    expect(items.map((i) => [i.id, i.rubric, i.date, i.body.length, i.unread, i.fallback])).toEqual([
      ['s1', 'DayZ · Steam', '1 Jan', 1, true, false],
      ['w1', 'Server', '1 Jan, 00:00', 0, false, true],
    ]);
    expect(newsItems('ru', [post('x')])[0]!.title).toBe('заголовок x');
  });

  it('fill the front page: lead, two medium, then at most four grid cards', () => {
    const layout = (n: number) => {
      const f = frontPage(newsItems('en', Array.from({ length: n }, (_, k) => post(`p${k}`))));
      return [f.lead ? 1 : 0, f.medium.length, f.grid.length];
    };
    expect(layout(1)).toEqual([1, 0, 0]);
    expect(layout(4)).toEqual([1, 2, 1]);
    expect(layout(7)).toEqual([1, 2, 4]);
    expect(layout(8)).toEqual([1, 2, 4]);
  });

  it('mark all in item order', () => {
    const items = newsItems('en', [post('a', { unread: true }), post('b'), post('c', { unread: true })]);
    expect(unreadIds(items)).toEqual(['a', 'c']);
    expect(unreadIds(newsItems('en', [post('b')]))).toEqual([]);
  });

  it('place a story among all items', () => {
    const items = newsItems('en', [post('a'), post('b'), post('c')]);
    expect(storyPlace(items, 'a')).toMatchObject({ index: 1, total: 3, next: { id: 'b' } });
    expect(storyPlace(items, 'c')?.next).toBeNull();
    expect(storyPlace(items, 'b')?.others.map((i) => i.id)).toEqual(['a', 'c']);
    expect(storyPlace(items, 'gone')).toBeNull();
  });
});

describe('rubrics', () => {
  it('are distinct in order of first appearance', () => {
    const items = newsItems('en', [post('a', { source: 'STEAM' }), post('b'), post('c', { source: 'STEAM' })]);
    expect(rubricsOf(items)).toEqual(['DayZ · Steam', 'Server']);
  });

  it.each<[string, string[], string[], string | null, string | null]>([
    ['kept while present', ['A', 'B'], ['A', 'B'], 'B', 'B'],
    ['moves to the one now at its place', ['A', 'B'], ['B'], 'A', 'B'],
    ['none when nothing is at its place', ['A', 'B'], ['A'], 'B', null],
    ['none stays none', ['A'], [], null, null],
  ])('%s', (_label, before, after, chosen, kept) => {
    expect(keptRubric(before, after, chosen)).toBe(kept);
  });
});
