// Checks the harness's own encoders and decoders against known byte strings, without a simulator.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import * as P from './protocol.js';

/** Compare only the listed fields, so a case states what it is about. */
function assertFields(actual, expected, label) {
  for (const [k, v] of Object.entries(expected)) {
    assert.deepStrictEqual(actual[k], v, `${label}: field ${k}`);
  }
}

const SN_HEX = Buffer.from('160100E00000', 'latin1').toString('hex');
const SYSTEM_STATUS_HEX =
  '03 00 2f 64' + ' 0a 24 00 00' + ' 00 00 00 00' + ' 01' + SN_HEX + ' 20 00 00' + ' 00 00 00 00' +
  ' 78 56 34 12' + ' 00'.repeat(16);

const decodeCases = [
  { name: 'TICK 256 wraps to 0', hex: '01 00', want: { op: 'TICK', tick: 0, len: 2 } },
  { name: 'TICK 255', hex: '01 ff', want: { op: 'TICK', tick: 255 } },
  { name: 'TICK too short', hex: '01', want: { op: 'TICK', truncated: true } },
  {
    name: 'STATUS_ACK, 5-byte form (firmware below 46)', hex: '02 22 00 03 00',
    want: { op: 'STATUS_ACK', acked: 0x22, error: 0, misc: 3, form: 5, len: 5 },
  },
  {
    name: 'STATUS_ACK, 7-byte form', hex: '02 22 00 03 00 00 00',
    want: { op: 'STATUS_ACK', acked: 0x22, error: 0, misc: 3, form: 7, len: 7 },
  },
  {
    name: 'STATUS_ACK with a 32-bit misc', hex: '02 01 04 05 06 00 80',
    want: { acked: 1, error: 4, misc: 0x80000605 },
  },
  {
    name: 'SYSTEM_STATUS, 52 bytes', hex: SYSTEM_STATUS_HEX,
    want: {
      op: 'SYSTEM_STATUS', len: 52, deviceType: 0, fw: [47, 32, 0, 0], battery: 100,
      systemOnState: 0x240a, bit: 0, apiVersion: 1, sn: '160100E00000', systemPowerMw: 0,
      batteryFcc: 0, sysTime: 0x12345678, snSalt: Buffer.alloc(16),
    },
  },
  {
    name: 'SYSTEM_STATUS with a short serial padded with zeros',
    hex: SYSTEM_STATUS_HEX.replace(SN_HEX, Buffer.from('ABC000000000').toString('hex')),
    want: { sn: 'ABC000000000' },
  },
  { name: 'SYSTEM_STATUS too short', hex: '03 00 2f 64', want: { op: 'SYSTEM_STATUS', truncated: true } },
  {
    name: 'SYSTEM_POWER with the defaults and brightness 59',
    hex: '0b 0a 24 00 00 64 3b d8 0e 38 ff e8 03 c4 09',
    want: {
      op: 'SYSTEM_POWER', len: 15, systemOnState: 0x240a, soc: 100, brightness: 59,
      voltageMv: 3800, avgCurrMa: -200, fcc: 1000, tempCx100: 2500,
    },
  },
  {
    name: 'SYSTEM_POWER temperature 40000 wrapped', hex: '0b 0a 20 00 00 64 00 d8 0e 38 ff e8 03 40 9c',
    want: { systemOnState: 0x200a, brightness: 0, tempCx100: -25536 },
  },
  {
    name: 'CACHE_STATUS with no items', hex: '05 00 00 c0',
    want: { op: 'CACHE_STATUS', count: 0, items: [], first: true, last: true, flags: 0xc0 },
  },
  {
    name: 'CACHE_STATUS with two items', hex: '05 00 02 c0 30 01 78 56 34 12 05 03 04 03 02 01',
    want: {
      count: 2,
      items: [{ slot: 48, type: 1, crc: 0x12345678 }, { slot: 5, type: 3, crc: 0x01020304 }],
    },
  },
  {
    name: 'CACHE_STATUS announcing more items than it holds', hex: '05 00 02 c0 30 01 78 56 34 12',
    want: { count: 2, truncated: true, items: [{ slot: 48, type: 1, crc: 0x12345678 }] },
  },
  {
    name: 'INPUT_EVENT touch tap', hex: '06 01 0b 00',
    want: { op: 'INPUT_EVENT', dev: P.DEV.TOUCH, event: P.TOUCH.TAP, enabled: true, value: 0x0b },
  },
  {
    name: 'INPUT_EVENT display off', hex: '06 0a 00 00',
    want: { dev: P.DEV.DISPLAY, event: 0, enabled: false },
  },
  {
    name: 'SENSOR_EVENT ambient 0.0625 lux', hex: '08 07 03 02 01 3e 00 00 00',
    want: { op: 'SENSOR_EVENT', dev: P.DEV.AMBIENT, timestamp: 0x010203, millilux: 62, len: 9 },
  },
  { name: 'SENSOR_EVENT ambient 0.1875 lux', hex: '08 07 00 00 00 bc 00 00 00', want: { millilux: 188 } },
  { name: 'SENSOR_EVENT ambient 150 lux', hex: '08 07 ff ff ff f0 49 02 00', want: { millilux: 150000, timestamp: 0xffffff } },
  {
    name: 'SENSOR_EVENT orientation', hex: '08 11 01 00 00' + ' 00 00 80 3f' + ' 00 00 00 c0' + ' 00 00 00 00' + ' 00 00 00 3f' + ' 01 00',
    want: { dev: P.DEV.QUAT, x: 1, y: -2, z: 0, w: 0.5, misc: 1, len: 23 },
  },
  {
    name: 'SENSOR_EVENT gaze', hex: '08 14 00 00 00 40 01 c8 00 9c ff',
    want: { dev: P.DEV.EYETRACKER, x: 320, y: 200, z: -100 },
  },
  { name: 'SENSOR_EVENT ambient too short', hex: '08 07 00 00 00 01', want: { dev: 7, truncated: true } },
  {
    name: 'DOWNLOAD_BLOB single packet', hex: '0e 01 00 00 80 03 00 7b 7d 0a',
    want: { op: 'DOWNLOAD_BLOB', blobType: 1, index: 0, last: true, size: 3, data: Buffer.from('{}\n') },
  },
  {
    name: 'DOWNLOAD_CAM middle chunk', hex: '0d 00 00 01 00 02 00 aa bb',
    want: { op: 'DOWNLOAD_CAM', blobType: 0, index: 1, last: false, size: 2, data: Buffer.from([0xaa, 0xbb]) },
  },
  {
    name: 'DOWNLOAD_EYE with fewer bytes than announced', hex: '0f 00 00 02 80 05 00 01 02',
    want: { op: 'DOWNLOAD_EYE', index: 2, last: true, size: 5, truncated: true },
  },
  {
    name: 'DOWNLOAD_MIC1 frame', hex: '09 03 01 02 03',
    want: { op: 'DOWNLOAD_MIC1', size: 3, data: Buffer.from([1, 2, 3]) },
  },
  { name: 'DOWNLOAD_MIC0 frame', hex: '0c 01 ff', want: { op: 'DOWNLOAD_MIC0', size: 1 } },
  {
    name: 'RTT echo', hex: '07 09 02 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00',
    want: { op: 'RTT', id: 9, hops: 2, stamps: [1, 2, 0, 0] },
  },
  { name: 'unknown opcode', hex: '4a 01 02', want: { op: 'UNKNOWN', opcode: 0x4a, len: 3 } },
  { name: 'TICK with trailing bytes', hex: '01 05 ff', want: { tick: 5, extra: Buffer.from([0xff]) } },
];

