// Bad input from the network must not stop the server: malformed HTTP, bodies that are not
// JSON or far too large, garbage on the phone link, clients that vanish mid-frame.
// After each case the server still answers /status and greets a new phone.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startSim } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import { rawExchange, rawUpgrade, upgradeRequest, wsFrame, WS_OP } from './lib/raw.js';
import * as P from './lib/protocol.js';
import { assertAlive, status, waitNoPhone } from './lib/checks.js';
import { makeRng, sleep, waitUntil } from './lib/util.js';

/** POST a body of `size` bytes; resolves {status} or {dropped: <error code>}. */
function postLarge(sim, urlPath, size, { chunked = false } = {}) {
  return new Promise((resolve) => {
    const headers = { 'content-type': 'application/json' };
    if (!chunked) headers['content-length'] = String(size);
    const req = http.request({ host: sim.host, port: sim.port, method: 'POST', path: urlPath, headers });
    let settled = false;
    const done = (v) => {
      if (!settled) {
        settled = true;
        resolve(v);
      }
      req.destroy();
    };
    req.on('response', (res) => {
      res.resume();
      done({ status: res.statusCode });
    });
    req.on('error', (err) => done({ dropped: err.code || err.message }));
    req.setTimeout(30000, () => done({ dropped: 'client timeout' }));
    // a JSON object that would be valid if the server took it all
    const head = Buffer.from('{"level": 50, "pad": "');
    const tail = Buffer.from('"}');
    const fill = Buffer.alloc(64 * 1024, 0x78);
    let left = size - head.length - tail.length;
    const pump = () => {
      if (settled) return;
      if (left <= 0) {
        req.end(tail);
        return;
      }
      const piece = fill.subarray(0, Math.min(fill.length, left));
      left -= piece.length;
      if (req.write(piece)) setImmediate(pump);
      else req.once('drain', pump);
    };
    req.write(head);
    pump();
  });
}

