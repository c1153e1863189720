// The simulator as a test target: object queries, waits that answer when the HUD shows
// what they wait for, marks in the session log, and simulators side by side on ports and
// data folders of their own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import WebSocket from 'ws';
import { makeWorkDir, startSim, startSimPickingPort } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';
import { sleep, waitUntil } from './lib/util.js';

const T = P.OBJ_TYPE;
const FRAME_MS = 1000 / 60;
// Time for a request sent just before to be waiting in the simulator.
const SETTLE_MS = 300;

let sim;
let phone;

before(async () => {
  sim = await startSim();
  phone = await connectPhone(sim);
  await waitGreeting(phone);
});

after(async () => {
  await phone?.close();
  await sim?.stop();
});

/** POST a JSON body; resolves with the reply and the time it arrived. */
async function timedPost(p, body) {
  const reply = await sim.postJson(p, body);
  return { ...reply, at: performance.now() };
}

function drawText(id, words, x, y) {
  return phone.sendAll([P.addObject(T.TEXT, id), P.setXY(id, x, y), P.setText(id, words), P.setColor(id, 0xffffffff)]);
}

/** /view documents with the time each arrived. */
function openView() {
  const ws = new WebSocket(sim.wsUrl('/view'));
  const docs = [];
  ws.on('message', (data) => docs.push({ at: performance.now(), doc: JSON.parse(data.toString()) }));
  const opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return { docs, opened, close: () => new Promise((r) => { ws.once('close', r); ws.close(); }) };
}

test('queries answer each object with its place, colour and box, filtered by text, type, id and visibility', async () => {
  await phone.sendAll([P.addObject(T.RECT_FILLED, 1), P.setXY(1, 40, 30), P.setRect(1, 120, 80), P.setColor(1, 0xffff0000)]);
  await drawText(2, 'Hello query', 300, 200);
  await phone.sendAll([P.addObject(T.RECT_FILLED, 3), P.setXY(3, 900, 30), P.setRect(3, 10, 10)]);
  await barrier(phone);

  const all = await sim.getJson('/api/scene/objects');
  assert.equal(all.status, 200);
  assert.deepEqual(all.body.objects.map((o) => o.id), [1, 2, 3]);
  assert.deepEqual(all.body.objects[0], {
    id: 1, type: 'RECT_FILLED', text: null, x: 40, y: 30, w: 120, h: 80, color: '#ff0000', alpha: 255,
    box: { x: 40, y: 30, w: 120, h: 80 }, visible: true,
  });
  const label = all.body.objects[1];
  assert.equal(label.text, 'Hello query');
  assert.ok(label.box.w > 50 && label.box.h > 5 && label.box.x >= 300 && label.box.y <= 200, JSON.stringify(label.box));
  assert.equal(all.body.objects[2].visible, false, 'off the display');

  const asked = [
    ['text=query', [2]],
    ['type=rect_filled', [1, 3]],
    ['id=3', [3]],
    ['visible=true', [1, 2]],
    ['type=RECT_FILLED&visible=false', [3]],
  ];
  for (const [query, ids] of asked) {
    const r = await sim.getJson(`/api/scene/objects?${query}`);
    assert.deepEqual(r.body.objects.map((o) => o.id), ids, query);
  }
  const refused = await sim.getJson('/api/scene/objects?type=SQUARE');
  assert.deepEqual([refused.status, refused.body.detail], [422, 'Unknown object type: SQUARE']);
  await phone.sendAll([P.removeObject(1), P.removeObject(2), P.removeObject(3)]);
  await barrier(phone);
});

test('a met wait answers within one viewer frame of the change, with the objects it found', async () => {
  const view = openView();
  await view.opened;
  const waiting = timedPost('/api/wait', { until: 'appears', text: 'Ready', visible: true, timeout_s: 10 });
  await sleep(SETTLE_MS);
  const sent = performance.now();
  await drawText(10, 'Ready', 100, 100);
  const reply = await waiting;
  assert.equal(reply.status, 200, JSON.stringify(reply.body));
  assert.equal(reply.body.status, 'ok');
  assert.deepEqual(reply.body.objects.map((o) => [o.id, o.text, o.visible]), [[10, 'Ready', true]]);
  await waitUntil(() => view.docs.some((d) => d.doc.objects?.['10']?.color === 0xffffffff), { what: 'the text on a page' });
  const shown = view.docs.find((d) => d.doc.objects?.['10']?.color === 0xffffffff);
  await view.close();
  const behindPage = reply.at - shown.at;
  assert.ok(behindPage <= FRAME_MS, `the wait answered ${behindPage.toFixed(1)} ms after the page's document`);
  assert.ok(reply.at - sent < 1000, `answered ${(reply.at - sent).toFixed(0)} ms after the phone drew`);

  const gone = timedPost('/api/wait', { until: 'disappears', id: 10, timeout_s: 10 });
  await sleep(SETTLE_MS);
  await phone.send(P.removeObject(10));
  const after = await gone;
  assert.deepEqual([after.status, after.body.objects], [200, []]);
});

