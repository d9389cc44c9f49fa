// Where the details of a failure are, as the newest snapshot tells: while the launcher's log cannot
// be written, the failure sentences name the log that took its lines, or say that none could.

export interface LogPlace {
  elsewhere: string | null;
  lost: boolean;
}

export const logPlace: LogPlace = $state({ elsewhere: null, lost: false });

export function setLogPlace(elsewhere: string | null, lost: boolean): void {
  logPlace.elsewhere = elsewhere;
  logPlace.lost = lost;
}
