// The dashboard in headless Chromium against the real simulator: a scripted phone draws,
// and the HUD's pixels on screen are compared with what it drew; the page's controls
// reach the phone as the glasses' packets.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { decodePng, pixelAt } from './lib/png.js';
import { BASIC_SCENE, TEXTS, TEXTURE_CACHE_SLOT, texturePng, uploadImage, draw as drawOn } from './lib/scenes.js';
import { waitUntil } from './lib/util.js';
import { launchBrowser, openDashboard, elementPicture, waitForPixels, near } from './lib/browser.js';

const HUD_W = 640;
const T = P.OBJ_TYPE;
const BLACK = [0, 0, 0];
const RED = [255, 0, 0];
const GREEN = [0, 255, 0];
const BLUE = [0, 0, 255];
const YELLOW = [255, 255, 0];
const WHITE = [255, 255, 255];

// Where the scene's shapes must show on the HUD (HUD pixels) and in which colour.
const SHAPES = [
  { what: 'inside the filled red rectangle', at: [100, 80], rgb: RED },
  { what: 'right of the rectangle', at: [166, 80], rgb: BLACK },
  { what: 'on the ellipse outline, right', at: [357, 80], rgb: GREEN },
  { what: 'on the ellipse outline, top', at: [300, 43], rgb: GREEN },
  { what: 'inside the outlined ellipse', at: [300, 80], rgb: BLACK },
  { what: 'on the first polyline segment', at: [90, 230], rgb: YELLOW },
  { what: 'at the polyline corner', at: [140, 258], rgb: YELLOW },
  { what: 'above the polyline corner', at: [140, 215], rgb: BLACK },
  { what: 'texture, top-left texel', at: [500, 300], rgb: RED },
  { what: 'texture, top-right texel', at: [540, 300], rgb: GREEN },
  { what: 'texture, bottom-left texel', at: [500, 340], rgb: BLUE },
  { what: 'texture, bottom-right texel', at: [540, 340], rgb: WHITE },
  { what: 'white at alpha 0x80', at: [70, 340], rgb: [128, 128, 128], tolerance: 6 },
];

let sim;
let browser;
let page;
let errors;
let phone;

const hud = () => page.locator('#hud-canvas');

async function draw(...commands) {
  await drawOn(phone, commands);
}

/** Packets other than TICK that reached the phone from `from` on, by name. */
const opsSince = (from) => phone.nonTicks({ from }).map((p) => p.op);

before(async () => {
  sim = await startSim();
  browser = await launchBrowser();
  ({ page, errors } = await openDashboard(browser, sim));
  phone = await connectPhone(sim);
  await waitGreeting(phone);
  await uploadImage(phone, texturePng);
  await draw(...BASIC_SCENE);
});

after(async () => {
  await browser?.close();
  await phone?.close();
  await sim?.stop();
});

