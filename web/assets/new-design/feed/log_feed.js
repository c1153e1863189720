// The simulator's debug log, one text line per WebSocket message from /view_logs.
// The channel has no history, so a reconnect simply continues with new lines.

const RETRY_MS = 3000;

export class LogFeed {
  /**
   * @param {(line: string) => void} onLine
   * @param {(connected: boolean) => void} onState
   */
  constructor(onLine, onState) {
    this.onLine = onLine;
    this.onState = onState;
  }

  start() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const socket = new WebSocket(`${scheme}//${location.host}/view_logs`);
    socket.onopen = () => this.onState(true);
    socket.onmessage = (event) => {
      if (typeof event.data === 'string') this.onLine(event.data);
    };
    socket.onclose = () => {
      this.onState(false);
      setTimeout(() => this.start(), RETRY_MS);
    };
  }
}
