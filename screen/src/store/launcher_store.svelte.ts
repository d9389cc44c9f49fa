// The page's one store of the launcher's state: the newest snapshot, the values the views derive
// from it, and every command a view may send (LauncherCommands). A failed command becomes one held
// error that the views show as a sentence; nothing here ever renders a value as HTML.

import { untrack } from 'svelte';
import { newer_snapshot } from './latest_snapshot';
import { startMark } from '../frame/start_marks';
import { NO_SHELL } from '../bridge/bridge';
import {
  commandErrorText,
  detectLanguage,
  HOME_TEXTS,
  normalizeLanguage,
  setLogPlace,
  TEXTS,
  type Language,
  type ModsBy,
  type ModsJob,
  type ModsJobItem,
  type Texts,
} from '../texts';
import { LauncherCommands, type ByHand } from './launcher_commands.svelte';
import facts from './launcher_facts.json';
import { PLACEHOLDER_MODS_JOB, PLACEHOLDER_READINESS } from './placeholders';
import type {
  A2sInfo,
  Checkup,
  LinkSummary,
  ModCheck,
  ModEntry,
  NewsState,
  Readiness,
  ServerEntry,
  Settings,
  SignIn,
  SignInPhase,
  Snapshot,
  VpnBypass,
} from './snapshot';
import { DEFAULT_DEPS, type StoreDeps } from './store_deps';
import type { WorldClock } from './world_clock';

export interface KnownSize {
  got: number;
  total: number;
}

// Seconds the page counts down, on its own, from the moment the restart warning turns on.
export const RESTART_COUNTDOWN_SECS = 15;

export interface SignInNote {
  text: string;
  address: string | null;  // the address to open by hand, which the text ends with
}

// How long a sign-in attempt waits for the site to send the player back: the launcher's own wait,
// which a test of the launcher holds to this file.
export const SIGN_IN_WAIT_MINUTES = Math.round(facts.sign_in_wait_seconds / 60);

const RUNNING_PHASES: ReadonlySet<SignInPhase | null> = new Set(['OPENING', 'BROWSER', 'BY_HAND']);

// Whether the attempt that the held address belongs to still runs, as far as the snapshot tells:
// it runs until the snapshot shows it past the browser's phases (or shows a later one).
function attemptRuns(signIn: SignIn | null, held: ByHand): boolean {
  if (signIn?.state === 'SIGNED_IN') return false;
  return (signIn?.attempt ?? 0) <= held.after || RUNNING_PHASES.has(signIn?.phase ?? null);
}

// The sign-in's sentence follows the attempt the snapshot shows: the address to open by hand while
// its attempt runs (or before the snapshot shows that attempt at all), how that attempt ended
// when it ended without a sign-in (its address no longer works), and nothing once signed in or
// when a sign-out stopped it. With no address held, only that the browser is being opened. The
// sentences that send the player back to the sign-in button name it as the home's reads.
export function signInNote(signIn: SignIn | null, held: ByHand | null, lang: Language): SignInNote | null {
  if (signIn?.state === 'SIGNED_IN') return null;
  const t = TEXTS[lang];
  const phase = signIn?.phase ?? null;
  if (!held) return phase === 'OPENING' ? { text: t.signInOpening, address: null } : null;
  if (attemptRuns(signIn, held)) return { text: t.signInByHand(held.address), address: held.address };
  const button = HOME_TEXTS[lang].steam;
  if (phase === 'EXPIRED') return { text: t.signInEnded.EXPIRED(SIGN_IN_WAIT_MINUTES, button), address: null };
  if (signIn?.problem) return { text: t.signInEnded[signIn.problem](button), address: null };
  return null;
}

// Field by field, as the launcher writes its records: a new answer of the server is any change.
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  const rb = b as Record<string, unknown>;
  const ra = a as Record<string, unknown>;
  return ka.every((k) => Object.prototype.hasOwnProperty.call(rb, k) && sameValue(ra[k], rb[k]));
}

