// Every command a view may send to the launcher, and the one held failure that a failed command
// leaves; the store shows it as a sentence.

import type { Bridge } from '../bridge/bridge';
import type { CommandCall } from '../bridge/commands';
import type { Fix, Language } from '../texts';
import { copyText } from './clipboard';

export type CommunityPlace = 'INVITE' | 'SUPPORT';

function isProblemValue(value: unknown): boolean {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { code?: unknown }).code === 'string'
  );
}

// The sign-in address the launcher could not open in a browser, for the player to open by hand,
// with the number of the last sign-in attempt the page knew of when it asked for the sign-in: the
// address belongs to the first attempt after that one.
export interface ByHand {
  address: string;
  after: number;
}

export abstract class LauncherCommands {
  #failure: { value: unknown } | null = $state.raw(null);
  #openByHand: ByHand | null = $state.raw(null);
  // Counts the sign-ins sent: only the last one's answer is kept.
  #signIns = 0;
  readonly #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  // The language the launcher is to answer in.
  abstract get lang(): Language;

  // The number of the last sign-in attempt the snapshot shows (0 before the first).
  protected abstract get signInAttempt(): number;

  // Whether the attempt that an address to open by hand belongs to still runs, by the snapshot.
  protected abstract signInRuns(held: ByHand): boolean;

  protected get failure(): { value: unknown } | null {
    return this.#failure;
  }

  get openByHand(): ByHand | null {
    return this.#openByHand;
  }

  // The held failure as the command gave it.
  get errorValue(): unknown {
    return this.#failure?.value ?? null;
  }

  // ---- failures ----

  protected fail(value: unknown): void {
    if (!isProblemValue(value)) console.error(value);
    this.#failure = { value };
  }

  // Drops the held failure, and the sign-in's address once its attempt has ended (the sentence that
  // says so then goes): while the attempt runs, its address is the one way to sign in.
  clearError(): void {
    this.#failure = null;
    const held = this.#openByHand;
    if (held && !this.signInRuns(held)) this.#openByHand = null;
  }

  // Clears the held error, sends the command, and tells whether it worked. No busy flag and no
  // queue: views that must not send twice guard themselves.
  async #wrap(...call: CommandCall): Promise<boolean> {
    this.clearError();
    const signIn = call[0] === 'sign_in' ? { count: ++this.#signIns, after: this.signInAttempt } : null;
    // A new sign-in stops the one before it: its address no longer works.
    if (signIn) this.#openByHand = null;
    try {
      const answer = await this.#bridge.invoke(...call);
      if (signIn && signIn.count === this.#signIns && typeof answer === 'string')
        this.#openByHand = { address: answer, after: signIn.after };
      return true;
    } catch (e) {
      this.fail(e);
      return false;
    }
  }

  // ---- commands ----

  async refreshNews(force = false): Promise<void> {
    try {
      await this.#bridge.invoke('refresh_news', { force });
    } catch {
      // The news loop tries again on its own.
    }
  }

  markNewsRead(ids: string[]) {
    return this.#wrap('mark_news_read', { ids });
  }
  openNews(id: string) {
    return this.#wrap('open_news', { id, language: this.lang });
  }
  startSignIn() {
    return this.#wrap('sign_in', { language: this.lang });
  }
  signOut() {
    return this.#wrap('sign_out');
  }
  selectServer(id: string) {
    return this.#wrap('select_server', { id });
  }
  setProfileName(name: string | null) {
    return this.#wrap('set_profile_name', { name });
  }
  // null clears the user's choice, so that the system's language applies again.
  setLanguage(language: Language | null) {
    return this.#wrap('set_language', { language });
  }
  launch() {
    return this.#wrap('launch');
  }
  startSteam() {
    return this.#wrap('start_steam');
  }
  restartSteam() {
    return this.#wrap('restart_steam');
  }
  declineSteamRestart() {
    return this.#wrap('decline_steam_restart');
  }
  setAutoRestartSteam(on: boolean) {
    return this.#wrap('set_auto_restart_steam', { on });
  }
  downloadMods() {
    return this.#wrap('download_mods');
  }
  setAutoDownloadMods(on: boolean) {
    return this.#wrap('set_auto_download_mods', { on });
  }
  openWorkshop(modId: string) {
    return this.#wrap('open_workshop', { modId });
  }
  checkConnection() {
    return this.#wrap('check_connection');
  }
  fixAsAdmin(fix: Fix) {
    return this.#wrap('fix_as_admin', { fix });
  }
  checkModFiles(modId: string) {
    return this.#wrap('check_mod_files', { modId });
  }
  redownloadMod(modId: string) {
    return this.#wrap('redownload_mod', { modId });
  }
  openCommunity(place: CommunityPlace) {
    return this.#wrap('open_community', { place });
  }
  validateGame() {
    return this.#wrap('validate_game');
  }
  openDownloads() {
    return this.#wrap('open_downloads');
  }
  openLog() {
    return this.#wrap('open_log');
  }
  // Offered by no view; kept so that the command surface stays complete.
  openConfig() {
    return this.#wrap('open_config');
  }
  installUpdate() {
    return this.#wrap('install_update');
  }
  checkUpdate() {
    return this.#wrap('check_update');
  }
  setAutoUpdate(on: boolean) {
    return this.#wrap('set_auto_update', { on });
  }
  setRuRelay(on: boolean) {
    return this.#wrap('set_ru_relay', { on });
  }
  setBattleyeRelay(on: boolean) {
    return this.#wrap('set_battleye_relay', { on });
  }
  setVpnBypass(on: boolean) {
    return this.#wrap('set_vpn_bypass', { on });
  }

  // Copies the diagnostics report: true when it reached the clipboard, the report text itself
  // when no way to copy worked (so the caller can show it), null when the launcher gave none.
  async copyDiagnostics(): Promise<true | string | null> {
    this.#failure = null;
    let report: unknown;
    try {
      report = await this.#bridge.invoke('get_diagnostics');
    } catch (e) {
      this.fail(e);
      return null;
    }
    if (typeof report !== 'string') {
      this.fail(report);
      return null;
    }
    return (await copyText(report)) ? true : report;
  }
}