describe('HUD', () => {
  test('shapes, polyline, texture and alpha show where and how the phone drew them', async () => {
    await waitForPixels(hud(), HUD_W, SHAPES);
  });

  test('text is the picture the simulator renders for it, placed at its offsets', async () => {
    for (const t of TEXTS) {
      const reply = await sim.getBytes(`/text/0?t=${encodeURIComponent(t.text)}&s=${t.scale}&a=0&c=${t.color >>> 0}`);
      assert.equal(reply.status, 200);
      const glyphs = decodePng(reply.bytes);
      const left = t.x + Number(reply.headers.get('x-text-offset-x'));
      const top = t.y + Number(reply.headers.get('x-text-offset-y'));
      // solid glyph pixels carry the colour's own alpha; over black they show as rgb x alpha
      const solid = (t.color >>> 24) & 0xff;
      const shown = [(t.color >>> 16) & 0xff, (t.color >>> 8) & 0xff, t.color & 0xff].map((v) => Math.round((v * solid) / 255));
      const ink = [];
      const gaps = [];
      for (let y = 0; y < glyphs.height; y++) {
        for (let x = 0; x < glyphs.width; x++) {
          const alpha = pixelAt(glyphs, x, y)[3];
          if (alpha === solid) ink.push([left + x, top + y]);
          else if (alpha === 0) gaps.push([left + x, top + y]);
        }
      }
      assert.ok(ink.length > 30, `"${t.text}" has solid glyph pixels (${ink.length})`);
      await waitUntil(async () => {
        const picture = await elementPicture(hud(), HUD_W);
        const inked = ink.filter(([x, y]) => near(picture.at(x, y), shown, 8)).length;
        const clear = gaps.filter(([x, y]) => near(picture.at(x, y), BLACK, 8)).length;
        return inked >= ink.length * 0.98 && clear >= gaps.length * 0.98;
      }, { timeout: 15000, interval: 200, what: `"${t.text}" in ${shown} on the HUD, with clear gaps` });
    }
  });

  test('the HUD follows the scene: a moved object is redrawn, a removed one disappears', async () => {
    await draw(P.setXY(1, 250, 300), P.removeObject(6));
    await waitForPixels(hud(), HUD_W, [
      { what: 'the rectangle at its new place', at: [310, 340], rgb: RED },
      { what: 'where the rectangle was', at: [100, 80], rgb: BLACK },
      { what: 'where the removed object was', at: [70, 340], rgb: BLACK },
    ]);
    await draw(P.setXY(1, 40, 40));
  });

  test('an offscreen buffer is drawn where an object uses its user texture', async () => {
    const from = phone.mark();
    await phone.send(P.userTexture(30, { target: 0, w: 64, h: 64 }));
    const ack = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.USER_TEXTURE });
    assert.equal(ack.error, 0);
    await draw(
      P.addObject(T.RECT_FILLED, 40, P.OBJ_ID.ROOT_OFFSCREEN_0), P.setRect(40, 32, 64), P.setColor(40, 0xff0000ff),
      P.addObject(T.RECT_FILLED, 41), P.setXY(41, 260, 290), P.setRect(41, 64, 64), P.setTexture(41, 30),
    );
    await waitForPixels(hud(), HUD_W, [
      { what: "the buffer's blue left half", at: [276, 322], rgb: BLUE },
      { what: "the buffer's empty right half", at: [308, 322], rgb: BLACK },
    ]);
    await draw(P.removeObject(41), P.removeObject(40));
  });

  test('a CLIP object cuts what follows it, until clipping is switched off on the page', async () => {
    await draw(
      P.addObject(T.CLIP, 50), P.setXY(50, 260, 290), P.setRect(50, 40, 40),
      P.addObject(T.RECT_FILLED, 51), P.setXY(51, 260, 290), P.setRect(51, 100, 60), P.setColor(51, 0xff00ff00),
    );
    const inside = { what: 'inside the clip', at: [280, 310], rgb: GREEN };
    const outside = (rgb) => ({ what: 'outside the clip', at: [340, 340], rgb });
    await waitForPixels(hud(), HUD_W, [inside, outside(BLACK)]);
    await page.getByLabel('Clipping').uncheck();
    await waitForPixels(hud(), HUD_W, [inside, outside(GREEN)]);
    await page.getByLabel('Clipping').check();
    await waitForPixels(hud(), HUD_W, [inside, outside(BLACK)]);
    await draw(P.removeObject(51), P.removeObject(50));
  });

  test('mesh triangles and 3D points are drawn where the simulator projected them', async () => {
    const MESH = 60;
    const POINT = 61;
    await draw(
      P.addObject(T.MESH_3D, MESH),
      P.setGeometry(MESH, { vertices: [-0.02, -0.02, 0, 0.02, -0.02, 0, 0, 0.02, 0], indices: [0, 1, 2] }),
      P.setMatrix(MESH, [1, 0, 0, -0.03, 0, 1, 0, -0.06, 0, 0, 1, -1, 0, 0, 0, 1], P.MAT_FLAG.M4X4),
      P.setColor(MESH, 0xffff00ff),
      P.addObject(T.POINT_3D, POINT), P.setVec(POINT, 1, [0.06, -0.05, -1]), P.setPen(POINT, { size: 10 }), P.setColor(POINT, 0xff00ff00),
    );
    const { body } = await sim.getJson('/api/scene_snapshot');
    const [[ax, ay], [bx, by], [cx, cy], shade] = body.objects[MESH].projectedMeshTriangles[0];
    assert.equal(shade, 255, 'an unlit mesh is fully bright');
    const [px, py] = body.objects[POINT].projectedVec;
    await waitForPixels(hud(), HUD_W, [
      { what: "the mesh triangle's centre", at: [Math.round((ax + bx + cx) / 3), Math.round((ay + by + cy) / 3)], rgb: [255, 0, 255] },
      { what: 'the projected point', at: [Math.round(px), Math.round(py)], rgb: GREEN },
    ]);
    await draw(P.removeObject(POINT), P.removeObject(MESH));
  });

  test('selecting an object in the list outlines it on the HUD', async () => {
    const row = page.locator('#object-list button[data-id="1"]');
    const magentaAroundRectangle = async () => {
      const picture = await elementPicture(hud(), HUD_W);
      let count = 0;
      for (let x = 36; x < 164; x++) for (const y of [37, 38, 39]) if (near(picture.at(x, y), [255, 79, 216], 60)) count++;
      return count;
    };
    await row.click();
    assert.equal(await row.getAttribute('aria-pressed'), 'true');
    await waitUntil(async () => (await magentaAroundRectangle()) > 20, { what: 'a highlight above the red rectangle' });
    await row.click();
    await waitUntil(async () => (await magentaAroundRectangle()) === 0, { what: 'the highlight gone' });
  });

  test('the canvas has a pixel per device pixel, so a high-density screen stays sharp', async () => {
    const sharp = await openDashboard(browser, sim, { width: 1200, height: 900, scale: 2 });
    try {
      const canvas = sharp.page.locator('#hud-canvas');
      await waitUntil(async () => {
        const size = await canvas.evaluate((c) => ({ width: c.width, css: c.getBoundingClientRect().width }));
        return Math.abs(size.width - size.css * 2) <= 1 && size.css > HUD_W / 2;
      }, { what: 'a canvas buffer twice its CSS width' });
      await waitForPixels(canvas, HUD_W, SHAPES.slice(0, 5));
      assert.deepEqual(sharp.errors, []);
    } finally {
      await sharp.context.close();
    }
  });
});

