// A recorded session replays into the scene through the dashboard's replay endpoints; the
// log path from a request may only name a file of the log folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';
import { sleep, waitUntil } from './lib/util.js';

let sim;
let logName;

before(async () => {
  sim = await startSim();
  logName = (await sim.getJson('/api/scene_snapshot')).body.activeLog;
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    const z = new P.ZlibStream();
    await phone.send(P.addObject(P.OBJ_TYPE.RECT, 7));
    await phone.send(P.setXY(7, 12, 34));
    for (const block of await z.blocks([P.addObject(P.OBJ_TYPE.RECT, 8), P.setXY(8, 56, 78)])) await phone.send(block);
    await barrier(phone);
  } finally {
    await phone.close();
  }
  await sim.postJson('/api/record/stop');
});

after(async () => {
  await sim?.stop();
});

const snapshot = async () => (await sim.getJson('/api/scene_snapshot')).body;

test('a log outside the log folder is refused, whatever the path says', async () => {
  fs.writeFileSync(path.join(sim.cwd, 'outside.txt'), fs.readFileSync(path.join(sim.cwd, 'logs', logName)));
  fs.symlinkSync(path.join(sim.cwd, 'outside.txt'), path.join(sim.cwd, 'logs', 'session_commands_link.txt'));
  const refused = ['outside.txt', 'logs/../outside.txt', path.join(sim.cwd, 'outside.txt'), '/etc/passwd',
    'logs/session_commands_link.txt'];
  for (const p of refused) {
    const reply = (await sim.postJson('/api/replay/load', { path: p })).body;
    assert.equal(reply.status, 'error', p);
    assert.equal(typeof reply.error, 'string', p);
  }
  assert.deepEqual((await sim.postJson('/api/replay/load', {})).body, { status: 'error', error: 'Missing path' });
  assert.equal((await sim.postJson('/api/replay/load', { path: 'logs/none.txt' })).body.status, 'error');
  assert.deepEqual((await sim.postJson('/api/replay/play')).body, { status: 'error', error: 'No replay loaded' });
});

test('a recorded session loads, plays into the scene, seeks, steps and closes', async () => {
  const loaded = (await sim.postJson('/api/replay/load', { path: `logs/${logName}` })).body;
  assert.equal(loaded.status, 'ok');
  // The recorder writes the commands of a compressed block one by one.
  const drawn = loaded.commands.filter((c) => c.op_name === 'ADD_OBJECT' || c.op_name === 'SET_XY');
  assert.deepEqual(drawn.map((c) => [c.op_name, c.object_id, c.zlib]),
    [['ADD_OBJECT', 7, false], ['SET_XY', 7, false], ['ADD_OBJECT', 8, true], ['SET_XY', 8, true]]);
  assert.deepEqual(loaded.commands.map((c) => c.idx), loaded.commands.map((_, i) => i));
  assert.equal(loaded.count, loaded.commands.length);
  assert.deepEqual((await sim.getJson('/api/replay/commands')).body, { ...loaded, name: logName },
    'a page that opens later gets the same list and the name of its file');

  const status = (await sim.getJson('/api/replay/cache_status')).body;
  assert.equal(status.ready, true);
  assert.ok(status.total_frames >= 2);

  assert.deepEqual((await sim.postJson('/api/replay/play_all')).body, { status: 'ok' });
  await waitUntil(async () => {
    const doc = await snapshot();
    return doc.objects['7']?.x === 12 && doc.objects['8']?.x === 56;
  }, { what: 'both recorded objects in the scene', timeout: 10000 });

  // Back to just after the first command: a reset, then only object 7 exists.
  const seek = (await sim.postJson(`/api/replay/seek?index=${loaded.commands.findIndex((c) => c.op_name === 'ADD_OBJECT')}`)).body;
  assert.equal(seek.status, 'ok');
  await waitUntil(async () => {
    const doc = await snapshot();
    return doc.playbackIndex === seek.index && doc.objects['7'] && !doc.objects['8'];
  }, { what: 'the scene rewound to the first command', timeout: 10000 });

  const step = (await sim.postJson('/api/replay/step', { direction: 1 })).body;
  assert.deepEqual(step, { status: 'ok', direction: 1 });
  await waitUntil(async () => (await snapshot()).objects['7']?.x === 12, { what: 'the step applied SET_XY' });

  const speed = (await sim.postJson('/api/replay/speed', { speed: 0 })).body;
  assert.deepEqual(speed, { status: 'ok', speed: 0 });
  assert.deepEqual((await sim.postJson('/api/replay/pause')).body, { status: 'ok' });
  assert.deepEqual((await sim.postJson('/api/replay/close')).body, { status: 'ok' });
  await waitUntil(async () => Object.keys((await snapshot()).objects).length === 0, { what: 'the scene emptied' });
  assert.deepEqual((await sim.postJson('/api/replay/play_all')).body, { status: 'error', error: 'No commands' });
  assert.deepEqual((await sim.getJson('/api/replay/commands')).body, { status: 'ok', count: 0, name: null, commands: [] });
});

