// The simulator's own picture of the HUD against the dashboard's canvas: the same scene
// documents are drawn by the page's HUD renderer in Chromium and by the simulator
// (POST /api/hud.png), both at scale 1, and compared pixel by pixel. GET /api/hud.png is
// the current frame while a scripted phone draws.
//
// Set HUD_DIFF_DIR to a folder to keep both pictures and their difference for each scene.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { encodePng, decodePng, pixelAt } from './lib/png.js';
import { waitUntil } from './lib/util.js';
import { openDemoDashboard } from './lib/browser.js';
import { BASIC_SCENE, PAINT_SCENE, draw, texturePng, uploadImage, worldScene } from './lib/scenes.js';

const W = 640;
const H = 400;
const DEMO = 'session_commands_demo_protected.txt';
const DEMO_POINTS = 6;
// Antialiasing differs between Skia and Cairo along edges; everything else must agree.
const MIN_SHARE_WITHIN_8 = 0.99;
const MIN_PSNR_DB = 35;

let sim;
let page;
let errors;
let close;

before(async () => {
  ({ sim, page, errors, close } = await openDemoDashboard(DEMO));
});

after(async () => {
  await close?.();
});

/**
 * The document drawn by the page's own HUD renderer on a 640 x 400 canvas, seen over black
 * (as the HUD shows on the glasses), once every text and texture picture it asks for has
 * arrived.
 */
async function pagePicture(doc) {
  const b64 = await page.evaluate(async (d) => {
    const { HudRenderer } = await import('/asset/new-design/hud/renderer.js');
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 400;
    const start = performance.now();
    let lastAsset = start;
    const renderer = new HudRenderer(canvas, () => { lastAsset = performance.now(); });
    renderer.draw(d);
    while (performance.now() - lastAsset < 500 || performance.now() - start < 300) {
      await new Promise((r) => setTimeout(r, 50));
      renderer.draw(d);
    }
    const out = document.createElement('canvas');
    out.width = 640;
    out.height = 400;
    const ctx = out.getContext('2d');
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, 640, 400);
    ctx.drawImage(canvas, 0, 0);
    return out.toDataURL('image/png').split(',')[1];
  }, doc);
  return decodePng(Buffer.from(b64, 'base64'));
}

async function serverPicture(doc, query = '') {
  const res = await fetch(`${sim.baseUrl}/api/hud.png${query}`, {
    method: 'POST', body: JSON.stringify(doc), headers: { 'content-type': 'application/json' },
  });
  assert.equal(res.status, 200, `POST /api/hud.png${query}`);
  assert.equal(res.headers.get('content-type'), 'image/png');
  return decodePng(Buffer.from(await res.arrayBuffer()));
}

const TYPE_NAMES = Object.fromEntries(Object.entries(P.OBJ_TYPE).map(([name, value]) => [value, name]));

/** An object's box on the display, roughly: where its differing pixels would lie. */
function boxOf(doc, o) {
  const vx = doc.viewport?.x ?? 0;
  const vy = doc.viewport?.y ?? 0;
  if (Array.isArray(o.points) && o.points.length > 0) {
    const xs = o.points.map((p) => p[0] ?? p.x);
    const ys = o.points.map((p) => p[1] ?? p.y);
    return [vx + o.x + Math.min(...xs), vy + o.y + Math.min(...ys), vx + o.x + Math.max(...xs), vy + o.y + Math.max(...ys)];
  }
  if (o.rx > 0) return [vx + o.x - o.rx, vy + o.y - (o.ry || o.rx), vx + o.x + o.rx, vy + o.y + (o.ry || o.rx)];
  const w = o.w > 0 ? o.w : 200;  // a text's size is the picture's: take a generous one
  const h = o.h > 0 ? o.h : 60;
  return [vx + o.x, vy + o.y, vx + o.x + w, vy + o.y + h];
}