test('decoders read every glasses packet layout', () => {
  for (const c of decodeCases) assertFields(P.decodePacket(P.fromHex(c.hex)), c.want, c.name);
});

test('a chunked 10000-byte DOWNLOAD_CAM transfer joins back into its payload', () => {
  const payload = Buffer.from(Array.from({ length: 10000 }, (_, i) => (i * 7) & 0xff));
  const sizes = [4096, 4096, 1808];
  const idxFields = [0x0000, 0x0001, 0x8002];
  let off = 0;
  const packets = sizes.map((size, k) => {
    const head = Buffer.alloc(7);
    head[0] = P.IN.DOWNLOAD_CAM;
    head.writeUInt16LE(0, 1);
    head.writeUInt16LE(idxFields[k], 3);
    head.writeUInt16LE(size, 5);
    const pkt = Buffer.concat([head, payload.subarray(off, off + size)]);
    off += size;
    return P.decodePacket(pkt);
  });
  assert.deepStrictEqual(packets.map((p) => [p.index, p.last, p.size]), [[0, false, 4096], [1, false, 4096], [2, true, 1808]]);
  assert.deepStrictEqual(P.joinDownload(packets), payload);
  assert.equal(P.joinDownload(packets.slice(0, 2)), null);
});

const encodeCases = [
  { name: 'SYSTEM_INFO get calibration', bytes: P.systemInfo(P.SYSINFO.GET_CACHE, 48), hex: '01 06 30' },
  { name: 'ENABLE_DEVICE display brightness', bytes: P.enableDevice(P.DEV.DISPLAY, 2, 200), hex: '03 0a 02 c8' },
  {
    name: 'SET_SESSION_PARAM 100 ms, interval 40, full viewport',
    bytes: P.setSessionParam({ tickMs: 100, interval: 40 }),
    hex: '04 64 00 28 00 00 00 00 00 00 28 00 19 00 00 00 00 00',
  },
  {
    name: 'SET_SESSION_PARAM negative viewport origin',
    bytes: P.setSessionParam({ tickMs: 0, interval: 12, x: -0.5, y: 1, w: 320, h: 200 }),
    hex: '04 00 00 0c 00 f8 ff 10 00 00 14 80 0c 00 00 00 00 00',
  },
  { name: 'OTA_START STM32', bytes: P.otaStart(P.PROCESSOR.STM32, 0x00040000), hex: '06 04 00 00 04 00' },
  { name: 'RTT probe', bytes: P.rtt(9, 1, [5]), hex: '07 09 01 05 00 00 00' + ' 00'.repeat(12) },
  { name: 'ADD_OBJECT text in front', bytes: P.addObject(P.OBJ_TYPE.TEXT, 7), hex: '10 04 07 00 ff ff' },
  { name: 'ADD_OBJECT behind the root', bytes: P.addObject(P.OBJ_TYPE.RECT, 0x1234, 0), hex: '10 05 34 12 00 00' },
  { name: 'REMOVE_OBJECT all', bytes: P.removeObject(P.OBJ_ID.ALL), hex: '11 ff ff' },
  { name: 'SET_COLOR ARGB', bytes: P.setColor(7, 0xff12ab34), hex: '12 07 00 34 ab 12 ff' },
  { name: 'SET_XY 1.0 and -0.5', bytes: P.setXY(5, 1.0, -0.5), hex: '13 05 00 10 00 f8 ff' },
  {
    name: 'SET_TEXT centred, scale 1.5, font 1',
    bytes: P.setText(7, 'Hi', { fontSlot: 1, scale: 1.5, align: 1 }),
    hex: '16 07 00 01 18 01 02 48 69',
  },
  {
    name: 'SET_TEXT UTF-8 length, nearest sampling',
    bytes: P.setText(1, 'é', { nearest: true, align: 2 }),
    hex: '16 01 00 00 10 82 02 c3 a9',
  },
  { name: 'cache flags slot 5 image', bytes: Buffer.from([P.cacheFlags(5, 3) & 0xff, P.cacheFlags(5, 3) >> 8]), hex: '05 03' },
  {
    name: 'fill chunk, newer 7-byte header',
    bytes: P.fillChunk(P.OUT.UPLOAD_CACHE, { flags: P.cacheFlags(5, 3), index: 2, last: true, data: Buffer.from('abc') }),
    hex: '20 05 03 02 80 03 00 61 62 63',
  },
  {
    name: 'fill chunk, older 6-byte header',
    bytes: P.fillChunk(P.OUT.UPLOAD_CACHE, { flags: 9, index: 1, data: Buffer.from('ab'), header: 6 }),
    hex: '20 09 01 00 02 00 61 62',
  },
  {
    name: 'ZLIB block header with reset',
    bytes: P.zlibBlock(3, Buffer.from([1, 2, 3, 4, 5]), { reset: true }),
    hex: '22 03 05 80 01 02 03 04 05',
  },
  { name: 'ZLIB block header without reset', bytes: P.zlibBlock(255, Buffer.from([9])), hex: '22 ff 01 00 09' },
];

