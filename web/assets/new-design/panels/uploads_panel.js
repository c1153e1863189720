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

export class UploadsPanel {
  constructor(list) {
    this.list = list;
    this.signature = '';
  }

  update(doc) {
    const uploads = Array.isArray(doc.uploads) ? doc.uploads : [];
    const signature = JSON.stringify(uploads);
    if (signature === this.signature) return;
    this.signature = signature;
    this.list.replaceChildren(...(uploads.length ? uploads.map(row) : [h('li', { className: 'muted' }, 'No uploads yet')]));
  }
}