/** The document's objects under the differing pixels, most first: "id TYPE: n px". */
function differingObjects(doc, differs) {
  const counts = [];
  for (const id of doc.order ?? []) {
    const o = doc.objects?.[String(id)];
    if (!o) continue;
    const [x0, y0, x1, y1] = boxOf(doc, o).map(Math.round);
    let n = 0;
    for (let y = Math.max(0, y0 - 2); y < Math.min(H, y1 + 2); y++) {
      for (let x = Math.max(0, x0 - 2); x < Math.min(W, x1 + 2); x++) n += differs[y * W + x];
    }
    if (n > 0) counts.push([n, `${id} ${TYPE_NAMES[o.type] ?? o.type}: ${n} px`]);
  }
  return counts.sort((p, q) => q[0] - p[0]).slice(0, 8).map(([, text]) => text);
}

/** Share of pixels whose channels all differ by 8 levels or less, PSNR over RGB, and the difference picture. */
function agreement(a, b) {
  assert.deepEqual([a.width, a.height, b.width, b.height], [W, H, W, H]);
  let within = 0;
  let squares = 0;
  const diff = [];
  const differs = new Uint8Array(W * H);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const p = pixelAt(a, x, y);
      const q = pixelAt(b, x, y);
      let worst = 0;
      for (let c = 0; c < 3; c++) {
        const d = Math.abs(p[c] - q[c]);
        worst = Math.max(worst, d);
        squares += d * d;
      }
      if (worst <= 8) within++;
      else differs[y * W + x] = 1;
      const shown = Math.min(255, worst * 4);
      diff.push(shown, worst > 8 ? 0 : shown, worst > 8 ? 0 : shown);
    }
  }
  const mse = squares / (W * H * 3);
  return { share: within / (W * H), psnr: mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse), diff, differs };
}

const toPng = (image) => encodePng({ width: image.width, height: image.height, colorType: image.channels === 4 ? 6 : 2, samples: [...image.pixels] });

/** Both renderers on the document; the figures go to the test's diagnostics. */
async function compare(t, name, doc) {
  const [ours, theirs] = [await serverPicture(doc), await pagePicture(doc)];
  const { share, psnr, diff, differs } = agreement(ours, theirs);
  const figures = `${name}: ${(100 * share).toFixed(3)} % of pixels within 8 levels, PSNR ${psnr.toFixed(2)} dB`;
  t.diagnostic(figures);
  console.log(`# agreement ${figures}`);
  if (process.env.HUD_DIFF_DIR) {
    fs.mkdirSync(process.env.HUD_DIFF_DIR, { recursive: true });
    const base = path.join(process.env.HUD_DIFF_DIR, name.replace(/[^a-z0-9]+/gi, '_'));
    fs.writeFileSync(`${base}_server.png`, toPng(ours));
    fs.writeFileSync(`${base}_page.png`, toPng(theirs));
    fs.writeFileSync(`${base}_diff.png`, encodePng({ width: W, height: H, colorType: 2, samples: diff }));
  }
  const named = () => `${figures}; differing objects: ${differingObjects(doc, differs).join(', ') || 'none found'}`;
  assert.ok(share >= MIN_SHARE_WITHIN_8, named());
  assert.ok(psnr >= MIN_PSNR_DB, named());
  return ours;
}

const snapshot = async () => (await sim.getJson('/api/scene_snapshot')).body;

