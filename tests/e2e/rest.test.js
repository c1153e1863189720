// What the simulator loads: at rest none of the heavy outside libraries is in the process;
// each comes in with the first use that needs it, through our module in native/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';

// Reached only through the modules; each pulls in dozens to hundreds of libraries more.
const HEAVY = ['libopencv_imgcodecs', 'libopencv_videoio', 'libavcodec', 'libportaudio', 'libostrel_'];

const mapped = (sim) => new Set(
  fs.readFileSync(`/proc/${sim.proc.pid}/maps`, 'utf8').split('\n')
    .map((line) => line.split(/\s+/)[5]).filter((file) => file && file.includes('.so'))
    .map((file) => file.split('/').pop()));
const loaded = (sim, name) => [...mapped(sim)].some((file) => file.startsWith(name));
const hostHasVideoDevice = () => fs.readdirSync('/dev').some((name) => name.startsWith('video'));

test('at rest no heavy library is loaded; a photograph brings the image codecs, and the webcam library only where there is a video device', async () => {
  const sim = await startSim({ env: { GLASSES_SIM_CAMERA_INDEX: 63 } });
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    assert.deepEqual(HEAVY.filter((name) => loaded(sim, name)), [], 'loaded at rest');

    await phone.send(P.enableDevice(P.DEV.CAMERA, 1, 0x00));
    await phone.send(P.cameraSnap({ w: 320, h: 240, quality: 60 }));
    await phone.waitPacket('DOWNLOAD_CAM', { where: (p) => p.last, timeout: 20000 });
    assert.equal((await sim.getBytes('/camera_preview')).status, 200);
    assert.ok(loaded(sim, 'libostrel_images') && loaded(sim, 'libopencv_imgcodecs'), 'the preview JPEG loads the image codecs');
    assert.equal(loaded(sim, 'libopencv_videoio'), hostHasVideoDevice(), 'the webcam library with a video device only');
    assert.equal(sim.countLines(/\[ ?(WARN|ERROR|INFO)[:\]]/), 0, `OpenCV's own lines:\n${sim.output()}`);
  } finally {
    await phone.close();
    await sim.stop();
  }
});

test('the text pool is made with the first text asked for', async () => {
  const sim = await startSim();
  const threads = () => Number(fs.readFileSync(`/proc/${sim.proc.pid}/status`, 'utf8').match(/^Threads:\s+(\d+)/m)[1]);
  try {
    const atRest = threads();
    const text = await sim.getBytes('/text/0?t=Hello');
    assert.equal(text.status, 200);
    assert.ok(threads() >= atRest + 4, `${atRest} threads at rest, ${threads()} after a text`);
  } finally {
    await sim.stop();
  }
});
