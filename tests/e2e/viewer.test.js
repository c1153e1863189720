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

/** Collects /view documents until stopped. */
function openView() {
  const ws = new WebSocket(sim.wsUrl('/view'));
  const docs = [];
  ws.on('message', (data) => docs.push(JSON.parse(data.toString())));
  const opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return { ws, docs, opened, close: () => new Promise((r) => { ws.once('close', r); ws.close(); }) };
}

async function drawRects(phone, ids) {
  for (const id of ids) {
    await phone.send(P.addObject(P.OBJ_TYPE.RECT_FILLED, id));
    await phone.send(P.setXY(id, 10 * id, 20));
  }
  await barrier(phone);
}

test('/view streams the scene as the phone draws it, at most 60 documents a second', async () => {
  const view = openView();
  await view.opened;
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    await drawRects(phone, [1, 2, 3]);
    await waitUntil(() => view.docs.at(-1)?.order.length === 3, { what: 'three objects on the page' });
    const doc = view.docs.at(-1);
    assert.deepEqual(doc.order, [1, 2, 3]);
    assert.equal(doc.objects['2'].x, 20);
    assert.equal(doc.stats.connected, true);

    const from = view.docs.length;
    await sleep(1000);
    const perSecond = view.docs.length - from;
    assert.ok(perSecond >= 10 && perSecond <= 62, `${perSecond} documents in one second`);
    const frames = view.docs.slice(from).map((d) => d.stats.frames);
    assert.ok(frames.at(-1) > frames[0], 'the page drives the animation clock');
  } finally {
    await phone.close();
    await view.close();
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
