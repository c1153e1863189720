// Video textures: the scripted phone streams real H.264 (made by ffmpeg) one NAL unit
// per UPLOAD_VIDEO transfer at 30 pictures a second, and the texture URL of the scene
// document serves the picture the clip shows at that point, as ffmpeg decodes it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { decodePng } from './lib/png.js';
import { sleep, waitUntil } from './lib/util.js';
import { barrier } from './lib/checks.js';
import { haveFfmpeg, makeClip, meanDiff } from './lib/h264.js';
import { launchBrowser, openDashboard, elementPicture } from './lib/browser.js';

const SKIP = haveFfmpeg() ? false : 'the ffmpeg executable is not on the search path';
const START = 0x80;
const STOP = 0x40;
const FRAME_MS = 1000 / 30;
// ffmpeg's command line converts to RGB with other filters than the simulator.
const MAX_DIFF = 3;

let sim;
let phone;
let clip;

/** One NAL unit as one transfer; resolves on its acknowledgement. */
async function sendNal(slot, nal, videoFlags = 0) {
  const from = phone.mark();
  await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_VIDEO, nal.bytes, { flags: slot | (videoFlags << 8), chunkSize: 1000 }));
  const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_VIDEO });
  assert.equal(ack.error, 0, 'video transfer acknowledged');
}

/** NAL units [from, to) of the clip, paced at 30 pictures a second; flags by position. */
async function stream(slot, from, to, { start = false, stop = false } = {}) {
  const t0 = Date.now();
  let pictures = 0;
  for (let i = from; i < to; i++) {
    const nal = clip.nals[i];
    if (nal.opensPicture) {
      const due = t0 + pictures * FRAME_MS - Date.now();
      if (due > 0) await sleep(due);
      pictures += 1;
    }
    await sendNal(slot, nal, (start && i === from ? START : 0) | (stop && i === to - 1 ? STOP : 0));
  }
}

/** Index of the first NAL unit of picture k (its parameter sets included, for an IDR picture). */
function pictureStart(k) {
  let i = clip.nals.findIndex((n) => n.picture === k);
  while (i > 0 && clip.nals[i - 1].picture === -1) i -= 1;
  return i;
}

/** Index of the n-th slice (from 0) of picture k. */
function sliceOf(k, n) {
  let seen = 0;
  return clip.nals.findIndex((nal) => nal.picture === k && seen++ === n);
}

const bytesBefore = (index) => clip.nals.slice(0, index).reduce((sum, nal) => sum + nal.bytes.length, 0);

async function snapshot() {
  return (await sim.getJson('/api/scene_snapshot')).body;
}

async function textureOf(objectId) {
  const url = (await snapshot()).objects[String(objectId)].textureUrl;
  assert.ok(url, 'the object has a texture URL');
  const reply = await sim.getBytes(new URL(url).pathname);
  assert.equal(reply.status, 200);
  return { url, reply, image: decodePng(reply.bytes) };
}

async function waitDecoded(slot, count) {
  await waitUntil(async () => ((await snapshot()).videos ?? []).some((v) => v.slot === slot && v.decoded >= count),
    { timeout: 10000, what: `${count} pictures decoded on slot ${slot}` });
}

function assertPicture(image, k, what) {
  assert.equal(image.width, clip.width, `${what}: width`);
  assert.equal(image.height, clip.height, `${what}: height`);
  const diff = meanDiff(image, clip.frames[k]);
  assert.ok(diff < MAX_DIFF, `${what}: picture ${k} differs by ${diff.toFixed(2)} on average`);
}

async function drawVideoObject(id, slot, x) {
  await phone.sendAll([P.addObject(P.OBJ_TYPE.RECT_FILLED, id), P.setXY(id, x, 40), P.setRect(id, 160, 96),
    P.setTexture(id, slot), P.setColor(id, 0xffffffff)]);
  await barrier(phone);
}

before(async () => {
  if (SKIP) return;
  // At this quality the clip passes 64 KiB, so replaying it without the start flag counts as a loop.
  clip = makeClip({ width: 320, height: 192, frames: 60, gop: 15, crf: 2 });
  sim = await startSim();
  phone = await connectPhone(sim);
  await waitGreeting(phone);
});

after(async () => {
  await phone?.close();
  await sim?.stop();
});