test('an unmet wait answers 408 at its timeout with what it saw last', async () => {
  await drawText(11, 'Still here', 10, 10);
  await barrier(phone);
  const cases = [
    { body: { until: 'appears', text: 'Never', timeout_s: 0.6 }, saw: (b) => assert.deepEqual(b.objects, []) },
    { body: { until: 'disappears', text: 'Still', timeout_s: 0.6 }, saw: (b) => assert.deepEqual(b.objects.map((o) => o.id), [11]) },
    { body: { until: 'phone', timeout_s: 0.6 }, met: true },
  ];
  for (const { body, saw, met } of cases) {
    const started = performance.now();
    const reply = await timedPost('/api/wait', body);
    const took = reply.at - started;
    if (met) {
      assert.deepEqual([reply.status, reply.body.phone], [200, { connected: true, greeted: true }], 'a phone is greeted');
      continue;
    }
    assert.equal(reply.status, 408, JSON.stringify(body));
    assert.equal(reply.body.status, 'timeout');
    saw(reply.body);
    assert.ok(took >= 600 && took < 600 + 400, `${JSON.stringify(body)} answered after ${took.toFixed(0)} ms`);
  }
  await phone.send(P.removeObject(11));
  await barrier(phone);
});

test('a settle wait answers once the scene has stood still for its quiet time', async () => {
  const waiting = timedPost('/api/wait', { until: 'settled', quiet_ms: 400, timeout_s: 10 });
  const started = performance.now();
  let lastChange;
  for (let x = 0; x < 5; x++) {
    if (x > 0) await sleep(100);
    await phone.sendAll([P.addObject(T.RECT_FILLED, 20 + x), P.setXY(20 + x, 10 * x, 10), P.setRect(20 + x, 5, 5)]);
    lastChange = performance.now();
  }
  const reply = await waiting;
  assert.equal(reply.status, 200);
  assert.ok(reply.at - lastChange >= 350, `settled ${(reply.at - lastChange).toFixed(0)} ms after the last change`);
  assert.ok(reply.at - started < 3000);
  assert.ok(reply.body.quiet_ms >= 400, JSON.stringify(reply.body));
  await phone.sendAll([20, 21, 22, 23, 24].map((id) => P.removeObject(id)));
  await barrier(phone);
});

test('a phone wait answers once a phone has its greeting', async () => {
  await phone.close();
  await waitUntil(async () => (await sim.getJson('/status')).body.connected === false, { what: 'no phone' });
  const waiting = timedPost('/api/wait', { until: 'phone', timeout_s: 10 });
  await sleep(SETTLE_MS);
  phone = await connectPhone(sim);
  const greeting = waitGreeting(phone);
  const reply = await waiting;
  await greeting;
  assert.deepEqual([reply.status, reply.body.phone], [200, { connected: true, greeted: true }]);
});

test('a client that goes away ends its wait', async () => {
  const from = sim.lines.length;
  const body = JSON.stringify({ until: 'appears', text: 'nobody draws this', timeout_s: 60 });
  const socket = net.connect(sim.port, '127.0.0.1');
  await new Promise((resolve) => socket.once('connect', resolve));
  socket.write(`POST /api/wait HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n${body}`);
  await sleep(SETTLE_MS);
  const left = performance.now();
  socket.destroy();
  await sim.waitForLine(/WAIT: appears .*nobody draws this.* ended after \d+ ms: the client went away/, { from, timeout: 3000 });
  assert.ok(performance.now() - left < 1000);
  assert.equal(sim.countLines(/WAIT: appears .*nobody draws this.*timed out/), 0);
});

test('waits and queries refuse what they cannot do', async () => {
  const cases = [
    [{ until: 'soon' }, 'until must be appears, disappears, settled or phone'],
    [{ until: 'appears', timeout_s: 0 }, 'timeout_s must be a number above 0 and at most 600'],
    [{ until: 'settled', quiet_ms: -5 }, 'quiet_ms must be a whole number from 1 to 60000'],
    [{ until: 'appears', visible: 'perhaps' }, 'visible must be true or false'],
  ];
  for (const [body, detail] of cases) {
    const r = await sim.postJson('/api/wait', body);
    assert.deepEqual([r.status, r.body.detail], [422, detail], JSON.stringify(body));
  }
});