test('encoders produce the command layouts byte for byte', () => {
  for (const c of encodeCases) assert.equal(P.hex(c.bytes), P.hex(P.fromHex(c.hex)), c.name);
});

test('encoders refuse values their fields cannot carry', () => {
  const cases = [
    ['fx16 overflow', () => P.setXY(1, 2048, 0)],
    ['text over 255 bytes', () => P.setText(1, 'x'.repeat(256))],
    ['ZLIB block over 16383 bytes', () => P.zlibBlock(0, Buffer.alloc(0x4000))],
    ['fill header neither 6 nor 7', () => P.fillChunk(2, { header: 8 })],
  ];
  for (const [name, fn] of cases) assert.throws(fn, RangeError, name);
});

test('fillChunks cuts a payload and flags only the last chunk', () => {
  const payload = Buffer.alloc(450, 0x5a);
  for (const header of [6, 7]) {
    const chunks = P.fillChunks(P.OUT.UPLOAD_CACHE, payload, { flags: 5, chunkSize: 200, header });
    const idxOff = header === 7 ? 3 : 2;
    assert.deepStrictEqual(chunks.map((c) => c.readUInt16LE(idxOff)), [0x0000, 0x0001, 0x8002], `header ${header}`);
    assert.deepStrictEqual(chunks.map((c) => c.length - header), [200, 200, 50], `header ${header}`);
    assert.deepStrictEqual(Buffer.concat(chunks.map((c) => c.subarray(header))), payload);
  }
});

