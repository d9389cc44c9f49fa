// The anti-cheat relay button: not a staged edit but a command sent at once, held while it runs so
// that a second press cannot send a second, opposite command.

export class RelaySwitch {
  busy = $state(false);
  readonly #send: (on: boolean) => Promise<boolean>;

  constructor(send: (on: boolean) => Promise<boolean>) {
    this.#send = send;
  }

  async press(active: boolean, managed: boolean): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    try {
      await this.#send(!(active || managed));
    } finally {
      this.busy = false;
    }
  }
}
