// Golden pictures: the current HUD compared with an approved picture over HTTP
// (POST /api/hud/compare) and a recorded session checked offline at its marks
// (ostrel-sim check), as a CI job uses them.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { decodePng, pixelAt } from './lib/png.js';
import { draw } from './lib/scenes.js';

const T = P.OBJ_TYPE;
const BOX = { id: 1, x: 100, y: 100, w: 40, h: 20 };
const boxCommands = (x) => [
  P.addObject(T.RECT_FILLED, BOX.id), P.setXY(BOX.id, x, BOX.y), P.setRect(BOX.id, BOX.w, BOX.h),
  P.setColor(BOX.id, 0xff00c060),
];

describe('POST /api/hud/compare', () => {
  let sim;
  let phone;
  before(async () => {
    sim = await startSim();
    phone = await connectPhone(sim);
    await waitGreeting(phone);
    await draw(phone, boxCommands(BOX.x));
  });
  after(async () => {
    await phone?.close();
    await sim?.stop();
  });

  const compare = async (png, query = '') => {
    const reply = await sim.request('POST', `/api/hud/compare${query}`, {
      body: png, headers: { 'Content-Type': 'image/png' },
    });
    return { status: reply.status, body: JSON.parse(reply.text) };
  };

  test('matches its own picture, counts the pixels of a moved object and shows them in red', async () => {
    const golden = (await sim.getBytes('/api/hud.png')).bytes;
    const same = await compare(golden);
    assert.equal(same.status, 200);
    assert.deepEqual({ ...same.body, difference: undefined }, { match: true, differing: 0, psnr: null, difference: undefined });

    const dx = 10;
    await draw(phone, [P.setXY(BOX.id, BOX.x + dx, BOX.y)]);
    const moved = await compare(golden);
    assert.equal(moved.body.match, false);
    assert.equal(moved.body.differing, 2 * dx * BOX.h, 'the strip it left and the strip it took');
    assert.ok(moved.body.psnr > 20 && moved.body.psnr < 60, `PSNR ${moved.body.psnr}`);
    assert.match(moved.body.difference, /^\/api\/hud\/compare\/\d+\.png$/);

    const picture = await sim.getBytes(moved.body.difference);
    assert.equal(picture.status, 200);
    const diff = decodePng(picture.bytes);
    assert.deepEqual([diff.width, diff.height], [640, 400]);
    const red = [255, 0, 0, 255];
    assert.deepEqual(pixelAt(diff, BOX.x + 2, BOX.y + 5), red, 'the strip it left');
    assert.deepEqual(pixelAt(diff, BOX.x + BOX.w + 2, BOX.y + 5), red, 'the strip it took');
    assert.deepEqual(pixelAt(diff, BOX.x + 20, BOX.y + 5), [0, 64, 32, 255], 'unchanged, dimmed');
    assert.deepEqual(pixelAt(diff, 10, 10), [0, 0, 0, 255], 'the see-through black');

    const allowed = await compare(golden, `?max_differing=${2 * dx * BOX.h}`);
    assert.equal(allowed.body.match, true, 'as many differing pixels as allowed');
    await draw(phone, [P.setXY(BOX.id, BOX.x, BOX.y)]);
  });

  test('refuses what it cannot compare', async () => {
    const golden = (await sim.getBytes('/api/hud.png')).bytes;
    const cases = [
      { what: 'a body that is no picture', body: Buffer.from('not a png'), query: '' },
      { what: 'a tolerance past 255', body: golden, query: '?tolerance=256' },
      { what: 'a negative count', body: golden, query: '?max_differing=-1' },
      { what: 'a picture of another size', body: golden, query: '?scale=2' },
    ];
    for (const c of cases) {
      const reply = await compare(c.body, c.query);
      assert.equal(reply.status, 422, c.what);
      assert.ok(reply.body.detail, c.what);
    }
    assert.match((await compare(golden, '?scale=2')).body.detail, /1280 x 800 against a golden picture of 640 x 400/);
    for (const p of ['/api/hud/compare/999999.png', '/api/hud/compare/x.png', '/api/hud/compare/1']) {
      assert.equal((await sim.getBytes(p)).status, 404, p);
    }
  });
});
