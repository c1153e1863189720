// The on-screen objects in draw order; selecting one highlights it on the HUD (the page
// draws focused objects on top) and tells the simulator about the focus.
import { h, setText } from '../core/dom.js';
import { postJson } from '../core/api.js';
import { typeName } from '../hud/object_types.js';

const SHOWN = 200;

function describe(o) {
  const pos = `(${Math.round(o.x)}, ${Math.round(o.y)})`;
  const size = o.w || o.h ? ` ${Math.round(o.w)}×${Math.round(o.h)}` : '';
  const text = typeof o.text === 'string' && o.text ? ` “${o.text.slice(0, 24)}”` : '';
  return `${pos}${size}${text}`;
}

export class ObjectsPanel {
  /**
   * @param {HTMLElement} list
   * @param {HTMLElement} more
   * @param {Set<number>} focused  shared with the renderer
   * @param {() => void} onFocus
   */
  constructor(list, more, focused, onFocus) {
    Object.assign(this, { list, more, focused, onFocus });
    this.signature = '';
    list.addEventListener('click', (e) => {
      const row = e.target.closest('button[data-id]');
      if (row) this._toggle(Number(row.dataset.id), row);
    });
  }

  async _toggle(id, row) {
    const focus = !this.focused.has(id);
    if (focus) this.focused.add(id);
    else this.focused.delete(id);
    row.setAttribute('aria-pressed', String(focus));
    this.onFocus();
    // the highlight is the page's own; the simulator only keeps the set
    await postJson('/focus', { ids: [id], focus });
  }

  update(doc) {
    const order = Array.isArray(doc.order) ? doc.order : [];
    const shown = order.slice(0, SHOWN);
    const signature = shown.map((id) => {
      const o = doc.objects[id];
      return o ? `${id}:${o.type}:${describe(o)}` : '';
    }).join('|');
    if (signature !== this.signature) {
      this.signature = signature;
      this.list.replaceChildren(...shown.filter((id) => doc.objects[id]).map((id) => {
        const o = doc.objects[id];
        return h('li', {},
          h('button', { type: 'button', className: 'object-row', dataset: { id }, 'aria-pressed': String(this.focused.has(id)) },
            h('span', { className: 'object-id' }, `#${id}`),
            h('span', { className: 'object-type' }, typeName(o.type)),
            h('span', { className: 'object-info' }, describe(o))));
      }));
    }
    this.more.hidden = order.length <= SHOWN;
    setText(this.more, `${order.length - SHOWN} more not listed`);
  }
}
