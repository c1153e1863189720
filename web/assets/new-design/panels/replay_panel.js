// Replay of a loaded session log: the transport over the simulator's replay endpoints and
// the log's command list.
import { setText, isBusy } from '../core/dom.js';
import { getJson, postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { CommandList } from './replay_command_list.js';
import { bindExportVideo } from './replay_video.js';

export class ReplayPanel {
  constructor({ play, stepBack, stepForward, close, exportVideo, speed, seek, position, name, commands, follow, filter }) {
    Object.assign(this, { play, stepBack, stepForward, close, exportVideo, speed, seek, position, name });
    this.list = new CommandList(commands, { follow, filter }, (row) => this._post(`/api/replay/seek?index=${row}`));
    this.logName = null;
    this.index = -1;
    this.paused = true;
    // the display-list length the page last asked for or holds: a different one in the
    // scene document means a log was loaded (or closed) elsewhere
    this.heldTotal = 0;
    this.loading = false;
    this.requestSeq = 0;
    this.exporting = false;
    play.addEventListener('click', () => this._playPause());
    stepBack.addEventListener('click', () => this._post('/api/replay/step', { direction: -1 }));
    stepForward.addEventListener('click', () => this._post('/api/replay/step', { direction: 1 }));
    close.addEventListener('click', () => this._close());
    bindExportVideo(exportVideo, () => this.logName, (busy) => {
      this.exporting = busy;
      this._render();
    });
    speed.addEventListener('change', () => this._post('/api/replay/speed', { speed: Number(speed.value) }));
    seek.addEventListener('change', () => this._post(`/api/replay/seek?index=${this.list.rowOfStep(Number(seek.value))}`));
    this._render();
  }

  /** Load a log listed by the recording panel. */
  async load({ name, path }) {
    const seq = ++this.requestSeq;
    this.loading = true;
    const reply = await postJson('/api/replay/load', { path });
    this.loading = false;
    if (seq !== this.requestSeq || !report(reply, `Loaded ${name}`)) return;
    this._hold(reply.body.commands, name);
  }

  update(doc) {
    const total = doc.totalCommands ?? 0;
    if (total !== this.heldTotal && !this.loading) this._fetchLoaded(total);
    this.index = doc.playbackIndex ?? -1;
    this.paused = doc.playbackPaused !== false;
    this.list.setCurrent(this.index);
    this._render();
  }

  async _fetchLoaded(total) {
    this.heldTotal = total;
    const seq = ++this.requestSeq;
    const reply = await getJson('/api/replay/commands');
    if (seq !== this.requestSeq || !report(reply)) return;
    // the name comes from the simulator: a document older than a load can land after it
    this._hold(reply.body.commands, reply.body.name ?? null);
  }

  _hold(commands, name) {
    const entries = Array.isArray(commands) ? commands : [];
    this.heldTotal = entries.length;
    this.logName = name;
    this.list.set(entries);
    this._render();
  }

  async _post(path, body) {
    return report(await postJson(path, body));
  }

  _atEnd() {
    return this.index >= this.list.stepCount - 1;
  }

  _playing() {
    return !this.paused;
  }

  _playPause() {
    if (this._playing()) return this._post('/api/replay/pause');
    // at the last step a plain play has nothing left to play: start over
    return this._post(this._atEnd() ? '/api/replay/play_all' : '/api/replay/play');
  }

  async _close() {
    // a load still in flight must not bring a list back after the close
    ++this.requestSeq;
    if (await this._post('/api/replay/close')) this._hold([], null);
  }

  _render() {
    const steps = this.list.stepCount;
    const loaded = steps > 0;
    for (const el of [this.play, this.stepBack, this.stepForward, this.close, this.speed, this.seek]) el.disabled = !loaded;
    this.exportVideo.disabled = !loaded || this.exporting;
    setText(this.exportVideo, this.exporting ? 'Exporting…' : 'Export video');
    setText(this.play, this._playing() ? 'Pause' : 'Play');
    this.seek.max = String(Math.max(steps - 1, -1));
    if (!isBusy(this.seek)) this.seek.value = String(this.index);
    setText(this.position, `${Math.min(this.index + 1, steps)} / ${steps}`);
    setText(this.name, this.logName ?? (loaded ? 'Loaded log' : 'No log loaded'));
  }
}
