// Sends a stream of values (slider drags, pointer drags) one request at a time, skipping
// values that were overtaken while a request was in flight: the server gets the newest
// state without a queue of stale ones.

export class LatestSender {
  /** @param {(value: any) => Promise<void>} send */
  constructor(send) {
    this.send = send;
    this.pending = undefined;
    this.busy = false;
  }

  push(value) {
    this.pending = value;
    if (!this.busy) this._drain();
  }

  async _drain() {
    this.busy = true;
    while (this.pending !== undefined) {
      const value = this.pending;
      this.pending = undefined;
      await this.send(value);
    }
    this.busy = false;
  }
}