test('POST /clear pauses a playing replay: the player stops and the scene stays cleared', async () => {
  // A log that plays for 20 s: an object, then one move every tenth of a second.
  const name = 'session_commands_20260101_000000001.txt';
  const line = (i, ts, command) => JSON.stringify({
    idx: i, ts, decode_ts: ts, render_ts: ts, op: command[0], op_name: 'X', desc: 'recorded',
    data: command.toString('hex'), zlib: false, pkt_id: i,
  });
  const lines = [line(0, 1000, P.addObject(P.OBJ_TYPE.RECT, 9))];
  for (let i = 1; i <= 200; ++i) lines.push(line(i, 1000 + i / 10, P.setXY(9, i, 1)));
  fs.writeFileSync(path.join(sim.cwd, 'logs', name), `${lines.join('\n')}\n`);
  try {
    assert.equal((await sim.postJson('/api/replay/load', { path: `logs/${name}` })).body.status, 'ok');
    assert.deepEqual((await sim.postJson('/api/replay/play_all')).body, { status: 'ok' });
    await waitUntil(async () => (await snapshot()).playbackIndex >= 2, { what: 'the replay under way' });

    assert.deepEqual((await sim.postJson('/clear')).body, { status: 'ok' });
    await sleep(500);  // five moves' time: a player that went on would have applied them
    const doc = await snapshot();
    assert.deepEqual([doc.playbackPaused, doc.playbackIndex, Object.keys(doc.objects)], [true, -1, []]);
    const status = (await sim.getJson('/status')).body;
    assert.deepEqual([status.playbackPaused, status.playbackIndex], [true, -1]);
  } finally {
    await sim.postJson('/api/replay/close');
    fs.rmSync(path.join(sim.cwd, 'logs', name));
  }
});

test('--playback plays a log from any path at start', async () => {
  const copy = path.join(sim.cwd, 'elsewhere.txt');
  fs.copyFileSync(path.join(sim.cwd, 'logs', logName), copy);
  const other = await startSim({ args: ['--playback', copy, '--speed', '4'] });
  try {
    await waitUntil(async () => {
      const doc = (await other.getJson('/api/scene_snapshot')).body;
      return doc.objects['7']?.x === 12 && doc.objects['8']?.x === 56 && doc.playbackPaused === true;
    }, { what: 'the log played to its end at start', timeout: 10000 });
    assert.ok(other.textLines('stdout').some((l) => /^✅ Loaded \d+ commands\.$/.test(l)), 'the load is reported');
    const listed = (await other.getJson('/api/replay/commands')).body;
    assert.ok(listed.commands.some((c) => c.op_name === 'ADD_OBJECT' && c.object_id === 8), 'the list of the log given at start');
    assert.equal(listed.name, 'elsewhere.txt');
  } finally {
    await other.stop();
  }
});

test('a log too large to replay is refused with a clear error, through the API and at start', async () => {
  // Sparse: it says its size without taking the disk space.
  const huge = path.join(sim.cwd, 'logs', 'session_commands_20260101_000000000.txt');
  fs.writeFileSync(huge, '');
  fs.truncateSync(huge, 300 * 1024 * 1024);
  try {
    const reply = (await sim.postJson('/api/replay/load', { path: `logs/${path.basename(huge)}` })).body;
    assert.deepEqual(reply, { status: 'error', error: 'Session log is 300 MiB, larger than 256 MiB, the most that can be replayed' });
    const other = await startSim({ args: ['--playback', huge] });
    try {
      await other.waitForLine(/^❌ Failed to load playback: Session log is 300 MiB, larger than 256 MiB/);
    } finally {
      await other.stop();
    }
  } finally {
    fs.rmSync(huge);
  }
});
