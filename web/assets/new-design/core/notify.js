// Short messages about control results, read out by screen readers through a live region.
import { byId, h } from './dom.js';

const SHOW_MS = 4000;

export function notify(message, kind = 'info') {
  const box = byId('toasts');
  if (!box || !message) return;
  const toast = h('div', { className: `toast toast-${kind}`, role: kind === 'error' ? 'alert' : 'status' }, message);
  box.append(toast);
  setTimeout(() => toast.remove(), SHOW_MS);
}

/** Report a failed control request (see api.js) and return whether it succeeded. */
export function report(reply, success) {
  if (reply.ok) {
    if (success) notify(success, 'ok');
    return true;
  }
  notify(reply.message, reply.locked || reply.missing ? 'warn' : 'error');
  return false;
}