describe('robustness', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(async () => {
    await sim?.stop();
  });

  test('malformed HTTP requests on a raw socket', async () => {
    const rng = makeRng(0x5eed01);
    const cases = [
      { name: 'not HTTP at all', pieces: ['GARBAGE\r\n\r\n'], bad: true },
      { name: 'binary noise', pieces: [rng.bytes(4096)], bad: true },
      { name: 'header line without a colon', pieces: ['GET /status HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n'], bad: true },
      { name: 'negative Content-Length', pieces: ['POST /battery HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n{}'], bad: true },
      { name: 'two different Content-Length headers', pieces: ['POST /battery HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\n{}'], bad: true },
      { name: 'broken chunked body', pieces: ['POST /battery HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nxx\r\n0\r\n\r\n'], bad: true },
      { name: 'a 100 KB header', pieces: [`GET /status HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(100000)}\r\n\r\n`], bad: true },
      { name: 'NUL byte in the target', pieces: ['GET /sta\0tus HTTP/1.1\r\nHost: x\r\n\r\n'], bad: true },
      { name: 'body shorter than announced, then the client leaves', pieces: ['POST /battery HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{"level":'], end: true },
      { name: 'request line sent byte by byte, then abandoned', pieces: [...'GET /stat'], end: true },
      { name: 'unknown method', pieces: ['BREW /status HTTP/1.1\r\nHost: x\r\n\r\n'] },
      { name: 'no Host header', pieces: ['GET /status HTTP/1.1\r\n\r\n'] },
    ];
    for (const c of cases) {
      const { data } = await rawExchange(sim.host, sim.port, c.pieces, { endAfterWrite: c.end, timeout: 2000 });
      if (data.length) {
        const head = data.toString('latin1');
        assert.match(head, /^HTTP\/1\.[01] \d{3} /, `${c.name}: an answer, if any, is HTTP`);
        if (c.bad) assert.doesNotMatch(head, /^HTTP\/1\.[01] 2/, `${c.name}: not accepted`);
      }
      await assertAlive(sim, c.name);
    }
  });

  test('bodies that are not a JSON object are refused with 422 and change nothing', async () => {
    const phone = await connectPhone(sim);
    try {
      await waitGreeting(phone);
      const cases = [
        ['/battery', 'not json'],
        ['/battery', '{"level": 5'],
        ['/battery', '[1, 2]'],
        ['/battery', '"level"'],
        ['/ambient', '{ambientLux: 5}'],
        ['/sim_settings', "{'fwVersion': '45'}"],
        ['/power_button', 'true false'],
        ['/battery', Buffer.from([0x7b, 0xff, 0xfe, 0x7d])],
      ];
      const from = phone.mark();
      for (const [p, body] of cases) {
        const r = await sim.post(p, body);
        assert.equal(r.status, 422, `${p} ${JSON.stringify(String(body))}`);
      }
      await sleep(300);
      assert.deepEqual(phone.nonTicks({ from }), [], 'nothing was broadcast');
      const st = (await sim.getJson('/sim_state')).body;
      assert.equal(st.ambientLux, 150);
      assert.equal((await sim.getJson('/sim_settings')).body.fwVersion, '47');
    } finally {
      await phone.close();
    }
    await assertAlive(sim);
  });

  test('a 5 MB body is refused (413) or the connection dropped, and not applied', async () => {
    for (const chunked of [false, true]) {
      const r = await postLarge(sim, '/battery', 5 * 1024 * 1024, { chunked });
      assert.ok(r.status === 413 || r.dropped, `${chunked ? 'chunked' : 'with length'}: got ${JSON.stringify(r)}`);
      const phone = await connectPhone(sim);
      const [sys] = await waitGreeting(phone);
      assert.equal(sys.battery, 100, 'the level in the refused body was not applied');
      await phone.close();
    }
    await assertAlive(sim);
  });

  test('binary garbage on an authenticated phone link: no crash, ticks go on', async () => {
    const rng = makeRng(0xc0ffee);
    // These opcodes would legitimately switch devices, slow the ticks or reboot the glasses.
    const avoided = new Set([P.OUT.ENABLE_DEVICE, P.OUT.SET_SESSION_PARAM, P.OUT.OTA_START]);
    const phone = await connectPhone(sim);
    try {
      await waitGreeting(phone);
      for (let i = 0; i < 120; i++) {
        const b = rng.bytes(1 + rng.int(1024));
        for (let k = 0; k < b.length; k++) if (avoided.has(b[k])) b[k] = 0xff;
        await phone.send(b);
      }
      const from = phone.mark();
      await phone.waitTicks(10, { from, timeout: 10000 });
      assert.ok(phone.isOpen, phone.describe());
      const s = await status(sim);
      assert.equal(s.connected, true);
      assert.ok(s.ws_diag.rx_packets >= 120);
    } finally {
      await phone.close();
    }
    await assertAlive(sim);
  });

  test('clients that vanish in the middle of a WebSocket handshake or frame', async () => {
    const rng = makeRng(0xbadf00d);
    const half = (frame) => frame.subarray(0, frame.length >> 1);
    const cases = [
      { name: 'half of the upgrade request', upgrade: false },
      { name: 'one byte of a frame header', bytes: [Buffer.from([0x82])] },
      { name: 'half of a 1000-byte binary frame', bytes: [half(wsFrame(WS_OP.BINARY, rng.bytes(1000)))] },
      { name: 'half of a binary frame after AUTH', auth: true, bytes: [half(wsFrame(WS_OP.BINARY, P.systemInfo(1)))] },
      { name: 'half of a 70000-byte frame after AUTH', auth: true, bytes: [half(wsFrame(WS_OP.BINARY, rng.bytes(70000)))] },
      { name: 'a header announcing 2^62 bytes', bytes: [wsFrame(WS_OP.BINARY, rng.bytes(100), { announcedLength: 2 ** 62 })] },
      { name: 'an unmasked client frame', bytes: [wsFrame(WS_OP.BINARY, rng.bytes(10), { mask: false })] },
      { name: 'a fragmented message never finished', bytes: [wsFrame(WS_OP.BINARY, rng.bytes(50), { fin: false }), wsFrame(WS_OP.CONT, rng.bytes(50), { fin: false })] },
      { name: 'a close frame, then gone without waiting', bytes: [wsFrame(WS_OP.CLOSE, Buffer.from([0x03, 0xe8]))] },
    ];
    for (const c of cases) {
      if (c.upgrade === false) {
        const req = upgradeRequest(sim.host, sim.port, '/ws');
        await rawExchange(sim.host, sim.port, [req.slice(0, 40)], { timeout: 300 });
      } else {
        const sock = await rawUpgrade(sim.host, sim.port, '/ws');
        if (c.auth) {
          sock.write(wsFrame(WS_OP.TEXT, Buffer.from(`AUTH ${sim.token}`)));
          const ok = Buffer.from([0x81, 0x02, 0x4f, 0x4b]);
          await waitUntil(() => Buffer.concat([sock.leftover, ...sock.received]).includes(ok), { what: `${c.name}: OK` });
        }
        for (const b of c.bytes) sock.write(b);
        await sleep(150);
        sock.destroy();
      }
      await waitNoPhone(sim, 10000);
      await assertAlive(sim, c.name);
    }
  });

  test('twenty phones connecting at once: exactly one stays connected', async () => {
    const phones = await Promise.all(Array.from({ length: 20 }, () => Phone.open(sim)));
    try {
      await Promise.allSettled(phones.map((p) => p.auth(sim.token)));
      await waitUntil(async () => (await status(sim)).clientCount === 1 && phones.filter((p) => p.isOpen).length === 1, {
        timeout: 10000,
        what: 'one phone left',
      });
      const survivor = phones.find((p) => p.isOpen);
      const codes = await Promise.all(phones.filter((p) => p !== survivor).map((p) => p.waitClose()));
      assert.ok(codes.every((c) => c === 1000), `close codes: ${codes.join(',')}`);
      await survivor.waitTicks(5);
      const from = survivor.mark();
      await survivor.send(P.systemInfo(P.SYSINFO.SYS));
      await survivor.waitPacket('SYSTEM_STATUS', { from });
    } finally {
      await Promise.all(phones.map((p) => p.close()));
    }
    await waitNoPhone(sim);
    await assertAlive(sim);
  });
});
