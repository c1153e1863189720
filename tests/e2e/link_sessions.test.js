// The phone link across connections and restarts: takeover by a newer phone, stale
// sessions ending late, the generated access token, cached uploads across a restart and
// cache activation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim, makeWorkDir } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier, status, waitRecord } from './lib/checks.js';
import { sleep, waitUntil } from './lib/util.js';
import { rawUpgrade, receivedFrames, wsFrame, WS_OP } from './lib/raw.js';

test('takeover: a second phone closes the first with 1000; the first ends as a stale session', async () => {
  const sim = await startSim();
  try {
    const first = await connectPhone(sim);
    await waitGreeting(first);
    const second = await connectPhone(sim);
    assert.equal(await first.waitClose(), 1000);
    await waitGreeting(second);
    await sim.waitForLine(/Stale phone session closed session=1\b/);
    assert.equal(sim.countLines(/Phone connected to \/ws session=2\b/), 1);
    assert.equal(sim.countLines(/Phone connected to \/ws session=/), 2);
    assert.equal(sim.countLines(/Phone disconnected from \/ws session=1\b/), 0);
    await second.waitTicks(5);
    const s = await status(sim);
    assert.equal(s.clientCount, 1);
    assert.equal(s.ws_diag.this_session_id, 2);
    await second.close();
  } finally {
    await sim.stop();
  }
});

test('a stale session ending late leaves the newer session scene alone', async () => {
  const sim = await startSim();
  try {
    // the first phone never answers the close, so its session ends only when it vanishes
    const first = await rawUpgrade(sim.host, sim.port, '/ws');
    first.write(wsFrame(WS_OP.TEXT, Buffer.from(`AUTH ${sim.token}`)));
    await waitUntil(() => receivedFrames(first).some((f) => f.opcode === WS_OP.TEXT && f.payload.toString() === 'OK'), { what: 'OK' });
    const second = await connectPhone(sim);
    await waitGreeting(second);
    await waitUntil(() => receivedFrames(first).find((f) => f.opcode === WS_OP.CLOSE), { what: 'close frame to the first phone' });
    assert.equal(receivedFrames(first).find((f) => f.opcode === WS_OP.CLOSE).code, 1000);

    // A device the newer phone switched on is part of the scene a reset would clear.
    let from = second.mark();
    await second.send(P.enableDevice(P.DEV.CAMERA, 1, 0));
    const cameraBit = 1 << P.DEV.CAMERA;
    const on = await second.waitPacket('SYSTEM_STATUS', { from });
    assert.ok(on.systemOnState & cameraBit);
    first.destroy();
    await sim.waitForLine(/Stale phone session closed session=1\b/);
    await sleep(300);
    from = second.mark();
    await second.send(P.systemInfo(P.SYSINFO.SYS));
    const after = await second.waitPacket('SYSTEM_STATUS', { from });
    assert.ok(after.systemOnState & cameraBit, 'the stale session did not reset the scene');
    assert.ok(second.isOpen);
    await second.close();
  } finally {
    await sim.stop();
  }
});

test('without a configured token the server prints a generated one once and accepts only it', async () => {
  const sim = await startSim({ token: null });
  try {
    const line = await sim.waitForLine(/Phone access token: \S+/, { stream: 'stdout' });
    assert.ok(line.includes('🔑 Phone access token: '), line);
    const token = line.match(/Phone access token: (\S+)/)[1];
    assert.ok(token.length >= 8, `token "${token}" is long enough to guess badly`);

    const wrong = await Phone.open(sim);
    await wrong.sendText('AUTH guess');
    assert.equal(await wrong.waitClose(), 1008);

    const phone = await connectPhone(sim, { auth: token });
    await waitGreeting(phone);
    await barrier(phone);
    const body = (await sim.getJson('/status')).text;
    assert.ok(!body.includes(token), '/status does not reveal the token');
    await phone.close();
    assert.equal(sim.countLines(/Phone access token/), 1, 'printed once');
  } finally {
    await sim.stop();
  }
});