describe('controls reach the phone', () => {
  test('the display toggle sends SYSTEM_POWER, SYSTEM_STATUS and the display INPUT_EVENT, and the HUD goes dark', async () => {
    const display = page.locator('#toggle-display');
    for (const [label, on] of [['Display on', false], ['Display off', true]]) {
      await waitUntil(async () => (await display.textContent()) === label, { what: `the button reading "${label}"` });
      const from = phone.mark();
      await display.click();
      const input = await phone.waitPacket('INPUT_EVENT', { from, where: (p) => p.dev === P.DEV.DISPLAY });
      assert.deepEqual(opsSince(from), ['SYSTEM_POWER', 'SYSTEM_STATUS', 'INPUT_EVENT']);
      assert.equal(input.enabled, on);
      assert.equal(phone.packetsOf('SYSTEM_POWER', { from })[0].brightness, on ? 100 : 0);
      await waitForPixels(hud(), HUD_W, [{ what: 'the red rectangle', at: [100, 80], rgb: on ? RED : BLACK }]);
      // The panels follow the documents a few times a second, the HUD with every document.
      await waitUntil(async () => (await page.locator('#hud-note').isVisible()) === !on, { what: 'the note that the display is off' });
    }
  });

  test('touch pad buttons and keys send touch INPUT_EVENTs', async () => {
    const cases = [
      { button: 'Forward', event: P.TOUCH.FORWARD },
      { button: 'Backward', event: P.TOUCH.BACKWARD },
      { button: 'Tap', event: P.TOUCH.TAP },
      { button: 'Long tap', event: P.TOUCH.LONG_TAP },
      { button: 'Swipe up', event: P.TOUCH.SWIPE_UP },
      { button: 'Swipe down', event: P.TOUCH.SWIPE_DOWN },
      { key: 'ArrowRight', event: P.TOUCH.FORWARD },
      { key: 'ArrowLeft', event: P.TOUCH.BACKWARD },
      { key: 'Enter', event: P.TOUCH.TAP },
    ];
    for (const c of cases) {
      const from = phone.mark();
      if (c.button) await page.getByRole('button', { name: c.button, exact: true }).click();
      else await page.locator('#hud-frame').press(c.key);
      const p = await phone.waitPacket('INPUT_EVENT', { from, what: c.button ?? c.key });
      assert.deepEqual([p.dev, p.event, p.enabled], [P.DEV.TOUCH, c.event, true], c.button ?? c.key);
    }
  });

  test('holding the power button sends a press, letting go a release', async () => {
    const button = page.getByRole('button', { name: 'Power button (hold)' });
    await button.hover();
    for (const [act, pressed] of [[() => page.mouse.down(), true], [() => page.mouse.up(), false]]) {
      const from = phone.mark();
      await act();
      const p = await phone.waitPacket('INPUT_EVENT', { from, where: (x) => x.dev === P.DEV.POWER_BTN });
      assert.equal(p.enabled, pressed);
    }
  });

  test('head sliders and a drag on the HUD send the orientation as a quaternion', async () => {
    const from = phone.mark();
    await phone.send(P.enableDevice(P.DEV.QUAT, 1, 1));
    await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.ENABLE_DEVICE });
    const s = (deg) => Math.sin((deg * Math.PI) / 360);
    const c = (deg) => Math.cos((deg * Math.PI) / 360);
    const cases = [
      { what: 'yaw 90 (turned right)', slider: 'Yaw', value: '90', q: [0, -s(90), 0, c(90)] },
      { what: 'pitch 30 (looking up)', slider: 'Pitch', value: '30', q: [s(30), 0, 0, c(30)] },
      { what: 'roll 40 (tilted right)', slider: 'Roll', value: '40', q: [0, 0, -s(40), c(40)] },
      { what: 'a 40-pixel drag to the right (turned left)', drag: 40, q: [0, s(10), 0, c(10)] },
    ];
    const box = await page.locator('#hud-frame').boundingBox();
    for (const k of cases) {
      await page.getByRole('button', { name: 'Look ahead' }).click();
      const mark = phone.mark();
      if (k.slider) {
        await page.getByLabel(k.slider, { exact: true }).fill(k.value);
      } else {
        await page.mouse.move(box.x + 100, box.y + 100);
        await page.mouse.down();
        for (let dx = 10; dx <= k.drag; dx += 10) await page.mouse.move(box.x + 100 + dx, box.y + 100);
        await page.mouse.up();
      }
      const close = (p) => [p.x, p.y, p.z, p.w].every((v, i) => Math.abs(v - k.q[i]) < 0.01);
      await phone.waitPacket('SENSOR_EVENT', { from: mark, where: (p) => p.dev === P.DEV.QUAT && close(p), what: k.what });
    }
    await page.getByRole('button', { name: 'Look ahead' }).click();
    await phone.send(P.enableDevice(P.DEV.QUAT, 0));
  });

  test('viewer mode locks the controls and the page says why', async () => {
    const banner = page.locator('#lock-banner');
    const battery = page.locator('#battery-level');
    const mirror = await Phone.open(sim, '/viewer_sync');
    try {
      await waitUntil(async () => (await banner.isVisible()) && (await battery.isDisabled()), { what: 'the lock banner and a locked slider' });
      assert.equal(await page.locator('#lock-pill').isVisible(), true, 'the reminder beside the HUD');
      assert.equal(await page.locator('#toggle-display').isDisabled(), true);
      assert.equal(await page.getByRole('button', { name: 'Tap', exact: true }).isDisabled(), false, 'touch input stays free');
    } finally {
      await mirror.close();
    }
    await waitUntil(async () => !(await banner.isVisible()) && !(await battery.isDisabled()), { what: 'the controls unlocked' });
  });

  test('battery level and charging reach the phone and the status panel', async () => {
    let from = phone.mark();
    await page.getByLabel('Battery', { exact: true }).fill('37');
    const level = await phone.waitPacket('SYSTEM_STATUS', { from, where: (p) => p.battery === 37 });
    assert.equal(level.systemOnState & (1 << P.DEV.CHARGING), 0);
    await waitUntil(async () => (await page.locator('#st-battery').textContent()) === '37 %', { what: 'the status panel at 37 %' });

    from = phone.mark();
    await page.getByLabel('Charging').check();
    const charging = await phone.waitPacket('SYSTEM_STATUS', { from });
    const bits = (1 << P.DEV.POWER_CONNECTED) | (1 << P.DEV.CHARGING);
    assert.equal(charging.systemOnState & bits, bits);
    await page.getByLabel('Charging').uncheck();
    await page.getByLabel('Battery', { exact: true }).fill('100');
  });

  test('the firmware form changes the reported version and shows a refusal', async () => {
    await page.locator('summary', { hasText: 'Firmware' }).click();
    const from = phone.mark();
    await page.locator('#fw-version').fill('45');
    await page.getByRole('button', { name: 'Apply' }).click();
    const p = await phone.waitPacket('SYSTEM_STATUS', { from, where: (x) => x.fw[0] === 45 });
    assert.deepEqual(p.fw, [45, 32, 0, 0]);
    await waitUntil(async () => (await page.locator('#st-fw').textContent()) === '45.32.0.0', { what: 'the status panel at 45' });

    await page.locator('#fw-version').fill('12');
    await page.getByRole('button', { name: 'Apply' }).click();
    const error = page.locator('#fw-error');
    await waitUntil(() => error.isVisible(), { what: 'the refusal' });
    assert.equal(await error.textContent(), 'Invalid version: major out of range (34..255)');

    await page.locator('#fw-version').fill('47');
    await page.getByRole('button', { name: 'Apply' }).click();
    await waitUntil(async () => (await page.locator('#st-fw').textContent()) === '47.32.0.0', { what: 'the version back at 47' });
    assert.equal(await error.isVisible(), false);
  });
});

