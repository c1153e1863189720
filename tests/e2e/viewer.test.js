// The viewer side of the server: /view frames, the page's scene controls, viewer mode
// through /viewer_sync, the dashboard page and its assets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startSim } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';
import { sleep, waitUntil } from './lib/util.js';

let sim;

before(async () => {
  sim = await startSim();
});

after(async () => {
  await sim?.stop();
});

/** Collects /view documents, with the time each arrived, until stopped. */
function openView() {
  const ws = new WebSocket(sim.wsUrl('/view'));
  const docs = [];
  const arrived = [];
  ws.on('message', (data) => {
    arrived.push(performance.now());
    docs.push(JSON.parse(data.toString()));
  });
  const opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return { ws, docs, arrived, opened, close: () => new Promise((r) => { ws.once('close', r); ws.close(); }) };
}

async function drawRects(phone, ids) {
  for (const id of ids) {
    await phone.send(P.addObject(P.OBJ_TYPE.RECT_FILLED, id));
    await phone.send(P.setXY(id, 10 * id, 20));
  }
  await barrier(phone);
}

test('/view sends a document at once, then one for each change, and none while the scene stays the same', async () => {
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    await drawRects(phone, [1, 2, 3]);
    await sleep(700);

    const opening = performance.now();
    const view = openView();
    await waitUntil(() => view.docs.length > 0, { what: 'the first document' });
    assert.ok(view.arrived[0] - opening < 500, `first document ${Math.round(view.arrived[0] - opening)} ms after opening`);
    const doc = view.docs[0];
    assert.deepEqual(doc.order, [1, 2, 3]);
    assert.equal(doc.objects['2'].x, 20);
    assert.equal(doc.stats.connected, true);

    // The phone's ticks run the clock, but nothing a page shows changes.
    await sleep(300);
    const quiet = view.docs.length;
    await sleep(1000);
    assert.ok(view.docs.length - quiet <= 1, `${view.docs.length - quiet} documents in a second without a change`);

    const delays = [];
    for (let x = 100; x < 105; x++) {
      const from = view.docs.length;
      const sent = performance.now();
      await phone.send(P.setXY(2, x, 20));
      await waitUntil(() => view.docs.slice(from).some((d) => d.objects['2'].x === x), { what: `x=${x} on the page` });
      const at = view.docs.findIndex((d, i) => i >= from && d.objects['2'].x === x);
      delays.push(view.arrived[at] - sent);
    }
    delays.sort((a, b) => a - b);
    assert.ok(delays[2] < 50, `a change reached the page after ${delays.map(Math.round).join(', ')} ms`);
    assert.ok(view.docs.at(-1).stats.frames > doc.stats.frames, 'the animation clock ran');
    await view.close();
  } finally {
    await phone.close();
  }
});

test('a page that saw objects is shown the emptied display once the redraw guard lets it through', async () => {
  const phone = await connectPhone(sim);
  const view = openView();
  try {
    await waitGreeting(phone);
    await view.opened;
    await drawRects(phone, [7, 8]);
    await waitUntil(() => view.docs.at(-1)?.order.length === 2, { what: 'two objects on the page' });
    // One message and nothing after it: the held-back documents must be followed up.
    await phone.send(P.removeObject(P.OBJ_ID.ALL));
    await waitUntil(() => view.docs.at(-1)?.order.length === 0, { what: 'the empty display on the page', timeout: 2000 });
  } finally {
    await view.close();
    await phone.close();
  }
});

test('/clear shows the empty scene at once; the clock runs with no page open', async () => {
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    await drawRects(phone, [4, 5]);
    const before = (await sim.getJson('/api/scene_snapshot')).body;
    assert.ok(before.order.length >= 2);
    await sleep(300);
    const later = (await sim.getJson('/api/scene_snapshot')).body;
    assert.ok(later.stats.frames > before.stats.frames, 'frames advance while no page is open');

    assert.deepEqual((await sim.postJson('/clear')).body, { status: 'ok' });
    const cleared = (await sim.getJson('/api/scene_snapshot')).body;
    assert.deepEqual([cleared.order, cleared.objects], [[], {}]);
    assert.equal(cleared.playbackIndex, -1);
    assert.ok(sim.textLines().some((l) => l.includes('Scene cleared via UI')));
  } finally {
    await phone.close();
  }
});

test('/focus and /clipping answer as the page expects', async () => {
  const cases = [
    [{ ids: [1, '2', 3.7], focus: true }, { status: 'ok', focused: [1, 2, 3] }],
    [{ ids: [1] }, { status: 'ok', focused: [] }],
    [{ ids: 'x' }, { status: 'error', error: 'Missing ids' }],
    [{}, { status: 'error', error: 'Missing ids' }],
    [{ ids: ['abc'] }, { status: 'error', error: 'Invalid ids' }],
  ];
  for (const [body, reply] of cases) assert.deepEqual((await sim.postJson('/focus', body)).body, reply, JSON.stringify(body));
  assert.equal((await sim.post('/focus', '[1]')).status, 422);

  assert.deepEqual((await sim.postJson('/clipping', { enabled: false })).body, { status: 'ok', enabled: false });
  assert.equal((await sim.getJson('/api/scene_snapshot')).body.stats.clippingEnabled, false);
  assert.deepEqual((await sim.postJson('/clipping', {})).body, { status: 'ok', enabled: true });
});

