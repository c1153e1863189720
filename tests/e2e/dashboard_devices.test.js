// The dashboard's device views in headless Chromium against the real simulator: the camera
// background with the status panel's camera rows, and the audio panel with the microphone's
// level meter, while a scripted phone uses the devices.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { waitUntil } from './lib/util.js';
import { SENTENCE } from './lib/lc3.js';
import { launchBrowser, openDashboard } from './lib/browser.js';

let sim;
let browser;
let page;
let errors;
let phone;

before(async () => {
  // A camera index no machine has: the simulated camera shows its synthetic picture everywhere.
  // The microphone plays a spoken sentence, so its level moves on machines without one.
  sim = await startSim({ env: { GLASSES_SIM_CAMERA_INDEX: 63 }, args: ['--mic-file', SENTENCE] });
  browser = await launchBrowser();
  ({ page, errors } = await openDashboard(browser, sim));
  phone = await connectPhone(sim);
  await waitGreeting(phone);
});

after(async () => {
  await browser?.close();
  await phone?.close();
  await sim?.stop();
});

describe('devices on the dashboard', () => {
  test('the camera background shows what the simulated camera delivered, under the HUD', async () => {
    const hint = page.locator('#hud-hint');
    await page.locator('#bg-select').selectOption('camera');
    await waitUntil(async () => /No camera picture yet/.test(await hint.textContent()), { what: 'the no-picture hint' });

    try {
      const from = phone.mark();
      await phone.send(P.enableDevice(P.DEV.CAMERA, 1, 0x00));
      // A 640 x 480 crop: every quality fits the photograph budget, whatever the moving picture shows.
      await phone.send(P.cameraSnap({ w: 640, h: 480, quality: 40 }));
      await phone.waitPacket('DOWNLOAD_CAM', { from, timeout: 20000 });

      const img = page.locator('#camera-bg');
      await waitUntil(async () => (await img.getAttribute('src'))?.startsWith('/camera_preview') &&
        (await img.evaluate((e) => e.complete && e.naturalWidth)) === 480, { what: 'the 480 x 360 preview shown' });
      await waitUntil(async () => /synthetic picture \(no webcam\)/.test(await hint.textContent()), { what: 'the synthetic-picture hint' });
      await waitUntil(async () => /^1 sent, 0 dropped; last [\d.]+ KiB at quality 40$/.test(await page.locator('#st-camera-frames').textContent()),
        { what: 'the photograph in the status panel' });
      assert.equal(await page.locator('#st-camera').textContent(), 'photo, auto exposure, full detail (synthetic picture: no webcam)');
      assert.equal(await page.locator('#st-quat-rate').textContent(), '1.32 Hz', 'the camera starts the slow orientation stream');
      if (process.env.DASHBOARD_SCREENSHOT) await page.locator('#hud-frame').screenshot({ path: process.env.DASHBOARD_SCREENSHOT });
    } finally {
      await phone.send(P.enableDevice(P.DEV.CAMERA, 0, 0));
      await page.locator('#bg-select').selectOption('dark');
    }
  });

  test('the audio panel sets the microphone gain and echo handling; the level meter follows the microphone', async () => {
    await page.getByRole('heading', { name: 'Audio', exact: true }).click();
    assert.equal(await page.locator('#audio-note').isHidden(), true, 'no "not available" note');
    await page.getByLabel('Microphone gain').fill('2.5');
    await waitUntil(async () => (await sim.getJson('/mic_gain')).body.micGain === 2.5, { what: 'the gain stored' });
    assert.equal(await page.locator('#mic-gain-value').textContent(), '2.5×');
    await page.getByLabel('Echo handling').selectOption('aec');
    await waitUntil(async () => (await sim.getJson('/echo_mode')).body.echoMode === 'aec', { what: 'echo cancelling on' });

    const meter = page.locator('#st-mic');
    try {
      await phone.send(P.enableDevice(P.DEV.MIC0, 1, 32));
      await waitUntil(async () => (await meter.evaluate((m) => m.value)) > 0.01, { what: 'the microphone level moving', timeout: 10000 });
    } finally {
      await phone.send(P.enableDevice(P.DEV.MIC0, 0, 0));
      await page.getByLabel('Echo handling').selectOption('off');
      await page.getByLabel('Microphone gain').fill('1');
      await page.getByRole('heading', { name: 'Audio', exact: true }).click();
    }
  });

  test('the Bluetooth link panel switches the profile, shows both directions and drops the link', async () => {
    await page.getByRole('heading', { name: 'Bluetooth link', exact: true }).click();
    try {
      await page.getByLabel('Link profile').selectOption('phone-good');
      await waitUntil(async () => (await sim.getJson('/api/link_profile')).body.profile === 'phone-good', { what: 'phone-good chosen' });
      const phoneGoodFacts = /^2M PHY, MTU 247, 15 ms interval, 6 packets an event: about 97\.60 kB\/s\.$/;
      await waitUntil(async () => phoneGoodFacts.test(await page.locator('#link-profile-facts').textContent()),
        { what: 'the phone-good figures shown' });
      // The ticks alone keep the link toward the phone busy.
      const figures = /^[\d.]+ kB\/s, (\d+) packets\/s, delay [\d.]+ ms \(p99 [\d.]+\); 0 retransmitted, 0 drops$/;
      await waitUntil(async () => Number(figures.exec(await page.locator('#link-to-phone').textContent())?.[1]) > 0,
        { what: 'packets toward the phone', timeout: 5000 });
      assert.equal(await page.locator('#link-state').textContent(), 'up');

      await page.getByLabel('Reconnect after (s)').fill('1');
      await page.getByRole('button', { name: 'Drop the link' }).click();
      assert.equal(await phone.waitClose(), 1006);
      await waitUntil(async () => /^down: phones are refused/.test(await page.locator('#link-state').textContent()), { what: 'the link shown down' });
      await waitUntil(async () => (await page.locator('#link-state').textContent()) === 'up', { what: 'the link up again', timeout: 4000 });
      assert.match(await page.locator('#link-to-phone').textContent(), /1 drops/);
    } finally {
      await page.getByLabel('Link profile').selectOption('default');
      phone = await connectPhone(sim);
      await waitGreeting(phone);
    }
  });

  test('the page ran without script errors', () => {
    assert.deepEqual(errors, []);
  });
});
