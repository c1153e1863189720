// Every phone session is recorded to logs/ as it happens; the dashboard starts and stops
// recording and manages the log files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';
import { waitUntil } from './lib/util.js';

let sim;

before(async () => {
  sim = await startSim();
});

after(async () => {
  await sim?.stop();
});

const logsDir = () => path.join(sim.cwd, 'logs');
const readLines = (name) => fs.readFileSync(path.join(logsDir(), name), 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
const snapshot = async () => (await sim.getJson('/api/scene_snapshot')).body;

test('a live session is logged command by command, compressed ones marked, SYSTEM_INFO left out', async () => {
  const first = await snapshot();
  assert.equal(first.stats.isRecording, true);
  assert.match(first.activeLog, /^session_commands_\d{8}_\d{9}\.txt$/);
  const listed = (await sim.getJson('/api/command_logs')).body;
  assert.ok(listed.some((f) => f.name === first.activeLog), 'the active log is listed');

  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    const z = new P.ZlibStream();
    await phone.send(P.systemInfo(P.SYSINFO.SYS));
    await phone.send(P.addObject(P.OBJ_TYPE.RECT, 7));
    for (const block of await z.blocks([P.setXY(7, 12, 34), P.setColor(7, 0xff00ff00)])) await phone.send(block);
    await barrier(phone);
  } finally {
    await phone.close();
  }
  const lines = readLines(first.activeLog).filter((l) => l.op_name !== 'SYSTEM_INFO' || assert.fail('SYSTEM_INFO was logged'));
  const tail = lines.slice(-3);
  assert.deepEqual(tail.map((l) => [l.op_name, l.data, l.zlib]), [
    ['ADD_OBJECT', P.hex(P.addObject(P.OBJ_TYPE.RECT, 7)).replace(/ /g, ''), false],
    ['SET_XY', P.hex(P.setXY(7, 12, 34)).replace(/ /g, ''), true],
    ['SET_COLOR', P.hex(P.setColor(7, 0xff00ff00)).replace(/ /g, ''), true],
  ]);
  assert.deepEqual(Object.keys(tail[0]), ['idx', 'ts', 'decode_ts', 'render_ts', 'op', 'op_name', 'desc', 'data', 'zlib', 'pkt_id']);
  assert.ok(tail.every((l) => Number.isInteger(l.pkt_id)));
  assert.ok(tail[1].pkt_id > tail[0].pkt_id, 'the compressed commands came in a later packet');
  assert.ok(!lines.some((l) => l.op === P.OUT.ZLIB), 'the container itself is not logged');
});

test('stop and start recording; the count of commands goes on in the new file', async () => {
  const stopped = await sim.postJson('/api/record/stop');
  assert.deepEqual(stopped.body, { status: 'ok' });
  assert.equal((await snapshot()).stats.isRecording, false);
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    const before = fs.readdirSync(logsDir()).length;
    await phone.send(P.addObject(P.OBJ_TYPE.RECT, 8));
    await barrier(phone);
    assert.equal(fs.readdirSync(logsDir()).length, before, 'nothing recorded while stopped');

    const started = (await sim.postJson('/api/record/start')).body;
    assert.equal(started.status, 'ok');
    await waitUntil(async () => (await snapshot()).activeLog === started.filename, { what: 'the new log is active' });
    await phone.send(P.addObject(P.OBJ_TYPE.RECT, 9));
    await barrier(phone);
    const [line] = readLines(started.filename);
    assert.equal(line.op_name, 'ADD_OBJECT');
    assert.ok(line.idx > 0, 'the running number does not restart');
  } finally {
    await phone.close();
  }
});

test('log files: rename, protect and delete stay inside the log folder; protected logs stay', async () => {
  const active = (await snapshot()).activeLog;
  const old = (await sim.postJson('/api/record/start')).body.filename;
  assert.notEqual(old, active);
  const cases = [
    ['/api/logs/rename', { old_name: active }, { status: 'error', error: 'Missing name' }],
    ['/api/logs/rename', { old_name: active, new_name: '../escape.txt' }, { status: 'error', error: 'Rename failed' }],
    ['/api/logs/rename', { old_name: active, new_name: 'sub/x.txt' }, { status: 'error', error: 'Rename failed' }],
    ['/api/logs/delete', { name: '../../etc/passwd' }, { status: 'error', error: 'Delete failed' }],
    ['/api/logs/protect', { name: '/etc/hosts', protect: true }, { status: 'error', error: 'Protect failed' }],
    ['/api/logs/delete', {}, { status: 'error', error: 'Missing name' }],
  ];
  for (const [p, body, reply] of cases) assert.deepEqual((await sim.postJson(p, body)).body, reply, `${p} ${JSON.stringify(body)}`);

  assert.deepEqual((await sim.postJson('/api/logs/rename', { old_name: active, new_name: 'session_commands_demo.txt' })).body, { status: 'ok' });
  const protectedReply = (await sim.postJson('/api/logs/protect', { name: 'session_commands_demo.txt', protect: true })).body;
  assert.deepEqual(protectedReply, { status: 'ok', new_name: 'session_commands_demo_protected.txt' });
  const list = (await sim.getJson('/api/command_logs')).body;
  assert.ok(list.some((f) => f.name === 'session_commands_demo_protected.txt' && f.protected === true));
  assert.deepEqual((await sim.postJson('/api/logs/delete', { name: 'session_commands_demo_protected.txt' })).body,
    { status: 'error', error: 'Delete failed' }, 'a protected log is never deleted');
  assert.deepEqual((await sim.postJson('/api/logs/protect', { name: 'session_commands_demo_protected.txt' })).body,
    { status: 'ok', new_name: 'session_commands_demo.txt' });
  assert.deepEqual((await sim.postJson('/api/logs/delete', { name: 'session_commands_demo.txt' })).body, { status: 'ok' });
  assert.ok(!fs.existsSync(path.join(logsDir(), 'session_commands_demo.txt')));
});
