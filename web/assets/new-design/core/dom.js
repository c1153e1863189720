// Small DOM helpers. Text from the server only ever reaches the page through textContent
// and attribute setters, never as markup.

export const byId = (id) => document.getElementById(id);

/**
 * Build an element: h('li', { className: 'row', dataset: { id: 3 } }, 'text', child).
 * Strings become text nodes; null and false children are skipped.
 */
export function h(tag, props = {}, ...children) {
  const el = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || value === null) continue;
    if (key === 'dataset') Object.assign(el.dataset, value);
    else if (key.startsWith('aria-') || key === 'role' || key === 'for') el.setAttribute(key, value);
    else el[key] = value;
  }
  for (const child of children) {
    if (child === null || child === false || child === undefined) continue;
    el.append(typeof child === 'string' || typeof child === 'number' ? document.createTextNode(String(child)) : child);
  }
  return el;
}

/** Set an element's text only when it changed, so idle panels cost no layout. */
export function setText(el, text) {
  const value = String(text);
  if (el.textContent !== value) el.textContent = value;
}

/** True while the user is working with this control, so server echoes do not fight the pointer. */
export function isBusy(el) {
  return document.activeElement === el || el.matches(':active');
}
