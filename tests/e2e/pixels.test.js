// Pixels the page fetches: textures as uploaded (trailer dropped, packed PNGs unpacked),
// text drawn with the glasses' fonts, and the cache panel's previews and inspector.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startSim, REPO_ROOT } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { encodePng, decodePng, pixelAt } from './lib/png.js';

const IMMUTABLE = 'public, max-age=31536000, immutable';
const STOCK_FONT = fs.readFileSync(path.join(REPO_ROOT, 'web', 'assets', 'stock_fonts', 'stock_slot0_22px.sif2'));

let sim;
let phone;

const digestOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);

async function upload(payload, slot, type) {
  const from = phone.mark();
  await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, payload, { flags: P.cacheFlags(slot, type), chunkSize: 180 }));
  const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
  assert.equal(ack.error, 0, `upload to slot ${slot}`);
}

async function bindTexture(cacheSlot, textureSlot) {
  const from = phone.mark();
  await phone.send(P.cacheActive(cacheSlot, P.CACHE_TYPE.IMAGE, 1, textureSlot));
  const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.CACHE_ACTIVE });
  assert.equal(ack.error, 0, `bind ${cacheSlot} to texture ${textureSlot}`);
}

const redPng = encodePng({ width: 2, height: 2, colorType: 6, samples: [255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255] });
const packedPng = encodePng({
  width: 2, height: 1, colorType: 0, bitDepth: 16, samples: [0x00f8, 0x1f00], extra: [{ type: 'edDX', data: Buffer.from('x') }],
});

before(async () => {
  sim = await startSim();
  phone = await connectPhone(sim);
  await waitGreeting(phone);
  await upload(P.withCrc(redPng), 3, P.CACHE_TYPE.IMAGE);
  await upload(P.withCrc(packedPng), 4, P.CACHE_TYPE.IMAGE);
  await upload(P.withCrc(STOCK_FONT), 5, P.CACHE_TYPE.FONT);
  await bindTexture(3, 20);
  await bindTexture(4, 21);
});

after(async () => {
  await phone?.close();
  await sim?.stop();
});

test('a PNG upload is served without its trailer, immutable under its digest; an outdated digest is 404', async () => {
  const reply = await sim.getBytes(`/texture/20/${digestOf(P.withCrc(redPng))}`);
  assert.equal(reply.status, 200);
  assert.equal(reply.headers.get('content-type'), 'image/png');
  assert.equal(reply.headers.get('cache-control'), IMMUTABLE);
  assert.equal(reply.headers.get('etag'), `"${digestOf(P.withCrc(redPng))}"`);
  assert.ok(reply.bytes.equals(redPng), 'the upload minus its 4-byte trailer');
  assert.deepEqual(pixelAt(decodePng(reply.bytes), 1, 1), [255, 0, 0, 255]);

  for (const p of ['/texture/20/0123456789abcdef', '/texture/99/0123456789abcdef', '/texture/x/0123456789abcdef']) {
    const missing = await sim.getBytes(p);
    assert.equal(missing.status, 404, p);
    assert.equal(missing.bytes.length, 0, p);
  }
});

test('a packed RGB565 PNG is served as an RGBA PNG', async () => {
  const reply = await sim.getBytes(`/texture/21/${digestOf(P.withCrc(packedPng))}`);
  assert.equal(reply.status, 200);
  const image = decodePng(reply.bytes);
  assert.equal(image.channels, 4);
  assert.deepEqual([pixelAt(image, 0, 0), pixelAt(image, 1, 0)], [[255, 0, 0, 255], [0, 0, 255, 255]]);
});