test('crc32 matches zlib', () => {
  assert.equal(P.crc32(Buffer.from('123456789')), 0xcbf43926);
  const data = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 31) & 0xff));
  if (typeof zlib.crc32 === 'function') assert.equal(P.crc32(data), zlib.crc32(data));
  const res = P.withCrc(Buffer.from('123456789'));
  assert.equal(P.hex(res.subarray(9)), '2639f4cb');
});

/** Inflate the compressed parts of ZLIB blocks as one continuing stream with a 16 KiB window. */
function inflateBlocks(blocks) {
  const parts = blocks.map((b) => {
    assert.equal(b[0], P.OUT.ZLIB);
    const len = b.readUInt16LE(2) & 0x3fff;
    assert.equal(b.length, 4 + len);
    return b.subarray(4);
  });
  return zlib.inflateSync(Buffer.concat(parts), { windowBits: 14, finishFlush: zlib.constants.Z_SYNC_FLUSH });
}

test('ZlibStream: one stream across blocks, 16 KiB window, sync flush per call', async () => {
  const z = new P.ZlibStream();
  try {
    const first = [P.addObject(P.OBJ_TYPE.TEXT, 7), P.setXY(7, 10, 20), P.setColor(7, 0xffffffff), P.setText(7, 'hello')];
    const second = [P.setText(7, 'hello again, hello again'), P.removeObject(7)];
    const b1 = await z.blocks(first);
    const b2 = await z.blocks(second);
    assert.equal(b1.length, 1);
    assert.equal(b2.length, 1);
    // reset bit only on the stream's first block; indices count up
    assert.deepStrictEqual([b1[0][1], b1[0].readUInt16LE(2) >> 15, b2[0][1], b2[0].readUInt16LE(2) >> 15], [0, 1, 1, 0]);
    // zlib header announcing a 16 KiB window (CINFO 6), so a 14-bit inflater accepts it
    assert.equal(b1[0][4], 0x68);
    assert.equal((b1[0][4] * 256 + b1[0][5]) % 31, 0);
    // each flushed block inflates completely on its own prefix
    assert.deepStrictEqual(inflateBlocks(b1), P.concat(first));
    assert.deepStrictEqual(inflateBlocks([...b1, ...b2]), P.concat(first, second));
    // the second block continues the stream: it is not a stream by itself
    assert.throws(() => inflateBlocks(b2));

    const split = await z.blocks([P.setText(7, 'split across blocks')], { splitAt: [3] });
    assert.equal(split.length, 2);
    assert.deepStrictEqual(split.map((b) => b[1]), [2, 3]);
    assert.equal(split[0].readUInt16LE(2), 3);
    assert.deepStrictEqual(inflateBlocks([...b1, ...b2, ...split]), P.concat(first, second, P.setText(7, 'split across blocks')));

    z.reset();
    const again = await z.blocks([P.removeObject(1)]);
    assert.equal(again[0][1], 4);
    assert.equal(again[0].readUInt16LE(2) >> 15, 1);
    assert.deepStrictEqual(inflateBlocks(again), P.removeObject(1));
  } finally {
    z.close();
  }
});

test('ZlibStream cuts output larger than one block', async () => {
  const z = new P.ZlibStream();
  try {
    // incompressible text commands: well over 16383 compressed bytes
    let x = 2463534242;
    const rnd = () => {
      x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
      return x % 26;
    };
    const cmds = Array.from({ length: 200 }, (_, i) => P.setText(i, String.fromCharCode(...Array.from({ length: 200 }, () => 97 + rnd()))));
    const blocks = await z.blocks(cmds);
    assert.ok(blocks.length >= 2, `got ${blocks.length} blocks`);
    for (const b of blocks) assert.ok(b.length - 4 <= 0x3fff);
    assert.deepStrictEqual(inflateBlocks(blocks), P.concat(cmds));
  } finally {
    z.close();
  }
});
