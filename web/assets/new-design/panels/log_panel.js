// Live debug log with a filter. At most MAX_LINES lines are kept; new lines are added to
// the page once per animation frame, so a chatty log does not cost a layout per line.
import { h, setText } from '../core/dom.js';

const MAX_LINES = 1000;

export class LogPanel {
  constructor({ list, filter, follow, clear, count, state }) {
    Object.assign(this, { list, filter, follow, count, state });
    this.lines = [];
    this.pending = [];
    this.scheduled = false;
    this.needle = '';
    filter.addEventListener('input', () => {
      this.needle = filter.value.trim().toLowerCase();
      this._rebuild();
    });
    clear.addEventListener('click', () => {
      this.lines = [];
      this.pending = [];
      this._rebuild();
    });
  }

  setConnected(connected) {
    setText(this.state, connected ? 'live' : 'offline');
    this.state.dataset.state = connected ? 'ok' : 'idle';
  }

  add(line) {
    this.pending.push(line);
    if (this.pending.length > MAX_LINES) this.pending.shift();
    if (!this.scheduled) {
      this.scheduled = true;
      requestAnimationFrame(() => this._flush());
    }
  }

  _matches(line) {
    return this.needle === '' || line.toLowerCase().includes(this.needle);
  }

  _flush() {
    this.scheduled = false;
    const fresh = this.pending;
    this.pending = [];
    this.lines.push(...fresh);
    const dropped = Math.max(0, this.lines.length - MAX_LINES);
    if (dropped) this.lines.splice(0, dropped);
    const shown = fresh.filter((line) => this._matches(line));
    this.list.append(...shown.map((line) => h('li', {}, line)));
    while (this.list.childElementCount > MAX_LINES) this.list.firstElementChild.remove();
    this._finish();
  }

  _rebuild() {
    this.list.replaceChildren(...this.lines.filter((line) => this._matches(line)).map((line) => h('li', {}, line)));
    this._finish();
  }

  _finish() {
    const shown = this.list.childElementCount;
    setText(this.count, this.needle ? `${shown} of ${this.lines.length} lines match` : `${this.lines.length} lines (last ${MAX_LINES} kept)`);
    if (this.follow.checked) this.list.scrollTop = this.list.scrollHeight;
  }
}