test('the texture is the newest whole picture; half a picture is never shown; the stop keeps the last one', { skip: SKIP }, async () => {
  const slot = 10;
  await drawVideoObject(1, slot, 20);
  // Pictures 0..20 whole, then two of picture 21's four slices.
  await stream(slot, 0, sliceOf(21, 2), { start: true });
  await waitDecoded(slot, 21);
  const served = await textureOf(1);
  assert.match(served.url, /\/texture\/10\/v[0-9a-f]+$/);
  assert.equal(served.reply.headers.get('cache-control'), 'no-store');
  assertPicture(served.image, 20, 'after picture 21 began');
  await sleep(200);
  assertPicture((await textureOf(1)).image, 20, 'while picture 21 is half received');

  // All but the last slice; the last whole picture is then 58.
  const end = clip.nals.length - 1;
  await stream(slot, sliceOf(21, 2), end);
  await waitDecoded(slot, 59);
  const last = await textureOf(1);
  assertPicture(last.image, 58, 'before the stop');
  await stream(slot, end, end + 1, { stop: true });
  await barrier(phone);
  const kept = await textureOf(1);
  assert.doesNotMatch(kept.url, /\/v[0-9a-f]+$/, 'a stopped video is no longer a video URL');
  assert.ok(kept.reply.bytes.equals(last.reply.bytes), 'the last picture stays after the stop');
});

test('joined in the middle of a group of pictures, nothing shows until the next IDR picture', { skip: SKIP }, async () => {
  const slot = 11;
  await drawVideoObject(2, slot, 200);
  await stream(slot, pictureStart(5), sliceOf(12, 1), { start: true });
  await barrier(phone);
  await sleep(300);
  const before = await textureOf(2);
  assert.equal(before.image.width, 1, 'only the transparent placeholder before an IDR picture');
  await stream(slot, sliceOf(12, 1), sliceOf(17, 1));
  await waitDecoded(slot, 2);
  assertPicture((await textureOf(2)).image, 16, 'after the IDR picture');
});

test('a source that loops without the start flag starts over at its parameter sets', { skip: SKIP }, async () => {
  const slot = 12;
  assert.ok(clip.stream.length > 65536, 'the clip is long enough to count as a loop');
  assert.equal(clip.nals[0].type, 7, 'the clip begins with its SPS');
  await drawVideoObject(3, slot, 380);
  await stream(slot, 0, clip.nals.length, { start: true });
  await stream(slot, 0, sliceOf(8, 1));
  await waitUntil(async () => {
    const video = ((await snapshot()).videos ?? []).find((v) => v.slot === slot);
    return video && video.received === 9 && video.decoded === 8;
  }, { timeout: 10000, what: 'the decoder started over with the loop' });
  assertPicture((await textureOf(3)).image, 7, 'after the loop');
  const kept = await sim.getBytes(`/api/video_stream/${slot}`);
  assert.equal(kept.status, 200);
  assert.equal(kept.headers.get('cache-control'), 'no-store');
  const sent = sliceOf(8, 1);
  assert.ok(kept.bytes.equals(Buffer.concat(clip.nals.slice(0, sent).map((n) => n.bytes))), 'the buffer holds only the loop');
  assert.equal(Number(kept.headers.get('x-idr-offset')), bytesBefore(sliceOf(0, 0)));
  assert.equal(Number(kept.headers.get('x-au-boundary')), bytesBefore(sliceOf(8, 0)));
  assert.equal(Number(kept.headers.get('x-preamble-len')), clip.nals.filter((n, i) => i < sliceOf(0, 0) && (n.type === 7 || n.type === 8))
    .reduce((sum, n) => sum + n.bytes.length, 0));
});

test('the dashboard shows the video texture moving, and the uploads panel counts its pictures', { skip: SKIP }, async () => {
  const slot = 13;
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openDashboard(browser, sim);
    await drawVideoObject(4, slot, 240);
    const streaming = stream(slot, 0, clip.nals.length, { start: true });
    await waitDecoded(slot, 5);
    const hud = page.locator('#hud-canvas');
    const first = await elementPicture(hud, 640);
    await sleep(700);
    const second = await elementPicture(hud, 640);
    let changed = 0;
    for (let y = 40; y < 136; y += 2) {
      for (let x = 240; x < 400; x += 2) {
        if (first.at(x, y).some((v, c) => Math.abs(v - second.at(x, y)[c]) > 40)) changed += 1;
      }
    }
    assert.ok(changed >= 10, `the video area changed between screenshots (${changed} samples)`);
    await streaming;
    const row = page.locator(`.video-row[data-slot="${slot}"]`);
    await waitUntil(async () => /decoded/.test((await row.textContent()) ?? ''), { what: 'the uploads panel row' });
    assert.match(await row.textContent(), /received · \d+ decoded/);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
