// A short note over the HUD when it is dark for a reason other than an empty scene.
import { setText } from '../core/dom.js';

export function hudNote(doc) {
  const s = doc.stats ?? {};
  if (s.poweredOn === false) return 'Glasses are powered off';
  if (s.displayOn === false) return 'Display is off';
  if (doc.isSeeking) return 'Seeking in the replay…';
  if (s.connected !== true && Array.isArray(doc.order) && doc.order.length === 0) return 'Waiting for a phone app to connect';
  return '';
}

export function showHudNote(el, text) {
  setText(el, text);
  el.hidden = text === '';
}