test('marks land in the session log without a command index and in the replay list after their step', async () => {
  const name = (await sim.getJson('/api/scene_snapshot')).body.activeLog;
  assert.ok(name, 'a session log is open');
  const marked = await sim.postJson('/api/mark', { name: 'before-menu' });
  assert.deepEqual([marked.status, marked.body], [200, { status: 'ok', name: 'before-menu', log: name }]);
  await drawText(30, 'Menu', 20, 20);
  await barrier(phone);
  assert.equal((await sim.postJson('/api/mark', { name: 'menu-shown' })).status, 200);
  for (const [body, status] of [[{ name: '../escape' }, 422], [{ name: '' }, 422], [{}, 422]]) {
    assert.equal((await sim.postJson('/api/mark', body)).status, status, JSON.stringify(body));
  }

  const lines = fs.readFileSync(path.join(sim.cwd, 'logs', name), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const marks = lines.filter((l) => l.event === 'mark');
  assert.deepEqual(marks.map((m) => [m.name, 'idx' in m]), [['before-menu', false], ['menu-shown', false]]);
  const at = (n) => lines.findIndex((l) => l.name === n);
  const textAt = lines.findIndex((l) => l.op_name === 'SET_TEXT' && l.desc?.includes('Menu'));
  assert.ok(at('before-menu') < textAt && textAt < at('menu-shown'), 'each mark among the commands where it was made');

  await sim.postJson('/api/record/stop');
  const stopped = await sim.postJson('/api/mark', { name: 'late' });
  assert.equal(stopped.status, 409);
  const loaded = await sim.postJson('/api/replay/load', { path: path.join('logs', name) });
  assert.equal(loaded.body.status, 'ok');
  const rows = loaded.body.commands;
  const markRows = rows.filter((r) => r.is_mark);
  assert.deepEqual(markRows.map((r) => [r.op_name, r.explanation]), [['MARK', 'before-menu'], ['MARK', 'menu-shown']]);
  const textStep = rows.find((r) => r.op_name === 'SET_TEXT' && r.explanation.includes('Menu')).idx;
  assert.ok(markRows[0].after_step < textStep && markRows[1].after_step >= textStep);
});

test('two simulators on ports of their own and data folders of their own share no file', async () => {
  const work = makeWorkDir();
  const started = [
    await startSimPickingPort({ cwd: work, dataDir: 'a', token: null }),
    await startSimPickingPort({ cwd: work, dataDir: path.join(work, 'b') }),
  ];
  try {
    const [a, b] = started;
    assert.match(a.textLines('stdout')[0], /^\{"port":\d+,"token":"[^"]+"\}$/, 'the first line');
    assert.equal(b.started.token, null, 'a token set in the environment is not printed');
    assert.notEqual(a.port, b.port);
    const phoneA = await connectPhone(a);
    await waitGreeting(phoneA);
    await phoneA.close();
    for (const [sim2, lux, mark] of [[a, 120, 'in-a'], [b, 340, 'in-b']]) {
      assert.equal((await sim2.postJson('/ambient', { ambientLux: lux })).status, 200);
      assert.equal((await sim2.postJson('/api/mark', { name: mark })).status, 200);
    }
    await waitUntil(() => ['a', 'b'].every((d) => fs.existsSync(path.join(work, d, 'cache', 'simulator_settings.json'))),
      { what: 'both settings files' });
    assert.deepEqual(fs.readdirSync(work).sort(), ['a', 'b'], 'nothing in the shared working folder');
    for (const [dir, lux, mark] of [['a', 120, 'in-a'], ['b', 340, 'in-b']]) {
      const settings = JSON.parse(fs.readFileSync(path.join(work, dir, 'cache', 'simulator_settings.json'), 'utf8'));
      assert.equal(settings.ambientLux, lux, dir);
      const logs = fs.readdirSync(path.join(work, dir, 'logs'));
      assert.equal(logs.length, 1, `${dir}: ${logs}`);
      const text = fs.readFileSync(path.join(work, dir, 'logs', logs[0]), 'utf8');
      assert.deepEqual(text.trim().split('\n').map((l) => JSON.parse(l)).filter((l) => l.event === 'mark').map((l) => l.name), [mark]);
    }
  } finally {
    for (const s of started) await s.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
