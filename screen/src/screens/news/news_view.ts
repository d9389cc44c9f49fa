// What the news screen shows, worked out from the snapshot's news state: the items in the screen's
// language, the phase, the notes line, rubrics and their upkeep, and the places of the cards.

import { formatDate, PAGE_TEXTS, type Language } from '../../texts';
import type { FeedState, NewsPost, NewsState } from '../../store';

// Points of the 2200-pixel map picture that stand in for a missing cover.
export const CROP_POINTS: readonly (readonly [number, number])[] = [
  [877, 625],
  [1007, 335],
  [1428, 918],
  [560, 760],
  [1750, 400],
  [300, 300],
  [1250, 650],
];

// The same id always lands on the same point, whatever else the list holds.
export function cropPoint(id: string): readonly [number, number] {
  let h = 7;
  for (const ch of id) h = (Math.imul(h, 31) + ch.charCodeAt(0)) >>> 0;
  return CROP_POINTS[h % CROP_POINTS.length]!;
}

export interface NewsItem {
  id: string;
  source: 'SITE' | 'STEAM';
  rubric: string;
  title: string;
  summary: string;
  fallback: boolean;
  date: string;
  body: string[];
  crop: readonly [number, number];
  // The cover's name; the screen asks the bridge for its address.
  cover: string | null;
  unread: boolean;
}

export function newsItems(
  language: Language,
  posts: readonly NewsPost[],
  nowSeconds: number = Date.now() / 1000,
  timeZone?: string,
): NewsItem[] {
  const t = PAGE_TEXTS[language].newsPage;
  return posts.map((post) => {
    const text = post[language];
    const site = post.source !== 'STEAM';
    return {
      id: post.id,
      source: post.source,
      rubric: site ? t.fromServer : t.fromDayz,
      title: text.title,
      summary: text.summary,
      fallback: text.fallback,
      date: formatDate(language, post.date, site, timeZone, nowSeconds),
      body: text.summary === '' ? [] : [text.summary],
      crop: cropPoint(post.id),
      cover: post.cover,
      unread: post.unread,
    };
  });
}

export type Phase = 'list' | 'loading' | 'failed' | 'empty';

function failed(feed: FeedState): boolean {
  return !feed.loaded && feed.problem !== null && feed.problem !== 'NO_KEY';
}

function waiting(feed: FeedState): boolean {
  return !feed.loaded && feed.problem === null;
}

export function newsPhase(news: NewsState | null, itemCount: number): Phase {
  if (itemCount > 0) return 'list';
  if (!news) return 'loading';
  const feeds = [news.site, news.steam];
  const someFailed = feeds.some(failed);
  if (feeds.some((f) => !f.loaded) && (news.loading || (feeds.some(waiting) && !someFailed))) return 'loading';
  if (someFailed) return 'failed';
  return 'empty';
}

export function updateNotes(language: Language, news: NewsState | null): string[] {
  const t = PAGE_TEXTS[language].newsPage;
  const notes: string[] = [];
  if (news?.site.problem === 'NEWER_VERSION') notes.push(t.updateForSite);
  if (news?.steam.problem === 'NEWER_VERSION') notes.push(t.updateForSteam);
  return notes;
}

export function failureNotes(language: Language, news: NewsState | null): string[] {
  if (!news || news.loading) return [];
  const t = PAGE_TEXTS[language].newsPage;
  const broken = (f: FeedState) => !f.loaded && f.problem !== null && f.problem !== 'NEWER_VERSION' && f.problem !== 'NO_KEY';
  const notes: string[] = [];
  if (broken(news.site)) notes.push(t.siteFailed);
  if (broken(news.steam)) notes.push(t.steamFailed);
  return notes;
}

export function notesLine(language: Language, news: NewsState | null): string {
  const t = PAGE_TEXTS[language].newsPage;
  const outdated = news !== null && [news.site, news.steam].some((f) => f.loaded && f.outdated);
  return [...(outdated ? [t.outdated] : []), ...updateNotes(language, news), ...failureNotes(language, news)].join(' · ');
}

export function rubricsOf(items: readonly NewsItem[]): string[] {
  return [...new Set(items.map((i) => i.rubric))];
}

// When the chosen rubric leaves the list, the one now at its place is chosen (or none).
export function keptRubric(before: readonly string[], after: readonly string[], chosen: string | null): string | null {
  if (chosen === null || after.includes(chosen)) return chosen;
  const at = before.indexOf(chosen);
  return at >= 0 ? (after[at] ?? null) : null;
}

export function unreadIds(items: readonly NewsItem[]): string[] {
  return items.filter((i) => i.unread).map((i) => i.id);
}

export interface FrontPage {
  lead: NewsItem | null;
  medium: NewsItem[];
  grid: NewsItem[];
}

export function frontPage(items: readonly NewsItem[]): FrontPage {
  return { lead: items[0] ?? null, medium: items.slice(1, 3), grid: items.slice(3, 7) };
}

export interface StoryPlace {
  index: number;
  total: number;
  next: NewsItem | null;
  // The first two other items, for the side column.
  others: NewsItem[];
}

export function storyPlace(items: readonly NewsItem[], id: string): StoryPlace | null {
  const index = items.findIndex((i) => i.id === id);
  if (index < 0) return null;
  return {
    index: index + 1,
    total: items.length,
    next: items[index + 1] ?? null,
    others: items.filter((i) => i.id !== id).slice(0, 2),
  };
}