test('viewer mode lasts while /viewer_sync is open, locks the manual controls and mirrors the glasses', async () => {
  const phone = await connectPhone(sim);
  const sync = await Phone.open(sim, '/viewer_sync');
  try {
    await waitGreeting(phone);
    await waitUntil(async () => (await sim.getJson('/sim_state')).body.viewerMode === true, { what: 'viewer mode on' });
    const lockedReply = await sim.postJson('/power_button', { pressed: true });
    assert.deepEqual([lockedReply.status, lockedReply.body], [409, { status: 'locked', reason: 'viewer_mode' }]);

    const from = phone.mark();
    for (const frame of ['[1, 2]', 'not json', '{"type": "teleport"}', '{"type": "hello"}']) sync.sendText(frame);
    sync.sendText(JSON.stringify({ type: 'battery', level: 42, charging: true }));
    await waitUntil(async () => (await sim.getJson('/api/scene_snapshot')).body.stats.battery === 42, { what: 'battery mirrored' });
    sync.sendText(JSON.stringify({ type: 'display', on: false }));
    await phone.waitPacket('SYSTEM_POWER', { from });
    assert.equal((await sim.getJson('/sim_state')).body.displayOn, false);
    const lines = sim.textLines().join('\n');
    assert.match(lines, /VIEWER_SYNC: non-object frame ignored/);
    assert.match(lines, /VIEWER_SYNC: malformed JSON ignored/);
    assert.match(lines, /VIEWER_SYNC: unknown type ignored: 'teleport'/);
    sync.sendText(JSON.stringify({ type: 'display', on: true }));
  } finally {
    await sync.close();
    await phone.close();
  }
  await waitUntil(async () => (await sim.getJson('/sim_state')).body.viewerMode === false, { what: 'viewer mode off' });
});

test('the dashboard page carries the release flag; assets stay inside their folder', async () => {
  const page = await sim.request('GET', '/');
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-type'), /^text\/html/);
  assert.equal(page.headers.get('cache-control'), 'no-store, no-cache, must-revalidate, max-age=0');
  assert.match(page.text, /<script>window\.__SIM_UI_RELEASE__=false;<\/script>/);
  assert.doesNotMatch(page.text, /__SIM_RELEASE_PLACEHOLDER__/);

  assert.equal((await sim.getBytes('/favicon.ico')).status, 200);
  for (const p of ['/asset/new-design/..%2F..%2Ftemplates%2Fdashboard.html', '/asset/new-design/%2Fetc%2Fpasswd', '/asset/new-design/no-such-file.js']) {
    const reply = await sim.getBytes(p);
    assert.deepEqual([reply.status, reply.bytes.length], [404, 0], p);
  }
});

test('/viewer_camera forwards the real glasses\' pictures and holds viewer mode while open', async () => {
  assert.equal((await sim.getBytes('/viewer_camera_frame')).status, 404);
  const camera = new WebSocket(sim.wsUrl('/viewer_camera'));
  await new Promise((resolve, reject) => {
    camera.once('open', resolve);
    camera.once('error', reject);
  });
  try {
    const before = (await sim.getJson('/api/scene_snapshot')).body.stats.cameraBgSeq;
    const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 0xff, 0xd9]);
    camera.send('ignored text');
    camera.send(jpeg);
    await waitUntil(async () => (await sim.getJson('/api/scene_snapshot')).body.stats.cameraBgSeq === before + 1,
      { what: 'the forwarded picture counted' });
    const stats = (await sim.getJson('/api/scene_snapshot')).body.stats;
    assert.equal(stats.cameraBgActive, true);
    assert.equal(stats.viewerMode, true);
    const frame = await sim.getBytes('/viewer_camera_frame');
    assert.equal(frame.status, 200);
    assert.equal(frame.headers.get('content-type'), 'image/jpeg');
    assert.equal(frame.headers.get('cache-control'), 'no-store, no-cache, must-revalidate');
    assert.deepEqual(frame.bytes, jpeg);
  } finally {
    await new Promise((r) => { camera.once('close', r); camera.close(); });
  }
  await waitUntil(async () => (await sim.getJson('/sim_state')).body.viewerMode === false, { what: 'viewer mode off' });
  assert.equal((await sim.getBytes('/viewer_camera_frame')).status, 404);
  assert.match(sim.textLines().join('\n'), /VIEWER_CAMERA: client disconnected -> camera_bg OFF/);
});