test('cache uploads survive a restart: the handshake after it lists them with the CRCs they carried', async () => {
  const dir = makeWorkDir();
  const png = Buffer.concat([P.fromHex('89 50 4e 47 0d 0a 1a 0a'), Buffer.alloc(300, 0x5a)]);
  const sif2 = Buffer.concat([Buffer.from('SIF2'), Buffer.alloc(40, 0x22)]);
  const uploads = [
    { payload: P.withCrc(png), flags: P.cacheFlags(5, P.CACHE_TYPE.IMAGE), kept: true },
    { payload: P.withCrc(sif2), flags: P.cacheFlags(9, P.CACHE_TYPE.FONT), kept: true },
    { payload: P.withCrc(Buffer.concat([png, Buffer.from('np')])), flags: P.cacheFlags(127, P.CACHE_TYPE.IMAGE), kept: false },
  ];
  const expected = uploads.filter((u) => u.kept).map((u) => ({ slot: u.flags & 0x7f, type: u.flags >> 8, crc: u.payload.readUInt32LE(u.payload.length - 4) }));
  const listed = (items) => items.filter((it) => it.slot === 5 || it.slot === 9 || it.slot === 127).map(({ slot, type, crc }) => ({ slot, type, crc }));
  try {
    const first = await startSim({ cwd: dir });
    try {
      const phone = await connectPhone(first);
      await waitGreeting(phone);
      for (const u of uploads) {
        const from = phone.mark();
        await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, u.payload, { flags: u.flags, chunkSize: 128 }));
        const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
        assert.deepEqual({ error: ack.error, misc: ack.misc }, { error: 0, misc: u.flags });
      }
      await phone.close();
    } finally {
      await first.stop();
    }
    assert.deepEqual(fs.readdirSync(path.join(dir, 'cache')).filter((n) => !n.endsWith('.json')).sort(), ['font_9.bin', 'font_9.crc', 'image_5.bin']);
    fs.writeFileSync(path.join(dir, 'cache', 'image_x.bin'), 'not a slot');

    const second = await startSim({ cwd: dir });
    try {
      await second.waitForLine(/SCENE: Loaded 1 images and 1 fonts from cache/);
      assert.equal(second.countLines(/ERROR: Failed to load cache file image_x\.bin: /), 1);
      const phone = await connectPhone(second);
      const [, cache] = await waitGreeting(phone);
      assert.deepEqual(listed(cache.items), expected, 'the greeting after the restart');

      const from = phone.mark();
      await phone.send(P.fillChunk(P.OUT.HANDSHAKE, { flags: 0, last: true, data: P.withCrc(Buffer.from('phone')) }));
      const ack = await waitRecord(phone, 'STATUS_ACK', (p) => p.acked === P.OUT.HANDSHAKE, from);
      const list = await waitRecord(phone, 'CACHE_STATUS', () => true, from);
      assert.deepEqual({ error: ack.packet.error, misc: ack.packet.misc }, { error: 0, misc: 0 });
      assert.ok(ack.index < list.index, 'the acknowledgement comes first');
      assert.deepEqual(listed(list.packet.items), expected, 'the handshake answer');
      await phone.close();
    } finally {
      await second.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('CACHE_ACTIVE binds what is cached, waits for the non-persistent slot, and the cache clear empties the list', async () => {
  const sim = await startSim();
  const png = P.withCrc(Buffer.concat([P.fromHex('89 50 4e 47 0d 0a 1a 0a'), Buffer.alloc(200, 0x42)]));
  const upload = async (phone, flags) => {
    const from = phone.mark();
    await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, png, { flags, chunkSize: 100 }));
    return phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
  };
  const activate = async (phone, ...args) => {
    const from = phone.mark();
    await phone.send(P.cacheActive(...args));
    const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.CACHE_ACTIVE });
    return { error: ack.error, misc: ack.misc };
  };
  try {
    const phone = await connectPhone(sim);
    await waitGreeting(phone);
    const image = P.CACHE_TYPE.IMAGE;
    assert.deepEqual(await activate(phone, 5, image, 1, 2), { error: P.ERR.ACTION_FAILED, misc: 0x03000285 }, 'nothing cached yet');
    assert.deepEqual(await activate(phone, 5, 0, 1, 2), { error: 0, misc: 0x00000285 }, 'nothing to infer: nothing bound, no failure');
    assert.equal((await upload(phone, P.cacheFlags(5, image))).error, 0);
    assert.deepEqual(await activate(phone, 5, 0, 1, 2), { error: 0, misc: 0x03000285 }, 'type inferred from the upload');
    assert.deepEqual(await activate(phone, 5, image, 0, 2), { error: 0, misc: 0x03000205 }, 'release');
    // the non-persistent slot may be bound before its data arrives
    assert.deepEqual(await activate(phone, 127, image, 1, 4), { error: 0, misc: 0x030004ff });
    assert.equal((await upload(phone, P.cacheFlags(127, image))).error, 0);
    assert.ok(fs.existsSync(path.join(sim.cwd, 'cache', 'image_5.bin')));

    const from = phone.mark();
    await phone.send(P.systemInfo(P.SYSINFO.CACHEINFO, 0xbf));
    const list = await phone.waitPacket('CACHE_STATUS', { from });
    assert.deepEqual(list.items.filter((it) => it.type === image), [], 'uploaded images are gone');
    assert.equal(list.items[0].slot, 48, 'the calibration blob is still listed first');
    assert.ok(!fs.existsSync(path.join(sim.cwd, 'cache', 'image_5.bin')), 'and so is its file');
    await phone.close();
  } finally {
    await sim.stop();
  }
});
