// Scene documents from the simulator: pushed over the /view WebSocket, or polled from
// /api/scene_snapshot while the socket is down or silent. The socket is retried every few
// seconds, so a restarted simulator is picked up again without a page reload.

const RETRY_MS = 3000;
const SILENCE_MS = 2500;
const POLL_MS = 66;
const POLL_FAILED_MS = 1000;

export class SceneFeed {
  /**
   * @param {(text: string) => void} onText  one JSON document as received
   * @param {(state: 'connecting'|'live'|'polling'|'offline') => void} onState
   */
  constructor(onText, onState) {
    this.onText = onText;
    this.onState = onState;
    this.state = '';
    this.socket = null;
    this.lastFrameAt = 0;
    this.polling = false;
  }

  start() {
    this._setState('connecting');
    this._connect();
    setInterval(() => this._watch(), 1000);
  }

  _setState(state) {
    if (state === this.state) return;
    this.state = state;
    this.onState(state);
  }

  _connect() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    let socket;
    try {
      socket = new WebSocket(`${scheme}//${location.host}/view`);
    } catch {
      this._fallBack();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      this.lastFrameAt = performance.now();
      this.polling = false;
      this._setState('live');
    };
    socket.onmessage = (event) => {
      this.lastFrameAt = performance.now();
      if (typeof event.data === 'string') this.onText(event.data);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this._fallBack();
    };
  }

  _fallBack() {
    setTimeout(() => this._connect(), RETRY_MS);
    if (!this.polling) {
      this.polling = true;
      this._poll();
    }
  }

  // A socket that stays open but sends nothing is as good as closed.
  _watch() {
    if (this.socket?.readyState === WebSocket.OPEN && performance.now() - this.lastFrameAt > SILENCE_MS) {
      this.socket.close();
    }
  }

  async _poll() {
    while (this.polling) {
      let wait = POLL_MS;
      try {
        const res = await fetch('/api/scene_snapshot', { cache: 'no-store' });
        if (!res.ok) throw new Error(`HTTP ${res.status}`);
        const text = await res.text();
        if (this.polling) {
          this._setState('polling');
          this.onText(text);
        }
      } catch {
        if (this.polling) this._setState('offline');
        wait = POLL_FAILED_MS;
      }
      await new Promise((resolve) => setTimeout(resolve, wait));
    }
  }
}