// What a snapshot sets in the store, with what the store notes as each one arrives.
interface Received {
  snapshot: Snapshot | null;
  restartWarningAt: number;
  knownSizes: ReadonlyMap<string, KnownSize>;
  answeredAt: number;
  clock: WorldClock | null;
}

function sizeOf(item: ModsJobItem): KnownSize | null {
  return item.total > 0 ? { got: Math.min(item.downloaded, item.total), total: item.total } : null;
}

export class LauncherStore extends LauncherCommands {
  snapshot: Snapshot | null = $state.raw(null);
  clock: WorldClock | null = $state.raw(null);
  answeredAt = $state(0);
  restartWarningAt = $state(0);
  knownSizes: ReadonlyMap<string, KnownSize> = $state.raw(new Map());
  #connected = false;
  #stopFollower: (() => void) | null = null;
  #stopShown: (() => void) | null = null;
  // Received while the page was hidden and not yet shown by the views.
  #unseen: Received | null = null;
  readonly #deps: StoreDeps;

  constructor(deps: Partial<StoreDeps> = {}) {
    const full = { ...DEFAULT_DEPS, ...deps };
    super(full.bridge);
    this.#deps = full;
  }

  get connected(): boolean {
    return this.#connected;
  }

  // ---- derived values ----

  get settings(): Settings | null {
    return this.snapshot?.settings ?? null;
  }

