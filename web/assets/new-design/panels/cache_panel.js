// Images and fonts in the glasses' asset cache, with previews the simulator renders.
import { h } from '../core/dom.js';
import { postJson } from '../core/api.js';
import { notify, report } from '../core/notify.js';

const SOURCES = { cached: 'cache', np: 'temporary', active: 'bound', user: 'offscreen' };

function card(kind, entry) {
  const label = `${kind === 'font' ? 'Font' : 'Image'} slot ${entry.slot}`;
  const preview = entry.type === 'cached'
    ? h('img', { src: `/api/cache/preview/${kind}/${entry.slot}?v=${entry.size}`, alt: `Preview of ${label.toLowerCase()}`, loading: 'lazy' })
    : h('span', { className: 'cache-placeholder', 'aria-hidden': 'true' }, entry.digest ?? '');
  const details = [SOURCES[entry.type] ?? entry.type];
  if (entry.size) details.push(`${entry.size.toLocaleString('en')} B`);
  if (entry.param) details.push(entry.param);
  return h('li', { className: 'cache-card' }, preview, h('strong', {}, label), h('span', { className: 'muted' }, details.join(' · ')));
}

export class CachePanel {
  constructor({ images, fonts, renderButton, openButton }) {
    this.images = images;
    this.fonts = fonts;
    this.signature = '';
    renderButton.addEventListener('click', async () => {
      report(await postJson('/render_cache'), 'Rendering previews into cache/inspected');
    });
    openButton.addEventListener('click', async () => {
      const reply = await postJson('/open_cache');
      if (reply.ok) notify(`Opened ${reply.body.path}`, 'ok');
      else notify(reply.body?.path ? `${reply.message} (${reply.body.path})` : reply.message, 'error');
    });
  }

  update(doc) {
    const images = Array.isArray(doc.images) ? doc.images : [];
    const fonts = Array.isArray(doc.fonts) ? doc.fonts : [];
    const signature = JSON.stringify([images, fonts]);
    if (signature === this.signature) return;
    this.signature = signature;
    const empty = (what) => h('li', { className: 'muted' }, `No ${what}`);
    this.images.replaceChildren(...(images.length ? images.map((e) => card('image', e)) : [empty('images')]));
    this.fonts.replaceChildren(...(fonts.length ? fonts.map((e) => card('font', e)) : [empty('fonts')]));
  }
}