test('text renders to a PNG with its offsets, then 304 for the same ETag', async () => {
  const first = await sim.getBytes('/text/0?t=Hello%20glasses&s=1&a=1&c=4294901760');
  assert.equal(first.status, 200);
  assert.equal(first.headers.get('content-type'), 'image/png');
  assert.equal(first.headers.get('cache-control'), IMMUTABLE);
  const etag = first.headers.get('etag');
  assert.match(etag, /^"txtv3:0:[0-9a-f]{16}:1000:1:4294901760:[0-9a-f]{32}"$/);
  const image = decodePng(first.bytes);
  const dx = Number(first.headers.get('x-text-offset-x'));
  assert.ok(dx < 0 && Math.abs(dx) <= image.width, 'centred: the picture starts left of the anchor');
  assert.match(first.headers.get('x-text-offset-y'), /^-?\d+(\.\d+)?$/);
  let red = 0;
  for (let i = 0; i < image.width * image.height; i++) {
    const [r, g, b, a] = image.pixels.subarray(i * 4, i * 4 + 4);
    if (a > 200 && r > 200 && g === 0 && b === 0) red++;
  }
  assert.ok(red > 20, `the glyphs are drawn in the requested colour (${red} solid red pixels)`);

  const again = await sim.getBytes('/text/0?t=Hello%20glasses&s=1&a=1&c=4294901760', { 'if-none-match': etag });
  assert.equal(again.status, 304);
  assert.equal(again.headers.get('etag'), etag);
});

test('text requests that cannot be drawn or are malformed', async () => {
  const cases = [
    { path: '/text/60?t=Hi', status: 404, why: 'a slot without a font' },
    { path: '/text/0?t=', status: 404, why: 'an empty text' },
    { path: '/text/0?t=Hi&s=1000', status: 404, why: 'a picture far beyond the bound' },
    { path: '/text/0?t=%E2%98%83', status: 404, why: 'no drawable glyph' },
    { path: '/text/0', status: 422, why: 'no text' },
    { path: '/text/0?t=Hi&a=left', status: 422, why: 'an alignment that is not an integer' },
    { path: '/text/zero?t=Hi', status: 422, why: 'a slot that is not an integer' },
  ];
  for (const c of cases) assert.equal((await sim.getBytes(c.path)).status, c.status, c.why);
  const uploaded = await sim.getBytes('/text/5?t=Hi');
  assert.equal(uploaded.status, 404, 'an uploaded font counts only once it is bound to a slot');
});

test('cache previews: kind matched loosely, slots checked, missing files named', async () => {
  const image = await sim.getBytes('/api/cache/preview/%20IMAGE%20/3');
  assert.equal(image.status, 200);
  assert.deepEqual(pixelAt(decodePng(image.bytes), 0, 0).slice(0, 3), [255, 0, 0]);
  const font = await sim.getBytes('/api/cache/preview/Font/5');
  assert.equal(font.status, 200);
  assert.ok(decodePng(font.bytes).width >= 16 * 30, 'a glyph table of 16 columns');
  const errors = [
    ['/api/cache/preview/image/256', 400, 'invalid slot'],
    ['/api/cache/preview/video/1', 400, 'invalid kind'],
    ['/api/cache/preview/image/9', 404, 'missing image cache slot'],
    ['/api/cache/preview/font/9', 404, 'missing font cache slot'],
  ];
  for (const [p, code, text] of errors) {
    const reply = await sim.getBytes(p);
    assert.deepEqual([reply.status, reply.bytes.toString()], [code, text], p);
  }
});

test('the inspector run from the dashboard turns the cache into pictures', async () => {
  const from = sim.lines.length;
  const reply = await sim.postJson('/render_cache');
  assert.deepEqual(reply.body, { status: 'ok' });
  await sim.waitForLine(/CACHE: Inspector finished\. Check cache\/inspected\/ dir\./, { from, timeout: 30000 });
  const inspected = path.join(sim.cwd, 'cache', 'inspected');
  assert.deepEqual(decodePng(fs.readFileSync(path.join(inspected, 'image_3.png'))).width, 2);
  assert.ok(fs.existsSync(path.join(inspected, 'font_5_table.png')));
});
