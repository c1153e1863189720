// Requests to the simulator's own HTTP endpoints. Every answer is folded into one shape so
// callers can tell success, a refused value, a viewer-mode lock and a missing route apart.

/**
 * @typedef {object} Reply
 * @property {boolean} ok        HTTP 2xx and no {"status": "error"|"locked"|"ignored"}
 * @property {number} status     HTTP status (0 when the request never completed)
 * @property {boolean} locked    409 {"status": "locked"}: viewer mode holds the control
 * @property {boolean} missing   404: this simulator build has no such endpoint
 * @property {any} body          parsed JSON or null
 * @property {string} message    text for the user when not ok
 */

const REFUSALS = new Set(['error', 'locked', 'ignored']);

function explain(status, body) {
  if (status === 0) return 'Simulator unreachable';
  if (status === 404) return 'Not available in this simulator build';
  if (status === 409 && body?.status === 'locked') {
    return body.reason === 'viewer_mode' ? 'Locked: real glasses are mirrored (viewer mode)' : `Locked: ${body.reason}`;
  }
  if (body?.status === 'ignored') return body.reason === 'disabled' ? 'Ignored: the app has not enabled this device' : `Ignored: ${body.reason}`;
  if (body?.error) return String(body.error);
  return `Request failed (HTTP ${status})`;
}

/** One request; never throws. */
async function request(method, path, body) {
  const init = { method, cache: 'no-store' };
  if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers = { 'content-type': 'application/json' };
  }
  let status = 0;
  let parsed = null;
  try {
    const res = await fetch(path, init);
    status = res.status;
    const text = await res.text();
    try {
      parsed = text ? JSON.parse(text) : null;
    } catch {
      parsed = null;
    }
  } catch {
    status = 0;
  }
  const ok = status >= 200 && status < 300 && !REFUSALS.has(parsed?.status);
  return {
    ok,
    status,
    locked: status === 409 && parsed?.status === 'locked',
    missing: status === 404,
    body: parsed,
    message: ok ? '' : explain(status, parsed),
  };
}

export const getJson = (path) => request('GET', path);
export const postJson = (path, body) => request('POST', path, body);
