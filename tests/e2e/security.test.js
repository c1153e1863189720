// Who may reach the simulator. Pages of other sites in the developer's own browser (an
// Origin of another site, or a name of theirs that resolves to 127.0.0.1) get nothing and
// change nothing; other computers need the access token on every route but the phone
// link, which checks its own AUTH frame and takes any Host and Origin.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import WebSocket from 'ws';
import { REPO_ROOT, startSim } from './lib/sim.js';
import { GREETING, Phone, connectPhone, waitGreeting } from './lib/phone.js';
import { OtherComputer } from './lib/netns.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';

const EVIL = 'http://evil.example';
const PLANTED_LOG = 'session_commands_20260101_120000000.txt';

/** A request with headers fetch() would not send (Host); resolves {status, body}. */
function rawRequest(sim, method, urlPath, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: sim.host, port: sim.port, method, path: urlPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString();
        let json;
        try {
          json = JSON.parse(text);
        } catch {
          json = undefined;
        }
        resolve({ status: res.statusCode, body: json });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

/** The HTTP status of a WebSocket handshake: 101 when it opened. */
function handshakeStatus(url, options) {
  return new Promise((resolve) => {
    const ws = new WebSocket(url, options);
    ws.on('unexpected-response', (_req, res) => {
      resolve(res.statusCode);
      ws.terminate();
    });
    ws.on('open', () => {
      resolve(101);
      ws.close();
    });
    ws.on('error', () => resolve(0));
  });
}

function plantLog(sim) {
  fs.copyFileSync(path.join(REPO_ROOT, 'examples', 'demo_session.txt'), path.join(sim.cwd, 'logs', PLANTED_LOG));
}

const logPlanted = (sim) => fs.existsSync(path.join(sim.cwd, 'logs', PLANTED_LOG));

async function drawOneRect(phone) {
  await phone.send(P.addObject(P.OBJ_TYPE.RECT_FILLED, 5));
  await barrier(phone);
}

describe('pages of other sites in this computer\'s browser', () => {
  let sim;
  before(async () => {
    sim = await startSim({ gui: 'web' });
    plantLog(sim);
  });
  after(async () => {
    await sim?.stop();
  });

  test('a WebSocket handshake with another site\'s Origin is refused; the same site\'s opens', async () => {
    for (const p of ['/view', '/view_logs', '/viewer_sync', '/viewer_camera']) {
      assert.equal(await handshakeStatus(sim.wsUrl(p), { origin: EVIL }), 403, p);
    }
    assert.equal((await sim.getJson('/sim_state')).body.viewerMode, false, 'no refused socket entered viewer mode');
    for (const p of ['/view', '/view_logs']) {
      assert.equal(await handshakeStatus(sim.wsUrl(p), { origin: sim.baseUrl }), 101, p);
      assert.equal(await handshakeStatus(sim.wsUrl(p)), 101, `${p} without an Origin`);
    }
  });

  test('a text/plain POST from another site changes nothing; without an Origin it works', async () => {
    const phone = await connectPhone(sim);
    try {
      await waitGreeting(phone);
      await drawOneRect(phone);
      const crossSite = { 'content-type': 'text/plain', origin: EVIL };
      const posts = [
        ['/api/logs/delete', { name: PLANTED_LOG }],
        ['/power_off', {}],
        ['/clear', {}],
        ['/api/replay/load', { path: `logs/${PLANTED_LOG}` }],
        ['/api/replay/export_video', {}],
        ['/api/hud/compare', {}],
      ];
      for (const [p, body] of posts) {
        const reply = await sim.request('POST', p, { body: JSON.stringify(body), headers: crossSite });
        assert.equal(reply.status, 403, p);
        assert.equal(typeof reply.body.detail, 'string', p);
      }
      assert.ok(logPlanted(sim), 'the log is still there');
      assert.equal((await sim.getJson('/sim_state')).body.poweredOn, true);
      const scene = (await sim.getJson('/api/scene_snapshot')).body;
      assert.deepEqual(scene.order, [5], 'the scene was not cleared nor replaced by a replay');
      assert.equal(phone.closeInfo, null, 'the phone is still connected');

      assert.deepEqual((await sim.postJson('/clear')).body, { status: 'ok' });
      assert.deepEqual((await sim.getJson('/api/scene_snapshot')).body.order, []);
      const sameSite = await sim.request('POST', '/api/logs/delete',
        { body: JSON.stringify({ name: PLANTED_LOG }), headers: { 'content-type': 'application/json', origin: sim.baseUrl } });
      assert.deepEqual(sameSite.body, { status: 'ok' });
      assert.ok(!logPlanted(sim));
    } finally {
      await phone.close();
    }
  });

  test('a name of another site (DNS rebinding) reads nothing, and is logged once', async () => {
    const from = sim.lines.length;
    for (const p of ['/api/scene_snapshot', '/api/hud.png', '/status', '/camera_preview', '/api/command_logs', '/']) {
      const reply = await rawRequest(sim, 'GET', p, { headers: { host: 'evil.example:80' } });
      assert.equal(reply.status, 403, p);
      assert.match(reply.body.detail, /evil\.example/, p);
    }
    assert.equal(await handshakeStatus(sim.wsUrl('/view'), { headers: { host: 'evil.example' } }), 403);
    await sim.waitForLine(/refused a request for Host 'evil\.example:80'/, { from });
    assert.equal(sim.textLines().slice(from).filter((l) => /refused a request for Host 'evil\.example:80'/.test(l)).length, 1);
    const local = await rawRequest(sim, 'GET', '/status', { headers: { host: `localhost:${sim.port}` } });
    assert.equal(local.status, 200);
    const page = await sim.request('GET', '/');
    assert.equal(page.status, 200);
    assert.match(page.text, /<html/i);
  });

  test('the phone link greets after AUTH whatever its Host and Origin', async () => {
    const phone = new Phone(sim.wsUrl('/ws'), { origin: EVIL, headers: { host: 'evil.example' } });
    try {
      await phone.opened;
      await phone.auth(sim.token);
      assert.deepEqual((await waitGreeting(phone)).map((p) => p.op), GREETING);
    } finally {
      await phone.close();
    }
  });
});

describe('another computer on the network', () => {
  let sim;
  let other;
  let skip;
  before(async () => {
    ({ computer: other, skip } = OtherComputer.create());
    if (skip) return;
    sim = await startSim({ gui: 'web', args: ['--host', '0.0.0.0'] });
    plantLog(sim);
  });
  after(async () => {
    await sim?.stop();
    other?.destroy();
  });

  const url = (p) => `http://${other.hostAddress}:${sim.port}${p}`;
  const wsUrl = (p) => `ws://${other.hostAddress}:${sim.port}${p}`;

  test('without the token every route but /ws answers 401 and nothing changes', async (t) => {
    if (skip) return t.skip(skip);
    const gets = ['/', '/status', '/api/scene_snapshot', '/api/hud.png', '/camera_preview', '/api/command_logs', '/sim_state', '/api/link'];
    const posts = [['/power_off', {}], ['/api/logs/delete', { name: PLANTED_LOG }], ['/clear', {}], ['/battery', { level: 5 }]];
    const results = await other.run([
      ...gets.map((p) => ({ kind: 'http', url: url(p) })),
      ...posts.map(([p, body]) => ({ kind: 'http', method: 'POST', url: url(p), body: JSON.stringify(body), headers: { 'content-type': 'application/json' } })),
      ...['/view', '/view_logs', '/viewer_sync', '/viewer_camera'].map((p) => ({ kind: 'ws', url: wsUrl(p) })),
      { kind: 'http', url: url('/status'), headers: { authorization: 'Bearer not-the-token' } },
      { kind: 'http', url: url('/status?token=' + sim.token) },
    ]);
    const names = [...gets, ...posts.map(([p]) => `POST ${p}`), 'ws /view', 'ws /view_logs', 'ws /viewer_sync', 'ws /viewer_camera',
      'wrong bearer', 'token in the query of a plain route'];
    results.forEach((r, i) => assert.equal(r.status, 401, names[i]));
    assert.ok(logPlanted(sim));
    const state = (await sim.getJson('/sim_state')).body;
    assert.equal(state.poweredOn, true);
    assert.equal(state.viewerMode, false);
    const phone = await connectPhone(sim);
    const [sys] = await waitGreeting(phone);
    assert.equal(sys.battery, 100, 'the battery level was not applied');
    await phone.close();
    await sim.waitForLine(new RegExp(`refused ${other.address.replace(/\./g, '\\.')} without the access token`));
    assert.ok(!sim.output().includes(sim.token), 'the token is in no output line');
  });

  test('with the token the scene document and /status answer; the page keeps it in a cookie', async (t) => {
    if (skip) return t.skip(skip);
    const bearer = { authorization: `Bearer ${sim.token}` };
    const [scene, status, page, mirror] = await other.run([
      { kind: 'http', url: url('/api/scene_snapshot'), headers: bearer },
      { kind: 'http', url: url('/status'), headers: bearer },
      { kind: 'http', url: url(`/?token=${encodeURIComponent(sim.token)}`) },
      { kind: 'ws', url: wsUrl(`/viewer_sync?token=${encodeURIComponent(sim.token)}`) },
    ]);
    assert.equal(scene.status, 200);
    assert.ok(Array.isArray(JSON.parse(scene.text).order));
    assert.equal(status.status, 200);
    assert.ok(!status.text.includes(sim.token), '/status does not show the token');
    assert.equal(page.status, 200);
    assert.equal(page.setCookie, `ostrel_sim_token=${sim.token}; Path=/; HttpOnly; SameSite=Strict`);
    assert.equal(mirror.status, 101, 'a mirroring phone opens /viewer_sync with the token in the query');

    const cookie = { cookie: page.setCookie.split(';')[0] };
    const [withCookie, view] = await other.run([
      { kind: 'http', url: url('/status'), headers: cookie },
      { kind: 'ws', url: wsUrl('/view'), headers: cookie },
    ]);
    assert.equal(withCookie.status, 200);
    assert.equal(view.status, 101, 'the dashboard\'s /view socket carries the cookie');
  });

  test('the phone link works from another computer as before', async (t) => {
    if (skip) return t.skip(skip);
    const [phone, wrong] = await other.run([
      { kind: 'ws', url: wsUrl('/ws'), auth: sim.token },
      { kind: 'ws', url: wsUrl('/ws'), auth: 'not-the-token' },
    ]);
    assert.deepEqual(phone, { status: 101, greeted: true });
    assert.deepEqual(wrong, { status: 101, greeted: false });
  });
});
