// A scripted phone on /ws: records every message with its arrival time (binary messages
// decoded by protocol.js, text kept as text) and offers waits over what arrived.
// Works for any WebSocket path (e.g. /view_logs), since it only records what comes in.
import WebSocket from 'ws';
import { performance } from 'node:perf_hooks';
import { decodePacket } from './protocol.js';

/** The three AUTH frame forms a phone may send. */
export const AUTH_FORMS = Object.freeze({
  space: (t) => `AUTH ${t}`,
  colon: (t) => `AUTH:${t}`,
  json: (t) => JSON.stringify({ type: 'auth', token: t }),
  jsonSpaced: (t) => `{"type": "auth", "token": ${JSON.stringify(t)}}`,
});

export class Phone {
  /** wsOptions go to the ws client as they are (origin, headers). */
  constructor(url, wsOptions = {}) {
    this.url = url;
    /** Every received message: {index, t, binary, data, packet?, text?}. */
    this.messages = [];
    /** {code, reason, t} once the connection has closed. */
    this.closeInfo = null;
    this.errors = [];
    this._waiters = new Set();
    this.ws = new WebSocket(url, { perMessageDeflate: false, handshakeTimeout: 10000, ...wsOptions });
    this.ws.on('message', (data, isBinary) => this._record(Buffer.from(data), isBinary));
    this.ws.on('error', (err) => this.errors.push(err));
    this.closed = new Promise((resolve) => {
      this.ws.on('close', (code, reason) => {
        this.closeInfo = { code, reason: reason.toString(), t: performance.now() };
        for (const w of this._waiters) w.onClose();
        resolve(this.closeInfo);
      });
    });
    this.opened = new Promise((resolve, reject) => {
      this.ws.once('open', resolve);
      // a refused upgrade shows up as an 'error' ("Unexpected server response: 404"), then 'close'
      this.closed.then((c) => reject(new Error(`${url}: closed before open (code ${c.code}) ${this.errors.map((e) => e.message).join('; ')}`)));
    });
    this.opened.catch(() => {});
  }

  /** Open a socket to sim's path and wait until it is open (no AUTH). */
  static async open(sim, path = '/ws') {
    const p = new Phone(sim.wsUrl(path));
    await p.opened;
    return p;
  }

  _record(data, binary) {
    const m = { index: this.messages.length, t: performance.now(), binary, data };
    if (binary) m.packet = decodePacket(data);
    else m.text = data.toString('utf8');
    this.messages.push(m);
    for (const w of this._waiters) w.onMessage(m);
  }

  /** Index of the next message to arrive; pass it as `from` to look only at later messages. */
  mark() {
    return this.messages.length;
  }

  get isOpen() {
    return this.ws.readyState === WebSocket.OPEN;
  }

  /**
   * Resolve with the first message record (from index `from` on) for which predicate(m)
   * is true. Rejects on timeout, or when the connection closes first.
   */
  waitFor(predicate, { timeout = 5000, from = 0, what = 'a matching message' } = {}) {
    const hit = this.messages.slice(from).find(predicate);
    if (hit) return Promise.resolve(hit);
    return new Promise((resolve, reject) => {
      const w = {
        onMessage: (m) => {
          if (m.index >= from && predicate(m)) finish(resolve, m);
        },
        onClose: () => finish(reject, new Error(`connection closed (code ${this.closeInfo.code}) while waiting for ${what}`)),
      };
      const timer = setTimeout(() => finish(reject, new Error(`no ${what} within ${timeout} ms; got: ${this.describe(from)}`)), timeout);
      const finish = (fn, v) => {
        clearTimeout(timer);
        this._waiters.delete(w);
        fn(v);
      };
      if (this.closeInfo) return w.onClose();
      this._waiters.add(w);
    });
  }

  /**
   * Resolve with the first decoded packet from `from` on that is of kind `op` (a name such
   * as 'SYSTEM_STATUS') and satisfies `where` (optional predicate over the packet).
   */
  async waitPacket(op, { where = () => true, ...opts } = {}) {
    const m = await this.waitFor((x) => x.binary && x.packet.op === op && where(x.packet), { what: `packet ${op}`, ...opts });
    return m.packet;
  }

  /** Resolve with the first text message equal to (string) or matching (RegExp) want. */
  async waitText(want, opts = {}) {
    const ok = typeof want === 'string' ? (t) => t === want : (t) => want.test(t);
    const m = await this.waitFor((x) => !x.binary && ok(x.text), { what: `text ${want}`, ...opts });
    return m.text;
  }

  /** Decoded packets received from index `from` on, optionally only of kind op. */
  packets({ from = 0, op } = {}) {
    return this.messages.slice(from).filter((m) => m.binary && (!op || m.packet.op === op)).map((m) => m.packet);
  }