describe('panels', () => {
  test('status shows the link, the connect address and the firmware', async () => {
    const { body } = await sim.getJson('/status');
    const want = { '#st-phone': 'connected', '#st-connect': body.connectIp, '#st-fw': '47.32.0.0', '#phone-state': 'Phone connected' };
    await waitUntil(async () => {
      for (const [sel, text] of Object.entries(want)) if ((await page.locator(sel).textContent()) !== text) return false;
      return true;
    }, { what: `status texts ${JSON.stringify(want)}` });
  });

  test('the asset cache lists the uploaded image with its preview', async () => {
    await page.locator('summary', { hasText: 'Asset cache' }).click();
    const preview = page.getByAltText(`Preview of image slot ${TEXTURE_CACHE_SLOT}`);
    await waitUntil(async () => (await preview.count()) === 1 && (await preview.evaluate((img) => img.complete && img.naturalWidth)) === 2, {
      what: 'a loaded 2-pixel-wide preview',
    });
  });

  test('scene objects are listed in draw order', async () => {
    const want = ['#1', '#2', '#3', '#4', '#7', '#5'];
    await waitUntil(async () => (await page.locator('#object-list .object-id').allTextContents()).join() === want.join(), {
      what: `the object list ${want}`,
    });
  });

  test('clearing the scene empties the HUD and the log tells so; the filter keeps matching lines', async () => {
    await page.getByRole('button', { name: 'Clear scene' }).click();
    await waitForPixels(hud(), HUD_W, SHAPES.filter((s) => s.rgb !== BLACK).map((s) => ({ ...s, rgb: BLACK })));
    const lines = page.locator('#log-lines li');
    await waitUntil(async () => (await lines.allTextContents()).some((t) => t.includes('Scene cleared via UI')), {
      what: 'the log line of the clear',
    });
    await page.getByLabel('Filter log lines').fill('CLEARED VIA');
    await waitUntil(async () => {
      const shown = await lines.allTextContents();
      return shown.length > 0 && shown.every((t) => t.toLowerCase().includes('cleared via'));
    }, { what: 'only matching lines' });
    await page.getByLabel('Filter log lines').fill('');
  });

  test('the page ran without script errors', () => {
    assert.deepEqual(errors, []);
  });
});

