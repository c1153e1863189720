// The glasses' camera and sensor streams through the built simulator, as a phone app sees
// them: photographs and streams as DOWNLOAD_CAM transfers of our GFWX encoder (found in
// native/ beside the program), the camera's answers to bad requests, the orientation and
// gaze streams at their rates, and what the dashboard's status panel reads of them.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startSim } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { sleep, waitUntil } from './lib/util.js';

const GFWX_MAGIC = 0x58574647; // "GFWX"
const FRAME_RATE_CAP = 5;

let sim;

before(async () => {
  // A camera index no machine has: the synthetic picture on every machine.
  sim = await startSim({ env: { GLASSES_SIM_CAMERA_INDEX: 63, GLASSES_SIM_CAM_MAX_FPS: FRAME_RATE_CAP } });
});

after(async () => {
  await sim?.stop();
});

async function freshPhone() {
  const phone = await connectPhone(sim);
  await waitGreeting(phone);
  return phone;
}

/** The DOWNLOAD_CAM transfers among the packets from `from` on, each joined. */
function transfers(phone, from) {
  const out = [];
  let parts = [];
  for (const p of phone.packetsOf('DOWNLOAD_CAM', { from })) {
    parts.push(p.data);
    if (p.last) {
      out.push(Buffer.concat(parts));
      parts = [];
    }
  }
  return out;
}

/** The GFWX header words the phone's decoder reads first, and the metadata after them. */
function gfwxHeader(stream) {
  const word = (i) => stream.readUInt32LE(4 * i);
  const metaCount = word(7);
  return {
    magic: word(0),
    width: word(2),
    height: word(3),
    metadata: Array.from({ length: metaCount }, (_, i) => word(8 + i)),
  };
}

async function countFor(phone, ms, predicate) {
  const from = phone.mark();
  await sleep(ms);
  return phone.packets({ from }).filter(predicate).length;
}

const isQuat = (p) => p.op === 'SENSOR_EVENT' && p.dev === P.DEV.QUAT;

describe('camera', () => {
  test('CAMERA_SNAP before the camera is enabled answers BAD_STATE', async () => {
    const phone = await freshPhone();
    try {
      await phone.send(P.cameraSnap({ w: 320, h: 240 }));
      const ack = await phone.waitPacket('STATUS_ACK', { where: (p) => p.acked === P.OUT.CAMERA_SNAP });
      assert.equal(ack.error, P.ERR.BAD_STATE);
    } finally {
      await phone.close();
    }
  });

  test('a photograph is one DOWNLOAD_CAM transfer: a GFWX stream of the crop with the request in its metadata', async () => {
    const phone = await freshPhone();
    try {
      const from = phone.mark();
      await phone.send(P.enableDevice(P.DEV.CAMERA, 1, 0x00));
      await phone.send(P.cameraSnap({ x: 64, y: 32, w: 320, h: 240, quality: 60, exposure: 2400, gain: 384 }));
      await phone.waitPacket('DOWNLOAD_CAM', { from, where: (p) => p.last, timeout: 20000 });
      const [frame] = transfers(phone, from);
      const header = gfwxHeader(frame);
      assert.equal(header.magic, GFWX_MAGIC);
      assert.deepEqual([header.width, header.height], [320, 240]);
      assert.equal(header.metadata.length, 8);
      assert.equal(header.metadata[7], 64 | (32 << 16), 'crop position');
      assert.equal(header.metadata[2] & 0xffff, 2400, 'exposure lines');

      const preview = await sim.getBytes('/camera_preview');
      assert.equal(preview.status, 200);
      assert.equal(preview.headers.get('content-type'), 'image/jpeg');
      const devices = (await sim.getJson('/api/devices')).body;
      assert.equal(devices.camera.mode, 'photo, auto exposure, full detail');
      assert.equal(devices.camera.framesSent, 1);
      assert.equal(devices.camera.lastFrameBytes, frame.length);
      assert.equal(devices.camera.lastQuality, 60);
      assert.equal(devices.camera.synthetic, true);
    } finally {
      await phone.send(P.enableDevice(P.DEV.CAMERA, 0, 0));
      await phone.close();
    }
  });

  // Mode byte: stream flag, divider index in bits 3..5 (30 fps / 1, 2, 3, 6, 10 ...).
  const STREAMS = [
    { name: '30 fps capped by GLASSES_SIM_CAM_MAX_FPS', mode: 0x80, fps: FRAME_RATE_CAP },
    { name: '3 fps, under the cap', mode: 0x80 | (4 << 3), fps: 3 },
  ];
  for (const { name, mode, fps } of STREAMS) {
    test(`a stream of ${name} sends frames at that rate, with the slow orientation stream`, async () => {
      const phone = await freshPhone();
      try {
        await phone.send(P.enableDevice(P.DEV.CAMERA, 1, mode));
        await phone.send(P.cameraSnap({ w: 320, h: 240, quality: 60 }));
        await phone.waitPacket('DOWNLOAD_CAM', { where: (p) => p.last, timeout: 20000 });
        const from = phone.mark();
        await sleep(4000);
        const frames = transfers(phone, from).length;
        assert.ok(frames >= fps * 4 - 2 && frames <= fps * 4 + 1, `${frames} frames in 4 s at ${fps} fps`);
        const quats = phone.packets({ from }).filter(isQuat).length;
        assert.ok(quats >= 4 && quats <= 7, `${quats} orientation events in 4 s at 66 / 50 Hz`);
        assert.equal((await sim.getJson('/api/devices')).body.orientationHz, 1.32);
      } finally {
        await phone.send(P.enableDevice(P.DEV.CAMERA, 0, 0));
        await phone.close();
      }
    });
  }

  test('a viewer connecting stops a running stream; the camera streams no more while it stays', async () => {
    const phone = await freshPhone();
    let viewer;
    try {
      await phone.send(P.enableDevice(P.DEV.CAMERA, 1, 0x80));
      await phone.send(P.cameraSnap({ w: 320, h: 240, quality: 60 }));
      await phone.waitPacket('DOWNLOAD_CAM', { where: (p) => p.last, timeout: 20000 });
      viewer = await Phone.open(sim, '/viewer_sync');
      await sleep(500); // a frame already being sent may still land
      const from = phone.mark();
      await sleep(1500);
      assert.equal(transfers(phone, from).length, 0);
    } finally {
      await viewer?.close();
      await phone.send(P.enableDevice(P.DEV.CAMERA, 0, 0));
      await phone.close();
    }
  });
});