  packetsOf(op, { from = 0 } = {}) {
    return this.packets({ from, op });
  }

  /** Decoded packets other than TICK, from index `from` on. */
  nonTicks({ from = 0 } = {}) {
    return this.packets({ from }).filter((p) => p.op !== 'TICK');
  }

  /** TICK records {tick, t} from index `from` on. */
  ticks({ from = 0 } = {}) {
    return this.messages.slice(from).filter((m) => m.binary && m.packet.op === 'TICK').map((m) => ({ tick: m.packet.tick, t: m.t }));
  }

  /** Wait until `count` more TICKs (counted from `from`) have arrived; resolves with them. */
  async waitTicks(count, { from = this.mark(), timeout = 5000 } = {}) {
    let seen = 0;
    await this.waitFor((m) => m.binary && m.packet.op === 'TICK' && ++seen >= count, { from, timeout, what: `${count} ticks` });
    return this.ticks({ from });
  }

  /** Text messages received from index `from` on. */
  texts({ from = 0 } = {}) {
    return this.messages.slice(from).filter((m) => !m.binary).map((m) => m.text);
  }

  /** Short description of what arrived, for failure messages. */
  describe(from = 0) {
    const ms = this.messages.slice(from);
    const shown = ms.filter((m) => !(m.binary && m.packet.op === 'TICK')).slice(-15);
    const ticks = ms.length - ms.filter((m) => !(m.binary && m.packet.op === 'TICK')).length;
    const parts = shown.map((m) => (m.binary ? `${m.packet.op}[${m.data.toString('hex').slice(0, 40)}]` : JSON.stringify(m.text.slice(0, 80))));
    const close = this.closeInfo ? `, closed ${this.closeInfo.code}` : '';
    return `${ticks} ticks, ${parts.join(' ') || 'nothing else'}${close}`;
  }

  /** Send one binary message; resolves when it has been handed to the socket. */
  send(bytes) {
    return new Promise((resolve, reject) => {
      this.ws.send(Buffer.from(bytes), { binary: true }, (err) => (err ? reject(err) : resolve()));
    });
  }

  /** Send several binary messages in order. */
  async sendAll(list) {
    for (const b of list) await this.send(b);
  }

  sendText(text) {
    return new Promise((resolve, reject) => {
      this.ws.send(String(text), { binary: false }, (err) => (err ? reject(err) : resolve()));
    });
  }

  /**
   * Send an AUTH frame (form: 'space' "AUTH <t>", 'colon' "AUTH:<t>", 'json', 'jsonSpaced')
   * and wait for the text "OK". Rejects (with the close code in the message) when the
   * connection is closed instead.
   */
  async auth(token, { form = 'space', timeout = 5000 } = {}) {
    const from = this.mark();
    await this.sendText(AUTH_FORMS[form](token));
    await this.waitText('OK', { from, timeout });
  }

  /** Resolve with the close code once the connection has closed. */
  async waitClose(timeout = 5000) {
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`connection still open after ${timeout} ms; got: ${this.describe()}`)), timeout);
    });
    try {
      const info = await Promise.race([this.closed, limit]);
      return info.code;
    } finally {
      clearTimeout(timer);
    }
  }

  /** Close from the phone's side and wait for it (the socket is dropped after 2 s). */
  async close() {
    if (this.closeInfo) return;
    try {
      this.ws.close(1000);
    } catch {
      this.ws.terminate();
    }
    const timer = setTimeout(() => this.ws.terminate(), 2000);
    await this.closed;
    clearTimeout(timer);
  }
}

/**
 * Connect a phone to sim's /ws. auth: true uses sim.token, a string uses that token,
 * false sends no AUTH frame. Resolves once open (and authenticated when asked).
 */
export async function connectPhone(sim, { auth = true, form = 'space' } = {}) {
  const phone = await Phone.open(sim, '/ws');
  if (auth) await phone.auth(auth === true ? sim.token : auth, { form });
  return phone;
}

/** The four greeting packets, in the order they must arrive. */
export const GREETING = Object.freeze(['SYSTEM_STATUS', 'CACHE_STATUS', 'SYSTEM_POWER', 'INPUT_EVENT']);

/**
 * Wait until the phone has its greeting (SYSTEM_STATUS, CACHE_STATUS, SYSTEM_POWER,
 * INPUT_EVENT(DISPLAY)) and resolve with the four decoded packets in arrival order.
 */
export async function waitGreeting(phone, { timeout = 5000 } = {}) {
  await phone.waitPacket('INPUT_EVENT', { where: (p) => p.dev === 10, timeout });
  return phone.nonTicks().slice(0, 4);
}