describe('power', () => {
  test('power off drops the phone and darkens the HUD; power on lets it connect again', async () => {
    await draw(P.addObject(T.RECT_FILLED, 1), P.setXY(1, 40, 40), P.setRect(1, 120, 80), P.setColor(1, 0xffff0000));
    await waitForPixels(hud(), HUD_W, [SHAPES[0]]);
    await page.getByRole('button', { name: 'Power off' }).click();
    assert.equal(await phone.waitClose(), 1000);
    await waitUntil(async () => (await page.locator('#hud-note').textContent()) === 'Glasses are powered off', { what: 'the powered-off note' });
    await waitForPixels(hud(), HUD_W, [{ ...SHAPES[0], rgb: BLACK }]);

    await page.getByRole('button', { name: 'Power on' }).click();
    await waitUntil(async () => (await page.locator('#st-power').textContent()) === 'on, display on', { what: 'the glasses on again' });
    phone = await connectPhone(sim);
    await waitGreeting(phone);
  });
});

describe('release mode', () => {
  test('developer panels are hidden, the status panel stays', async () => {
    const released = await startSim({ args: ['--release'] });
    const view = await openDashboard(browser, released);
    try {
      await waitUntil(() => view.page.evaluate(() => document.body.classList.contains('release')), { what: 'the release flag' });
      const panels = ['Status', 'Scene objects', 'Asset cache', 'Uploads', 'Animators'];
      for (const name of panels) {
        const developerOnly = name !== 'Status';
        assert.equal(await page.getByRole('heading', { name, exact: true }).isVisible(), true, `${name} in a normal run`);
        assert.equal(await view.page.getByRole('heading', { name, exact: true }).isVisible(), !developerOnly, `${name} with --release`);
      }
    } finally {
      await view.context.close();
      await released.stop();
    }
  });
});
