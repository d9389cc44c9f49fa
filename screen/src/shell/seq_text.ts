// The snapshot sequence number as the page shows it while the full screens are not there yet.
export function seq_text(seq: number | null): string {
  return seq === null ? 'waiting for the launcher' : `seq ${seq}`;
}