describe('scenes a phone draws', () => {
  let phone;
  // A cleared scene has no textures bound: the image is bound again for each scene.
  const fresh = async (commands) => {
    await sim.postJson('/clear');
    await uploadImage(phone, texturePng);
    await draw(phone, commands);
  };
  before(async () => {
    phone = await connectPhone(sim);
    await waitGreeting(phone);
  });
  after(async () => {
    await phone?.close();
    await sim.postJson('/clear');
  });

  const scenes = [
    ['shapes, texts and a texture', BASIC_SCENE],
    ['clips, pens, gradients and matrices', PAINT_SCENE],
    ['world content and an offscreen buffer', worldScene()],
  ];
  for (const [name, commands] of scenes) {
    test(`${name}: the simulator's picture agrees with the page's canvas`, async (t) => {
      await fresh(commands);
      const doc = await snapshot();
      assert.ok(doc.order.length >= 6, `the scene is drawn (${doc.order.length} objects)`);
      await compare(t, name, doc);
    });
  }

  test('the same document with the display off, and with clipping switched off', async (t) => {
    await fresh(PAINT_SCENE);
    const doc = await snapshot();
    await compare(t, 'clipping switched off', { ...doc, stats: { ...doc.stats, clippingEnabled: false } });
    const dark = await compare(t, 'display off', { ...doc, stats: { ...doc.stats, displayOn: false } });
    assert.ok(dark.pixels.every((v, i) => i % 4 === 3 || v === 0), 'a dark display is all black');
  });

  test('GET /api/hud.png is the current frame while the phone draws; scale and background', async () => {
    await fresh(BASIC_SCENE);
    const get = async (query = '') => {
      const reply = await sim.getBytes(`/api/hud.png${query}`);
      assert.equal(reply.status, 200, query);
      assert.equal(reply.headers.get('cache-control'), 'no-store');
      return decodePng(reply.bytes);
    };
    const frame = await get();
    assert.deepEqual([frame.width, frame.height], [W, H]);
    assert.deepEqual(pixelAt(frame, 100, 80).slice(0, 3), [255, 0, 0], 'the red rectangle');
    assert.deepEqual(pixelAt(frame, 500, 300).slice(0, 3), [255, 0, 0], "the texture's red texel");

    await draw(phone, [P.setXY(1, 300, 300)]);
    const moved = await get();
    assert.deepEqual(pixelAt(moved, 100, 80).slice(0, 3), [0, 0, 0], 'the rectangle left its old place');
    assert.deepEqual(pixelAt(moved, 360, 340).slice(0, 3), [255, 0, 0], 'and shows at the new one');

    const big = await get('?scale=3&background=grid');
    assert.deepEqual([big.width, big.height], [3 * W, 3 * H]);
    assert.deepEqual(pixelAt(big, 3 * 360 + 2, 3 * 340 + 1).slice(0, 3), [255, 7, 10], 'red screened onto the dark room');
    assert.deepEqual(pixelAt(big, 3 * 200 + 1, 3 * 20 + 1).slice(0, 3), [5, 7, 10], 'the grid room');
    assert.deepEqual(pixelAt(big, 3 * 200, 3 * 20 + 1).slice(0, 3), [26, 31, 39], 'a grid line every 40 HUD pixels');

    for (const bad of ['?scale=0', '?scale=5', '?scale=two', '?background=video']) {
      assert.equal((await sim.getBytes(`/api/hud.png${bad}`)).status, 422, bad);
    }
    const notJson = await sim.post('/api/hud.png', 'not json');
    assert.equal(notJson.status, 422, 'a body that is not a JSON document');

    // The dashboard's button saves the same picture, at the HUD's size on screen.
    const [download] = await Promise.all([
      page.waitForEvent('download'), page.getByRole('button', { name: 'Save picture' }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^hud-\d{8}-\d{6}\.png$/);
    const saved = decodePng(fs.readFileSync(await download.path()));
    const k = saved.width / W;
    assert.ok(Number.isInteger(k) && k >= 1 && k <= 4 && saved.height === k * H, `${saved.width} x ${saved.height}`);
    assert.deepEqual(pixelAt(saved, k * 360, k * 340).slice(0, 3), [255, 0, 0], 'the moved rectangle');
  });
});

describe('the demo session', () => {
  test(`at ${DEMO_POINTS} points of the replay the simulator's picture agrees with the page's canvas`, async (t) => {
    const loaded = (await sim.postJson('/api/replay/load', { path: `logs/${DEMO}` })).body;
    assert.equal(loaded.status, 'ok');
    const rows = loaded.commands.length;
    for (let k = 1; k <= DEMO_POINTS; k++) {
      const row = Math.round((k * (rows - 1)) / DEMO_POINTS);
      const seek = (await sim.postJson(`/api/replay/seek?index=${row}`)).body;
      assert.equal(seek.status, 'ok');
      await waitUntil(async () => (await snapshot()).playbackIndex === seek.index, { what: `the replay at step ${seek.index}`, timeout: 15000 });
      await compare(t, `demo at row ${row} of ${rows}`, await snapshot());
    }
    assert.deepEqual(errors, [], 'the page ran without errors');
  });
});
