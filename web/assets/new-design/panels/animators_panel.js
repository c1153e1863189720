// Animators running on the glasses: which object and property each one drives.
import { h } from '../core/dom.js';

const DRIVES = [
  '', 'X', 'Y', 'W', 'H', 'ALPHA', 'R', 'G', 'B', 'RX', 'RY', 'A0', 'A1', 'SCALE_FONT', 'SPRITE',
  'MAT_SCALE', 'MAT_SX', 'MAT_SY', 'MAT_SZ', 'MAT_DX', 'MAT_DY', 'MAT_DZ', 'MAT_RX', 'MAT_RY', 'MAT_RZ',
  'WORLD_VEC_DX', 'WORLD_VEC_DY', 'WORLD_VEC_DZ', 'GRAD_ALPHA', 'GRAD_RED', 'GRAD_GREEN', 'GRAD_BLUE',
  'GRAD_SIZE', 'GRAD_ANGLE', 'PEN_SIZE',
];

const cell = (text) => h('td', {}, text);

export class AnimatorsPanel {
  constructor(body) {
    this.body = body;
    this.signature = '';
  }

  update(doc) {
    const animators = Array.isArray(doc.animators) ? doc.animators : [];
    const signature = JSON.stringify(animators);
    if (signature === this.signature) return;
    this.signature = signature;
    if (!animators.length) {
      this.body.replaceChildren(h('tr', {}, h('td', { colSpan: 6, className: 'muted' }, 'No animators')));
      return;
    }
    this.body.replaceChildren(...animators.map((a) => h('tr', {},
      cell(String(a.id)),
      cell(`#${a.obj}`),
      cell(DRIVES[a.type] || `TYPE_${a.type}`),
      cell(String(a.delta * (a.direction < 0 ? -1 : 1))),
      cell(a.limit === null || a.limit === undefined ? '∞' : String(a.limit)),
      cell(a.steps_left === null || a.steps_left === undefined ? '–' : String(a.steps_left)))));
  }
}