  get lang(): Language {
    const chosen = this.settings?.language;
    return chosen ? normalizeLanguage(chosen) : detectLanguage(this.#deps.preferredLanguages());
  }

  get t(): Texts {
    return TEXTS[this.lang];
  }

  get chosenLang(): Language | null {
    return this.settings?.language ?? null;
  }

  get servers(): ServerEntry[] {
    return this.snapshot?.servers ?? [];
  }

  get server(): ServerEntry | null {
    const id = this.settings?.server_id;
    return this.servers.find((s) => s.id === id) ?? null;
  }

  get profileName(): string | null {
    return this.settings?.profile_name ?? null;
  }

  get ready(): Readiness {
    const readiness = this.snapshot?.readiness;
    const id = this.server?.id ?? '';
    return readiness && readiness.server_id === id ? readiness : PLACEHOLDER_READINESS;
  }

  get mods(): ModEntry[] {
    return this.ready.mods;
  }

  get modsReady(): number {
    return this.ready.mods.filter((m) => m.state === 'READY').length;
  }

  get modsBy(): ModsBy {
    const ready = this.ready;
    if (ready.passport.kind !== 'ACCEPTED') return 'UNSIGNED';
    const settings = this.settings;
    const missing = ready.mods.some((m) => m.state === 'MISSING');
    if (settings && (settings.auto_download_mods === false || (settings.mods_consent !== true && missing)))
      return 'ASK';
    const pending = ready.mods.some(
      (m) =>
        m.state === 'MISSING' ||
        m.state === 'DOWNLOADING' ||
        m.state === 'UPDATE_PENDING' ||
        m.state === 'UNKNOWN',
    );
    return pending ? 'LAUNCHER' : 'MISMATCH';
  }

  get modsJob(): ModsJob {
    return this.snapshot?.mods_job ?? PLACEHOLDER_MODS_JOB;
  }

  get modsPercent(): number | null {
    const items = (this.snapshot?.mods_job?.items ?? []).filter((i) => i.phase !== 'FAILED');
    let got = 0;
    let total = 0;
    for (const item of items) {
      const size = sizeOf(item) ?? this.knownSizes.get(item.id) ?? null;
      if (!size) {
        if (item.phase === 'DONE') continue;
        return null;
      }
      total += size.total;
      got += item.phase === 'DONE' ? size.total : size.got;
    }
    return total > 0 ? Math.min(100, Math.floor((got * 100) / total)) : null;
  }

  progressOf(id: string): ModsJobItem | null {
    return this.snapshot?.mods_job?.items.find((i) => i.id === id) ?? null;
  }

  get news(): NewsState | null {
    return this.snapshot?.news ?? null;
  }

  get signIn(): SignIn | null {
    return this.snapshot?.sign_in ?? null;
  }

  protected get signInAttempt(): number {
    return untrack(() => this.snapshot?.sign_in?.attempt ?? 0);
  }

  protected signInRuns(held: ByHand): boolean {
    return untrack(() => attemptRuns(this.signIn, held));
  }

  // What the sign-in the player started says in the reason line, or null.
  get signInNote(): SignInNote | null {
    return signInNote(this.signIn, this.openByHand, this.lang);
  }

  // The held failure as the user reads it, else the sign-in's note, or null.
  get error(): string | null {
    return this.failureText ?? this.signInNote?.text ?? null;
  }

  // The held failure alone, as the user reads it, for views that show the sign-in's note apart.
  get failureText(): string | null {
    const failure = this.failure;
    return failure ? commandErrorText(this.lang, failure.value, this.server?.name ?? '') : null;
  }

  // The sign-in address that the held error's text ends with, or null.
  get errorAddress(): string | null {
    return this.failure ? null : (this.signInNote?.address ?? null);
  }

  get antivirus(): boolean {
    return this.snapshot?.launch_problem?.code === 'ANTIVIRUS_BLOCKED';
  }

  get autoRestartSteam(): boolean {
    return this.settings?.steam_restart_auto ?? false;
  }

  // Seconds left before the automatic Steam restart, or null while no warning is on.
  restartIn(now: number = this.#deps.now()): number | null {
    if (this.restartWarningAt === 0) return null;
    return Math.max(0, Math.ceil(RESTART_COUNTDOWN_SECS - (now - this.restartWarningAt) / 1000));
  }

  get restartOffer(): boolean {
    const snap = this.snapshot;
    const settings = this.settings;
    if (!snap || !settings) return false;
    const job = this.modsJob;
    if (
      settings.steam_restart_auto === true ||
      snap.steam_restarting ||
      snap.steam_restart_warning ||
      this.ready.notice.code !== 'MODS_UPDATE_PENDING' ||
      job.running ||
      job.steam_starting
    )
      return false;
    return !job.supported || job.items.length > 0 || job.problem !== null;
  }

  get autoDownloadMods(): boolean {
    return this.settings?.auto_download_mods ?? true;
  }

  get modCheck(): ModCheck | null {
    return this.snapshot?.mod_check ?? null;
  }

  get lastLink(): LinkSummary | null {
    return this.snapshot?.last_link ?? null;
  }

  get checkup(): Checkup | null {
    return this.snapshot?.checkup ?? null;
  }

  get autoUpdate(): boolean {
    return this.settings?.auto_update ?? false;
  }

  get ruRelay(): boolean {
    return this.settings?.ru_relay ?? false;
  }

  get ruRelayAvailable(): boolean {
    return this.snapshot?.launcher?.ru_relay_available ?? false;
  }

  get battleyeRelaySupported(): boolean {
    return this.snapshot?.launcher?.battleye_relay_supported ?? false;
  }

  get battleyeRelayActive(): boolean {
    return this.snapshot?.launcher?.battleye_relay_active ?? false;
  }

  get battleyeRelayManaged(): boolean {
    return this.snapshot?.launcher?.battleye_relay_managed ?? false;
  }

  get vpnBypass(): boolean {
    return this.settings?.vpn_bypass ?? false;
  }

  get vpnBypassSupported(): boolean {
    return this.snapshot?.launcher?.vpn_bypass_supported ?? false;
  }

  get vpnBypassState(): VpnBypass | null {
    return this.snapshot?.launcher?.vpn_bypass ?? null;
  }

  // ---- connecting and receiving ----

  // Starts following the launcher; only the first call does anything. Resolves once the first
  // snapshot was asked for (or the attempt failed); never rejects.
  async connect(): Promise<void> {
    if (this.#connected) return;
    this.#connected = true;
    const { bridge } = this.#deps;
    const listening = bridge.listen<unknown>('snapshot', (envelope) => this.receive(envelope.payload));
    this.#stopShown = this.#deps.visibility.onShown(() => this.#showUnseen());
    this.#followLanguage();
    try {
      await listening;
    } catch (e) {
      // Without the listener, an answer to get_snapshot would be the last snapshot ever seen.
      this.fail(e);
      return;
    }
    try {
      this.receive(await bridge.invoke<unknown>('get_snapshot'));
    } catch (e) {
      this.fail(e);
    }
  }

  // The one step every snapshot passes, whichever road it came by. What the store notes as a
  // snapshot arrives (when a warning turned on, sizes a job told, when the server answered) is
  // noted at once; while the page is hidden the views are left alone, and follow in one step once
  // it shows.
  receive(got: unknown): void {
    const was = this.#unseen ?? this.#shown();
    const held = was.snapshot;
    const next = newer_snapshot<Snapshot>(held, got);
    if (!next) return;
    if (!held) startMark('snapshot');
    const now = this.#deps.now();
    const r: Received = { ...was, snapshot: next };

    if (!next.steam_restart_warning) r.restartWarningAt = 0;
    else if (!held?.steam_restart_warning) r.restartWarningAt = now;

    const job = next.mods_job;
    if (!job || !job.running) {
      if (r.knownSizes.size > 0) r.knownSizes = new Map();
    } else {
      const sizes = new Map(r.knownSizes);
      for (const item of job.items) {
        const size = sizeOf(item);
        if (size) sizes.set(item.id, size);
      }
      r.knownSizes = sizes;
    }

    const before: A2sInfo | null = held?.readiness?.server ?? null;
    const after: A2sInfo | null = next.readiness?.server ?? null;
    if (!after) {
      r.clock = null;
    } else if (!sameValue(before, after)) {
      r.answeredAt = now;
      const sameServer = held !== null && held.settings?.server_id === next.settings?.server_id;
      r.clock = this.#deps.rebaseClock(sameServer ? r.clock : null, after.world_time ?? null, now);
    }

    // The first snapshot is shown at once: the page's start waits for it.
    if (held !== null && this.#deps.visibility.hidden()) {
      this.#unseen = r;
      return;
    }
    this.#unseen = null;
    this.#show(r);
  }

  // What the views show now.
  #shown(): Received {
    return untrack(() => ({
      snapshot: this.snapshot,
      restartWarningAt: this.restartWarningAt,
      knownSizes: this.knownSizes,
      answeredAt: this.answeredAt,
      clock: this.clock,
    }));
  }

  #show(r: Received): void {
    this.restartWarningAt = r.restartWarningAt;
    this.knownSizes = r.knownSizes;
    this.answeredAt = r.answeredAt;
    this.clock = r.clock;
    this.snapshot = r.snapshot;
    const launcher = r.snapshot?.launcher;
    setLogPlace(launcher?.log_elsewhere ?? null, launcher?.log_lost ?? false);
  }

  #showUnseen(): void {
    const unseen = this.#unseen;
    this.#unseen = null;
    if (unseen) this.#show(unseen);
  }

  // Tells the tray the shown language now and on every change. The tray is a nicety: a failure
  // is only logged, and not at all when the launcher is absent, which connecting holds already.
  #followLanguage(): void {
    const { bridge } = this.#deps;
    const send = (language: Language) => {
      bridge.invoke('set_tray_language', { language }).catch((e) => {
        if (e !== NO_SHELL) console.error('tray: setting its language failed', e);
      });
    };
    let sent = untrack(() => this.lang);
    send(sent);
    this.#stopFollower = $effect.root(() => {
      $effect(() => {
        const language = this.lang;
        if (language === sent) return;
        sent = language;
        send(language);
      });
    });
  }

  // Only for tests that make many stores: stops the language follower.
  dispose(): void {
    this.#stopFollower?.();
    this.#stopFollower = null;
    this.#stopShown?.();
    this.#stopShown = null;
  }
}