describe('sensor streams', () => {
  test('orientation at the 20 Hz cap for divider 1, until disabled', async () => {
    const phone = await freshPhone();
    try {
      await phone.send(P.enableDevice(P.DEV.QUAT, 1, 1));
      await sleep(200);
      const quats = await countFor(phone, 2000, isQuat);
      assert.ok(quats >= 34 && quats <= 42, `${quats} orientation events in 2 s`);
      assert.equal((await sim.getJson('/api/devices')).body.orientationHz, 20);
      await phone.send(P.enableDevice(P.DEV.QUAT, 0, 0));
      await sleep(200);
      assert.equal(await countFor(phone, 500, isQuat), 0);
      assert.equal((await sim.getJson('/api/devices')).body.orientationHz, null);
    } finally {
      await phone.close();
    }
  });

  test('gaze at 30 Hz with a feature vector every second point; a blink from the dashboard shows in float 0', async () => {
    const phone = await freshPhone();
    try {
      const refused = await sim.postJson('/eyetracker', { x: 100, y: 100 });
      assert.deepEqual(refused.body, { status: 'ignored', reason: 'disabled' });

      await phone.send(P.enableDevice(P.DEV.EYETRACKER, 1, 0));
      await sleep(200);
      const from = phone.mark();
      await sleep(2000);
      const gaze = phone.packets({ from }).filter((p) => p.op === 'SENSOR_EVENT' && p.dev === P.DEV.EYETRACKER).length;
      const vectors = phone.packetsOf('DOWNLOAD_EYE', { from }).filter((p) => p.last).length;
      assert.ok(gaze >= 50 && gaze <= 64, `${gaze} gaze points in 2 s`);
      assert.ok(Math.abs(vectors - gaze / 2) <= 2, `${vectors} feature vectors for ${gaze} points`);
      assert.equal((await sim.getJson('/api/devices')).body.gazeHz, 30);

      const openVector = phone.packetsOf('DOWNLOAD_EYE', { from }).at(-1);
      assert.equal(openVector.data.length, 222);
      assert.ok(openVector.data.readFloatLE(1) > 0, 'eye open');

      const blinkFrom = phone.mark();
      const reply = await sim.postJson('/eyetracker', { x: 320, y: 200, blink: true });
      assert.equal(reply.body.status, 'ok');
      const point = await phone.waitPacket('SENSOR_EVENT', { from: blinkFrom, where: (p) => p.dev === P.DEV.EYETRACKER });
      assert.ok(Math.abs(point.x - 320) < 1 && Math.abs(point.y - 200) < 1, `gaze at ${point.x}, ${point.y}`);
      // The blink lasts 0.25 s: a vector or two on the way when it began may still show the eye open.
      await phone.waitPacket('DOWNLOAD_EYE', { from: blinkFrom, where: (p) => p.data.readFloatLE(1) < 0, timeout: 1000, what: 'the eye shut' });
      await waitUntil(() => phone.packetsOf('DOWNLOAD_EYE', { from: blinkFrom }).some((p) => p.data.readFloatLE(1) > 0),
        { what: 'the eye open again after the blink' });
    } finally {
      await phone.send(P.enableDevice(P.DEV.EYETRACKER, 0, 0));
      await phone.close();
    }
  });
});
