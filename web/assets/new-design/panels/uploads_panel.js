// Recent cache uploads from the phone, with their progress.
import { h } from '../core/dom.js';

const KINDS = { 0: 'pending', 1: 'calibration', 3: 'image', 4: 'font', 5: 'geometry', 6: 'sound', 7: 'user blob' };

function row(u) {
  const kind = KINDS[u.type] ?? `type ${u.type}`;
  const total = typeof u.total === 'number' && u.total > 0 ? u.total : null;
  const amount = total ? `${u.recv.toLocaleString('en')} / ${total.toLocaleString('en')} B` : `${u.recv.toLocaleString('en')} B`;
  const bar = h('progress', { max: total ?? 1, value: total ? u.recv : u.done ? 1 : 0, 'aria-label': `${kind} slot ${u.slot} progress` });
  if (!total && !u.done) bar.removeAttribute('value');
  return h('li', { className: 'upload-row' },
    h('span', {}, `${kind} · slot ${u.slot}`),
    bar,
    h('span', { className: 'muted' }, u.done ? `${amount} · done` : amount));
}

// A video slot's stream: pictures received and decoded by the server, and the frame rate.
function videoRow(v) {
  const size = v.w > 0 && v.h > 0 ? ` · ${v.w}×${v.h}` : '';
  return h('li', { className: 'upload-row video-row', dataset: { slot: String(v.slot) } },
    h('span', {}, `video · slot ${v.slot}`),
    h('span', { className: 'video-frames' }, `${v.received.toLocaleString('en')} received · ${v.decoded.toLocaleString('en')} decoded`),
    h('span', { className: 'muted video-fps' }, `${v.fps.toFixed(1)} fps${size}`));
}

export class UploadsPanel {
  constructor(list) {
    this.list = list;
    this.signature = '';
  }

  update(doc) {
    const uploads = Array.isArray(doc.uploads) ? doc.uploads : [];
    const videos = Array.isArray(doc.videos) ? doc.videos : [];
    const signature = JSON.stringify([uploads, videos]);
    if (signature === this.signature) return;
    this.signature = signature;
    const rows = [...videos.map(videoRow), ...uploads.map(row)];
    this.list.replaceChildren(...(rows.length ? rows : [h('li', { className: 'muted' }, 'No uploads yet')]));
  }
}
