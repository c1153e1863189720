// The phone link over /ws within one connection: greeting, ticks, access token, device
// switches, compressed command blocks and fill-packet uploads.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting, GREETING } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier, status, waitNoPhone, waitRecord } from './lib/checks.js';
import { sleep, median, waitUntil } from './lib/util.js';

describe('phone link', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(async () => {
    await sim?.stop();
  });

  test('greeting: SYSTEM_STATUS, CACHE_STATUS, SYSTEM_POWER, INPUT_EVENT(DISPLAY), ticks from 0', async () => {
    const before = Date.now() / 1000;
    const phone = await connectPhone(sim);
    try {
      const greeting = await waitGreeting(phone);
      assert.deepEqual(greeting.map((p) => p.op), GREETING, phone.describe());
      const [sys, cache, power, display] = greeting;

      assert.equal(sys.len, 52);
      assert.deepEqual(
        { deviceType: sys.deviceType, fw: sys.fw, battery: sys.battery, on: sys.systemOnState, api: sys.apiVersion, sn: sys.sn, bit: sys.bit },
        { deviceType: 0, fw: [47, 32, 0, 0], battery: 100, on: P.SYS_ON_IDLE_DISPLAY_ON, api: 1, sn: '160100E00000', bit: 0 },
      );
      assert.deepEqual(sys.snSalt, Buffer.alloc(16));
      assert.ok(Math.abs(sys.sysTime - before) < 60, `sys_time ${sys.sysTime} is the host clock`);

      assert.equal(cache.len, 4 + 6 * cache.count);
      assert.equal(cache.flags, 0xc0);
      assert.ok(cache.count >= 1);
      assert.deepEqual([cache.items[0].slot, cache.items[0].type], [48, P.CACHE_TYPE.CALIB_BLOB]);
      assert.ok(cache.items.every((it) => it.slot !== 127), 'the non-persistent slot is never listed');

      assert.deepEqual(
        { len: power.len, on: power.systemOnState, soc: power.soc, brightness: power.brightness, mv: power.voltageMv, ma: power.avgCurrMa, fcc: power.fcc, temp: power.tempCx100 },
        { len: 15, on: P.SYS_ON_IDLE_DISPLAY_ON, soc: 100, brightness: 59, mv: 3800, ma: -200, fcc: 1000, temp: 2500 },
      );

      assert.deepEqual({ len: display.len, dev: display.dev, event: display.event, enabled: display.enabled }, { len: 4, dev: P.DEV.DISPLAY, event: 0, enabled: true });

      const ticks = await phone.waitTicks(10, { from: 0, timeout: 2000 });
      assert.equal(ticks[0].tick, 0, 'the first TICK carries 0');
      ticks.forEach((t, i) => assert.equal(t.tick, i & 0xff, 'ticks count up by one'));
    } finally {
      await phone.close();
    }
  });

  test('ticks keep coming while the phone is idle', async () => {
    const phone = await connectPhone(sim);
    try {
      await waitGreeting(phone);
      await sleep(500);
      const from = phone.mark();
      const ticks = await phone.waitTicks(10, { from, timeout: 2000 });
      for (let i = 1; i < ticks.length; i++) assert.equal(ticks[i].tick, (ticks[i - 1].tick + 1) & 0xff);
      assert.ok(phone.isOpen);
    } finally {
      await phone.close();
    }
  });

  test('SET_SESSION_PARAM sets the tick period and is acknowledged with the clamped interval', async () => {
    const cases = [
      {
        name: 'tick_ms 100', tickMs: 100, interval: 40, ackMisc: 24, intervalS: 0.1,
        check: (ticks) => {
          const gaps = ticks.slice(1).map((t, i) => t.t - ticks[i].t);
          const m = median(gaps);
          assert.ok(m >= 80 && m <= 250, `median gap ${m.toFixed(1)} ms, about 100 expected`);
        },
      },
      {
        name: 'tick_ms 0 (1 ms)', tickMs: 0, interval: 12, ackMisc: 12, intervalS: 0.001,
        check: (ticks) => assert.ok(ticks.length >= 100, `${ticks.length} ticks in 1.5 s, far more than at 45 ms expected`),
      },
    ];
    for (const c of cases) {
      const phone = await connectPhone(sim);
      try {
        await waitGreeting(phone);
        const from = phone.mark();
        await phone.send(P.setSessionParam({ tickMs: c.tickMs, interval: c.interval }));
        const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.SET_SESSION_PARAM });
        assert.deepEqual({ err: ack.error, misc: ack.misc, len: ack.len }, { err: 0, misc: c.ackMisc, len: 7 }, c.name);
        // the new period applies from the tick after the next one
        await phone.waitTicks(2);
        const start = phone.mark();
        await sleep(1500);
        c.check(phone.ticks({ from: start }));
        const diag = (await status(sim)).ws_diag;
        assert.equal(diag.session_tick_ms, c.tickMs, c.name);
        assert.equal(diag.session_interval_units, c.interval, c.name);
        assert.ok(Math.abs(diag.tick_interval_s - c.intervalS) < 1e-9, `${c.name}: tick_interval_s ${diag.tick_interval_s}`);
      } finally {
        await phone.close();
      }
    }
  });

  test('AUTH in each accepted form is answered "OK" and unlocks the command stream', async () => {
    for (const form of ['space', 'colon', 'json', 'jsonSpaced']) {
      const phone = await connectPhone(sim, { auth: sim.token, form });
      try {
        await waitGreeting(phone);
        const from = phone.mark();
        await phone.send(P.systemInfo(P.SYSINFO.SYS));
        const reply = await phone.waitPacket('SYSTEM_STATUS', { from });
        assert.equal(reply.len, 52, form);
      } finally {
        await phone.close();
      }
    }
  });

  test('a wrong token or a binary message before AUTH closes the connection with 1008', async () => {
    const cases = [
      { name: 'wrong token', act: (p) => p.sendText('AUTH not-the-token') },
      { name: 'wrong token, colon form', act: (p) => p.sendText('AUTH:not-the-token') },
      { name: 'wrong token, JSON form', act: (p) => p.sendText(JSON.stringify({ type: 'auth', token: 'nope' })) },
      { name: 'right token with a suffix', act: (p) => p.sendText(`AUTH ${sim.token}x`) },
      { name: 'a prefix of the right token', act: (p) => p.sendText(`AUTH ${sim.token.slice(0, -1)}`) },
      { name: 'empty token', act: (p) => p.sendText('AUTH ') },
      { name: 'binary before AUTH', act: (p) => p.send(P.systemInfo(P.SYSINFO.SYS)) },
    ];
    for (const c of cases) {
      const opsBefore = (await status(sim)).parser_dbg.ops_processed;
      const phone = await Phone.open(sim);
      await c.act(phone);
      assert.equal(await phone.waitClose(), 1008, c.name);
      assert.ok(!phone.texts().includes('OK'), `${c.name}: no OK`);
      assert.equal((await status(sim)).parser_dbg.ops_processed, opsBefore, `${c.name}: nothing reached the interpreter`);
    }
    await waitNoPhone(sim);
  });

  test('an empty binary message and non-AUTH text change nothing', async () => {
    const phone = await Phone.open(sim);
    try {
      // text that is not AUTH is ignored, also before authentication
      await phone.sendText('hello');
      await sleep(200);
      assert.ok(phone.isOpen, 'a non-AUTH text before AUTH does not close the link');
      await phone.auth(sim.token);
      await waitGreeting(phone);

      const before = await status(sim);
      for (const text of ['hello', '{"type":"ping"}', 'OK', '']) await phone.sendText(text);
      await phone.send(Buffer.alloc(0));
      await sleep(300);
      const after = await status(sim);
      assert.equal(after.rx_bytes, before.rx_bytes);
      assert.equal(after.ws_diag.rx_packets, before.ws_diag.rx_packets);
      assert.equal(after.parser_dbg.ops_processed, before.parser_dbg.ops_processed);
      assert.ok(phone.isOpen);
      await phone.waitTicks(3);

      await barrier(phone);
      const last = await status(sim);
      assert.equal(last.ws_diag.rx_packets, before.ws_diag.rx_packets + 1);
      assert.equal(last.rx_bytes, before.rx_bytes + 3);
    } finally {
      await phone.close();
    }
  });

  test('ENABLE_DEVICE: STATUS_ACK, then a SYSTEM_STATUS whose system-on state shows the device', async () => {
    const phone = await connectPhone(sim);
    const cases = [
      { name: 'gyro on', dev: P.DEV.GYRO, enable: 1, value: 0, misc: 0x0105, bit: 1 << 5, on: true },
      { name: 'gyro off', dev: P.DEV.GYRO, enable: 0, value: 0, misc: 0x0005, bit: 1 << 5, on: false },
      {
        name: 'auto-brightness on (gain 120)', dev: P.DEV.AUTO_BRIGHTNESS, enable: 1, value: 120, misc: 0x010c, bit: 1 << 12, on: true,
        // the ambient sample follows, and the brightness follows the curve (150 lux, gain 120)
        then: async (from) => {
          const amb = await phone.waitPacket('SENSOR_EVENT', { from, where: (p) => p.dev === P.DEV.AMBIENT });
          assert.equal(amb.millilux, 150000);
          const st = (await sim.getJson('/sim_state')).body;
          assert.equal(st.autoBrightnessEnabled, true);
          assert.equal(st.autoBrightnessGain, 120);
          assert.equal(st.brightness, 130);
        },
      },
      {
        name: 'auto-brightness off', dev: P.DEV.AUTO_BRIGHTNESS, enable: 0, value: 120, misc: 0x000c, bit: 1 << 12, on: false,
        then: async () => assert.equal((await sim.getJson('/sim_state')).body.autoBrightnessEnabled, false),
      },
    ];
    try {
      await waitGreeting(phone);
      for (const c of cases) {
        const from = phone.mark();
        await phone.send(P.enableDevice(c.dev, c.enable, c.value));
        const ack = await waitRecord(phone, 'STATUS_ACK', (p) => p.acked === P.OUT.ENABLE_DEVICE, from);
        const sys = await waitRecord(phone, 'SYSTEM_STATUS', () => true, from);
        assert.deepEqual({ err: ack.packet.error, misc: ack.packet.misc, len: ack.packet.len }, { err: 0, misc: c.misc, len: 7 }, c.name);
        assert.ok(ack.index < sys.index, `${c.name}: the acknowledgement comes first`);
        assert.equal((sys.packet.systemOnState & c.bit) !== 0, c.on, `${c.name}: system-on 0x${sys.packet.systemOnState.toString(16)}`);
        assert.equal(sys.packet.systemOnState & P.SYS_ON_IDLE_DISPLAY_ON, P.SYS_ON_IDLE_DISPLAY_ON, c.name);
        if (c.then) await c.then(from);
      }
    } finally {
      // the curve moved the brightness; put the default back for later phones
      await phone.send(P.enableDevice(P.DEV.DISPLAY, 2, 150)).catch(() => {});
      await barrier(phone).catch(() => {});
      await phone.close();
    }
  });

  test('a burst of writes: each SYSTEM_STATUS shows the display as its own write left it', async () => {
    const phone = await connectPhone(sim);
    try {
      await waitGreeting(phone);
      const from = phone.mark();
      let seen = 0;
      const writes = Array.from({ length: 40 }, (_, i) => P.enableDevice(P.DEV.DISPLAY, i % 2, 0));
      // Not awaited one by one, so they queue at the server together.
      await Promise.all(writes.map((w) => phone.send(w)));
      await phone.waitFor((m) => m.binary && m.packet.op === 'SYSTEM_STATUS' && m.index >= from && ++seen >= writes.length, {
        from, what: `${writes.length} SYSTEM_STATUS`,
      }).catch(() => {});
      const shown = phone.packets({ from }).filter((p) => p.op === 'SYSTEM_STATUS')
        .map((p) => ((p.systemOnState & P.SYS_ON_IDLE_DISPLAY_ON) === P.SYS_ON_IDLE_DISPLAY_ON ? 1 : 0));
      assert.deepEqual(shown, writes.map((_, i) => i % 2));
    } finally {
      await phone.close();
    }
  });

  test('ZLIB blocks: one stream across blocks, acknowledged with their index after their commands', async () => {
    const phone = await connectPhone(sim);
    const z = new P.ZlibStream();
    // What a block's commands answered, in arrival order, up to and including the block's own ack.
    const answers = async (from, index) => {
      await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.ZLIB && p.misc === index });
      return phone.nonTicks({ from }).filter((p) => p.op === 'STATUS_ACK').map((p) => `${p.acked}:${p.error}:${p.misc}`);
    };
    const cameraOn = `${P.OUT.ENABLE_DEVICE}:0:${0x100 | P.DEV.CAMERA}`;
    const quatOn = `${P.OUT.ENABLE_DEVICE}:0:${0x100 | P.DEV.QUAT}`;
    const micOn = `${P.OUT.ENABLE_DEVICE}:0:${0x100 | P.DEV.MIC0}`;
    try {
      await waitGreeting(phone);

      // a device switch and drawing commands in one block
      let from = phone.mark();
      const [b0] = await z.blocks([P.enableDevice(P.DEV.CAMERA, 1, 0), P.setXY(101, 20, 30), P.setText(101, 'Hello')]);
      await phone.send(b0);
      assert.deepEqual(await answers(from, 0), [cameraOn, `${P.OUT.ZLIB}:0:0`]);
      const ack0 = phone.packetsOf('STATUS_ACK', { from }).at(-1);
      assert.equal(P.hex(phone.messages.find((m) => m.packet === ack0).data), '02220000000000');

      // the same stream continued, its compressed bytes cut across two blocks
      from = phone.mark();
      const cut = await z.blocks([P.enableDevice(P.DEV.QUAT, 1, 50), P.setXY(102, 1, 1)], { splitAt: [3] });
      assert.equal(cut.length, 2);
      await phone.sendAll(cut);
      assert.deepEqual(await answers(from, 2), [`${P.OUT.ZLIB}:0:1`, quatOn, `${P.OUT.ZLIB}:0:2`]);

      // a command cut in two by the flush: its first half waits for the next block
      from = phone.mark();
      const cmd = P.enableDevice(P.DEV.MIC0, 1, 32);
      const [h1] = await z.blocks([cmd.subarray(0, 3)]);
      await phone.send(h1);
      assert.deepEqual(await answers(from, 3), [`${P.OUT.ZLIB}:0:3`], 'half a command does nothing yet');
      const [h2] = await z.blocks([cmd.subarray(3)]);
      await phone.send(h2);
      assert.deepEqual(await answers(from, 4), [`${P.OUT.ZLIB}:0:3`, micOn, `${P.OUT.ZLIB}:0:4`]);
    } finally {
      z.close();
      await phone.close();
    }
  });

  test('a corrupt ZLIB block is answered DECODE_ERROR and a new stream works afterwards', async () => {
    const phone = await connectPhone(sim);
    const z = new P.ZlibStream();
    try {
      await waitGreeting(phone);
      const cases = [
        { name: 'garbage with the reset bit', block: P.zlibBlock(7, P.fromHex('ff ff ff ff 00 11'), { reset: true }), index: 7, error: P.ERR.DECODE_ERROR },
        { name: 'garbage without any stream', block: P.zlibBlock(8, P.fromHex('12 34 56')), index: 8, error: P.ERR.DECODE_ERROR },
        { name: 'a fresh stream', block: (await z.blocks([P.addObject(P.OBJ_TYPE.RECT, 5)]))[0], index: 0, error: P.ERR.OK },
      ];
      for (const c of cases) {
        const from = phone.mark();
        await phone.send(c.block);
        const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.ZLIB });
        assert.deepEqual({ error: ack.error, misc: ack.misc }, { error: c.error, misc: c.index }, c.name);
      }
      assert.ok(phone.isOpen);
    } finally {
      z.close();
      await phone.close();
    }
  });

  test('SYSTEM_INFO: calibration blob matches the CRC of the greeting, other slots are refused', async () => {
    const phone = await connectPhone(sim);
    try {
      const [, cache] = await waitGreeting(phone);
      let from = phone.mark();
      await phone.send(P.systemInfo(P.SYSINFO.GET_CACHE, 48));
      const blob = await phone.waitPacket('DOWNLOAD_BLOB', { from });
      assert.deepEqual({ type: blob.blobType, index: blob.index, last: blob.last, size: blob.size }, { type: 1, index: 0, last: true, size: 2412 });
      assert.equal(P.crc32(blob.data), cache.items[0].crc, 'CACHE_STATUS reports the CRC-32 of the blob served');
      const calib = JSON.parse(blob.data.toString('latin1'));
      assert.equal(calib.distortion_right.x.coefs.length, 21);
      assert.equal(calib.distortion_right.y.order, 5);
      assert.deepEqual(calib.OLED_size, [400, 640]);

      from = phone.mark();
      await phone.send(P.systemInfo(P.SYSINFO.GET_CACHE, 5));
      const nack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.SYSTEM_INFO });
      assert.deepEqual({ error: nack.error, misc: nack.misc }, { error: P.ERR.ACTION_FAILED, misc: 0x0605 });
    } finally {
      await phone.close();
    }
  });

  test('UPLOAD_CACHE in both chunk header forms: acknowledged on the last chunk, listed, written to cache/', async () => {
    const png = Buffer.concat([P.fromHex('89 50 4e 47 0d 0a 1a 0a'), Buffer.alloc(500, 0x42)]);
    const sif2 = Buffer.concat([Buffer.from('SIF2'), Buffer.alloc(60, 0x11)]);
    const cases = [
      {
        name: 'newer header, three chunks, image to slot 5', content: png, header: 7, flags: P.cacheFlags(5, P.CACHE_TYPE.IMAGE),
        chunkSize: 200, ackMisc: 0x0305, item: { slot: 5, type: P.CACHE_TYPE.IMAGE }, file: 'image_5.bin',
      },
      {
        // one chunk per message: the newer reading of these bytes needs far more than is there
        name: 'older header, one chunk, SIF2 font detected for slot 9', content: sif2, header: 6, flags: 9,
        chunkSize: 200, ackMisc: 9, item: { slot: 9, type: P.CACHE_TYPE.FONT }, file: 'font_9.bin',
      },
    ];
    const phone = await connectPhone(sim);
    try {
      await waitGreeting(phone);
      for (const c of cases) {
        const payload = P.withCrc(c.content);
        const chunks = P.fillChunks(P.OUT.UPLOAD_CACHE, payload, { flags: c.flags, chunkSize: c.chunkSize, header: c.header });
        const from = phone.mark();
        await phone.sendAll(chunks);
        const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
        assert.deepEqual({ error: ack.error, misc: ack.misc }, { error: 0, misc: c.ackMisc }, c.name);
        await barrier(phone);
        assert.equal(phone.packetsOf('STATUS_ACK', { from }).filter((p) => p.acked === P.OUT.UPLOAD_CACHE).length, 1, `${c.name}: only the last chunk is acknowledged`);

        const listFrom = phone.mark();
        await phone.send(P.systemInfo(P.SYSINFO.CACHEINFO, 0));
        const list = await phone.waitPacket('CACHE_STATUS', { from: listFrom });
        const item = list.items.find((it) => it.slot === c.item.slot && it.type === c.item.type);
        assert.ok(item, `${c.name}: listed in ${JSON.stringify(list.items)}`);
        assert.equal(item.crc, payload.readUInt32LE(payload.length - 4), `${c.name}: the CRC is the payload's last 4 bytes`);
        await waitUntil(() => fs.existsSync(path.join(sim.cwd, 'cache', c.file)), { what: `cache/${c.file}` });
      }
    } finally {
      await phone.close();
    }
  });
});
