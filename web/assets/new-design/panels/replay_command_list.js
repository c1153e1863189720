// The command list of a loaded log. A log can hold tens of thousands of rows, so only the
// rows in view are in the page, at a fixed height over a spacer as tall as the whole list.
import { h } from '../core/dom.js';

const ROW_H = 24;
const OVERSCAN = 10;

// Virtual rows (the commands inside a compressed block) carry a text idx; steps an integer.
// Marks a test put into the log sit after the step they followed.
const isStep = (entry) => Number.isInteger(entry.idx);
const stepOf = (entry) => {
  if (isStep(entry)) return entry.idx;
  return entry.is_mark ? entry.after_step : entry.parent_idx;
};

/** First index in the ascending array a holding value, or -1. */
function indexIn(a, value) {
  let lo = 0;
  let hi = a.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (a[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return a[lo] === value ? lo : -1;
}

export class CommandList {
  /**
   * @param {HTMLElement} box  the scrolling element
   * @param {(row: number) => void} onSeek  gets a position in the full list
   */
  constructor(box, { follow, filter }, onSeek) {
    Object.assign(this, { box, follow, onSeek });
    this.rows = h('ol', { className: 'cmd-rows' });
    box.replaceChildren(this.rows);
    this.entries = [];
    this.stepRows = [];
    this.shown = [];
    this.expanded = new Set();
    this.needle = '';
    this.current = -1;
    this.firstTs = 0;
    this.scheduled = false;
    box.addEventListener('scroll', () => this._schedule());
    // opening the panel or resizing the page changes how many rows fit
    new ResizeObserver(() => this._schedule()).observe(box);
    box.addEventListener('click', (e) => this._click(e));
    filter.addEventListener('input', () => {
      this.needle = filter.value.trim().toLowerCase();
      this._layout();
    });
  }

  set(entries) {
    this.entries = entries;
    this.stepRows = [];
    entries.forEach((entry, row) => {
      if (isStep(entry)) this.stepRows[entry.idx] = row;
    });
    this.firstTs = entries[0]?.ts ?? 0;
    this.expanded.clear();
    this.box.scrollTop = 0;
    this._layout();
  }

  get stepCount() {
    return this.stepRows.length;
  }

  /** The row of a step in the full list; -1 for "before the first step". */
  rowOfStep(step) {
    return this.stepRows[step] ?? -1;
  }

  setCurrent(step) {
    if (step === this.current) return;
    this.current = step;
    if (this.follow.checked) this._reveal(this.rowOfStep(step));
    this._schedule();
  }

  _click(e) {
    const toggle = e.target.closest('[data-toggle]');
    if (toggle) {
      const idx = Number(toggle.dataset.toggle);
      if (!this.expanded.delete(idx)) this.expanded.add(idx);
      this._layout();
      return;
    }
    const row = e.target.closest('[data-row]');
    if (row) this.onSeek(Number(row.dataset.row));
  }

  _matches(entry) {
    if (this.needle === '') return true;
    return `${entry.op_name ?? ''} ${entry.explanation ?? ''}`.toLowerCase().includes(this.needle);
  }

  _layout() {
    this.shown = [];
    this.entries.forEach((entry, row) => {
      if (entry.is_virtual && !this.expanded.has(entry.parent_idx)) return;
      if (this._matches(entry)) this.shown.push(row);
    });
    this.rows.style.height = `${this.shown.length * ROW_H}px`;
    this._paint();
  }

  // Scroll only when the row has left the view, so a reader's scrolling is kept otherwise.
  _reveal(row) {
    const slot = indexIn(this.shown, row);
    if (slot < 0) return;
    const top = slot * ROW_H;
    const { scrollTop, clientHeight } = this.box;
    if (top < scrollTop || top + ROW_H > scrollTop + clientHeight) this.box.scrollTop = top - (clientHeight - ROW_H) / 2;
  }

  _schedule() {
    if (this.scheduled) return;
    this.scheduled = true;
    requestAnimationFrame(() => {
      this.scheduled = false;
      this._paint();
    });
  }

  _paint() {
    const first = Math.max(0, Math.floor(this.box.scrollTop / ROW_H) - OVERSCAN);
    const end = Math.min(this.shown.length, Math.ceil((this.box.scrollTop + this.box.clientHeight) / ROW_H) + OVERSCAN);
    const items = [];
    for (let slot = first; slot < end; slot++) items.push(this._item(slot, this.shown[slot]));
    this.rows.replaceChildren(...items);
  }

  _item(slot, row) {
    const entry = this.entries[row];
    const classes = ['cmd-row'];
    if (entry.is_virtual) classes.push('cmd-virtual');
    if (entry.is_mark) classes.push('cmd-mark');
    if (stepOf(entry) <= this.current) classes.push('cmd-played');
    const toggle = entry.is_container
      ? h('button', {
        type: 'button', className: 'cmd-toggle', dataset: { toggle: entry.idx },
        'aria-expanded': String(this.expanded.has(entry.idx)), 'aria-label': `Commands inside ${entry.idx}`,
      })
      : h('span', { className: 'cmd-toggle' });
    const time = typeof entry.ts === 'number' ? `+${(entry.ts - this.firstTs).toFixed(3)} s` : '';
    const item = h('li', {
      className: classes.join(' '), dataset: { idx: entry.idx },
      'aria-current': isStep(entry) && entry.idx === this.current ? 'true' : undefined,
    },
    toggle,
    h('button', { type: 'button', className: 'cmd-seek', dataset: { row }, title: entry.explanation ?? '' },
      h('span', { className: 'cmd-idx' }, entry.is_mark ? '◆' : String(entry.idx)),
      h('span', { className: 'cmd-op' }, entry.op_name ?? ''),
      h('span', { className: 'cmd-text' }, entry.explanation ?? ''),
      h('span', { className: 'cmd-time' }, time)));
    item.style.top = `${slot * ROW_H}px`;
    item.style.height = `${ROW_H}px`;
    return item;
  }
}
