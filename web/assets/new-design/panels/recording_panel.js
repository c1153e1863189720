// Session recording: start and stop it, and manage the log files in logs/. A row is in one
// of three modes (plain, renaming, confirming a delete); the list is rebuilt from the
// newest listing whenever that or a mode changes.
import { h, setText } from '../core/dom.js';
import { getJson, postJson } from '../core/api.js';
import { report } from '../core/notify.js';

const UNITS = ['B', 'kB', 'MB', 'GB'];

function formatSize(bytes) {
  let value = Math.max(0, Number(bytes) || 0);
  let unit = 0;
  while (value >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit++;
  }
  return unit === 0 ? `${value} B` : `${value.toFixed(1)} ${UNITS[unit]}`;
}

const formatDate = (seconds) => new Date(seconds * 1000).toLocaleString(undefined, { dateStyle: 'short', timeStyle: 'short' });

const rowButton = (label, ariaLabel, onClick, extra = {}) =>
  h('button', { type: 'button', className: 'btn btn-ghost btn-small', 'aria-label': ariaLabel, onclick: onClick, ...extra }, label);

export class RecordingPanel {
  /**
   * @param {object} els  toggle, active, refresh, list
   * @param {(entry: object) => void} onLoad  hands a listed log to the replay panel
   */
  constructor({ toggle, active, refresh, list }, onLoad) {
    Object.assign(this, { toggle, active, list, onLoad });
    this.files = [];
    this.mode = { name: null, kind: null };
    this.activeLog = null;
    this.recording = false;
    this.requestSeq = 0;
    toggle.addEventListener('click', () => this._toggleRecording());
    refresh.addEventListener('click', () => this.refresh());
  }

  update(doc) {
    this.recording = doc.stats?.isRecording === true;
    setText(this.toggle, this.recording ? 'Stop' : 'Record');
    this.toggle.setAttribute('aria-pressed', String(this.recording));
    const activeLog = doc.activeLog ?? '';
    setText(this.active, activeLog || 'Not recording');
    if (activeLog !== this.activeLog) {
      this.activeLog = activeLog;
      this.refresh();
    }
  }

  async refresh() {
    // only the newest listing may land, whatever order the replies come in
    const seq = ++this.requestSeq;
    const reply = await getJson('/api/command_logs');
    if (seq !== this.requestSeq) return;
    if (!report(reply)) return;
    this.files = Array.isArray(reply.body) ? reply.body : [];
    this._render();
  }

  async _toggleRecording() {
    const reply = await postJson(this.recording ? '/api/record/stop' : '/api/record/start');
    if (report(reply)) this.refresh();
  }

  _setMode(name, kind) {
    this.mode = { name, kind };
    this._render();
  }

  async _act(path, body, success) {
    const reply = await postJson(path, body);
    report(reply, success);
    this.mode = { name: null, kind: null };
    await this.refresh();
  }

  _render() {
    if (this.files.length === 0) {
      this.list.replaceChildren(h('li', { className: 'muted' }, 'No session logs'));
      return;
    }
    this.list.replaceChildren(...this.files.map((file) => this._row(file)));
    this.list.querySelector('[data-autofocus]')?.focus();
  }

  _row(file) {
    const editing = this.mode.name === file.name ? this.mode.kind : null;
    const head = editing === 'rename' ? this._renameForm(file) : h('strong', { className: 'log-file-name' }, file.name);
    const marker = file.protected ? h('span', { className: 'pill pill-small', dataset: { state: 'ok' } }, 'Protected') : null;
    const meta = h('span', { className: 'log-file-meta muted' },
      `${formatSize(file.size)} · ${file.commands} commands · ${formatDate(file.modified)}`);
    const actions = editing === 'delete' ? this._confirmDelete(file) : this._actions(file);
    return h('li', { className: 'log-file', dataset: { name: file.name } }, head, h('div', { className: 'log-file-info' }, meta, marker), actions);
  }

  _actions(file) {
    const { name } = file;
    const writing = name === this.activeLog;
    return h('div', { className: 'log-file-actions' },
      rowButton('Load', `Load ${name}`, () => this.onLoad(file)),
      rowButton('Rename', `Rename ${name}`, () => this._setMode(name, 'rename')),
      rowButton(file.protected ? 'Unprotect' : 'Protect', `${file.protected ? 'Unprotect' : 'Protect'} ${name}`,
        () => this._act('/api/logs/protect', { name, protect: !file.protected })),
      // the server keeps protected logs and the one being written; say so before a click
      rowButton('Delete', `Delete ${name}`, () => this._setMode(name, 'delete'), {
        disabled: file.protected || writing,
        title: file.protected ? 'Protected logs are kept' : writing ? 'This log is being written' : undefined,
      }),
      rowButton('Reveal', `Reveal ${name}`, async () => report(await postJson('/api/logs/reveal', { name }))));
  }

  _confirmDelete({ name }) {
    return h('div', { className: 'log-file-actions', role: 'group', 'aria-label': `Delete ${name}?` },
      h('span', { className: 'log-file-question' }, 'Delete this log?'),
      h('button', {
        type: 'button', className: 'btn btn-small btn-danger', 'aria-label': `Confirm delete ${name}`, dataset: { autofocus: '' },
        onclick: () => this._act('/api/logs/delete', { name }, `Deleted ${name}`),
      }, 'Delete'),
      rowButton('Cancel', `Keep ${name}`, () => this._setMode(null, null)));
  }

  _renameForm({ name }) {
    const input = h('input', {
      type: 'text', value: name, 'aria-label': `New name for ${name}`, dataset: { autofocus: '' }, spellcheck: false,
      // the simulator lists only its own session names
      title: 'Only names starting with session_commands_ stay in this list',
    });
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') this._setMode(null, null);
    });
    const form = h('form', { className: 'log-file-rename' }, input,
      h('button', { type: 'submit', className: 'btn btn-small', 'aria-label': `Save name for ${name}` }, 'Save'),
      rowButton('Cancel', `Cancel renaming ${name}`, () => this._setMode(null, null)));
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const fresh = input.value.trim();
      if (fresh === '' || fresh === name) this._setMode(null, null);
      else this._act('/api/logs/rename', { old_name: name, new_name: fresh }, `Renamed to ${fresh}`);
    });
    return form;
  }
}
