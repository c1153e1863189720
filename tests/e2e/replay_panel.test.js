// The dashboard's recording and replay panels in headless Chromium against the real
// simulator: a scripted phone's session is recorded, then stopped, loaded, stepped, sought
// and played from the page, and its log file managed through the row buttons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';
import { waitUntil } from './lib/util.js';
import { launchBrowser, openDashboard, waitForPixels, near } from './lib/browser.js';
import { probeVideo, decodeFrame } from './lib/mp4.js';

const HUD_W = 640;
const T = P.OBJ_TYPE;
const RED_AT = [100, 80];

const RECT = [P.addObject(T.RECT_FILLED, 1), P.setXY(1, 40, 40), P.setRect(1, 120, 80), P.setColor(1, 0xffff0000)];
const TEXT = [P.addObject(T.TEXT, 2), P.setXY(2, 300, 200), P.setText(2, 'replay'), P.setColor(2, 0xffffffff)];
const COMPRESSED = [P.setXY(2, 320, 220), P.setColor(2, 0xff00ff00)];
const LIVE_OPS = ['ADD_OBJECT', 'SET_XY', 'SET_RECT', 'SET_COLOR', 'ADD_OBJECT', 'SET_XY', 'SET_TEXT', 'SET_COLOR', 'SET_XY', 'SET_COLOR'];

let sim;
let browser;
let page;
let errors;
let phone;
let liveLog;

const snapshot = async () => (await sim.getJson('/api/scene_snapshot')).body;
const logsDir = () => path.join(sim.cwd, 'logs');
const button = (name) => page.getByRole('button', { name, exact: true });
const fileRow = (name) => page.locator(`#log-files li[data-name="${name}"]`);
const commandRow = (idx) => page.locator(`#replay-commands li[data-idx="${idx}"]`);
const shownIdx = () => page.locator('#replay-commands li').evaluateAll((rows) => rows.map((r) => r.dataset.idx));
const textOf = async (selector) => page.locator(selector).textContent();

async function waitText(selector, want, what = selector) {
  await waitUntil(async () => (await textOf(selector)) === want, { what: `${what} to read "${want}"`, timeout: 10000 });
}

async function waitIndex(index) {
  await waitUntil(async () => (await snapshot()).playbackIndex === index, { what: `playbackIndex ${index}`, timeout: 10000 });
  await waitUntil(async () => (await page.locator('#replay-commands li[aria-current="true"]').getAttribute('data-idx', { timeout: 1000 })) === String(index),
    { what: `row ${index} highlighted`, timeout: 10000 });
}

/** A session log as the recorder writes it, one command per line (the replay reads op, data, ts and pkt_id). */
function writeLog(name, commands) {
  const lines = commands.map((c, i) => JSON.stringify({ idx: i, ts: 100 + i * 0.01, op: c[0], data: c.toString('hex'), pkt_id: i }));
  fs.writeFileSync(path.join(logsDir(), name), `${lines.join('\n')}\n`);
}

before(async () => {
  sim = await startSim();
  browser = await launchBrowser();
  ({ page, errors } = await openDashboard(browser, sim));
  phone = await connectPhone(sim);
  await waitGreeting(phone);
  await phone.sendAll([...RECT, ...TEXT]);
  const z = new P.ZlibStream();
  await phone.sendAll(await z.blocks(COMPRESSED));
  await barrier(phone);
});

after(async () => {
  await browser?.close();
  await phone?.close();
  await sim?.stop();
});

test('the log being written shows while recording; after Stop the list shows it with its command count', async () => {
  liveLog = (await snapshot()).activeLog;
  assert.match(liveLog, /^session_commands_\d+_\d+\.txt$/);
  await waitText('#record-active', liveLog, 'the active log');
  assert.equal(await textOf('#record-toggle'), 'Stop');

  await page.locator('#record-toggle').click();
  await waitUntil(async () => (await snapshot()).stats.isRecording === false, { what: 'recording stopped' });
  await waitText('#record-active', 'Not recording');
  assert.equal(await textOf('#record-toggle'), 'Record');
  const lines = fs.readFileSync(path.join(logsDir(), liveLog), 'utf8').trim().split('\n');
  assert.equal(lines.length, LIVE_OPS.length);
  await waitUntil(async () => (await fileRow(liveLog).textContent()).includes(`${LIVE_OPS.length} commands`),
    { what: 'the stopped log listed with its count', timeout: 10000 });
});

test('Load lists the commands; a row click seeks and the highlight follows; the step buttons move one step', async () => {
  await button(`Load ${liveLog}`).click();
  await waitText('#replay-name', liveLog);
  await waitUntil(async () => (await shownIdx()).length === LIVE_OPS.length, { what: 'every command listed' });
  const ops = await page.locator('#replay-commands .cmd-op').allTextContents();
  assert.deepEqual(ops, LIVE_OPS);
  await waitText('#replay-position', `0 / ${LIVE_OPS.length}`);
  await waitForPixels(page.locator('#hud-canvas'), HUD_W, [{ what: 'the cleared HUD', at: RED_AT, rgb: [0, 0, 0] }]);

  await commandRow(2).locator('.cmd-seek').click();
  await waitIndex(2);
  await waitText('#replay-position', `3 / ${LIVE_OPS.length}`);
  assert.equal(await page.locator('#replay-seek').inputValue(), '2');
  const played = await page.locator('#replay-commands li.cmd-played').evaluateAll((rows) => rows.map((r) => r.dataset.idx));
  assert.deepEqual(played, ['0', '1', '2']);

  for (const [id, index] of [['#replay-step-forward', 3], ['#replay-step-forward', 4], ['#replay-step-back', 3]]) {
    await page.locator(id).click();
    await waitIndex(index);
  }

  await page.locator('#replay-filter').fill('set_color');
  await waitUntil(async () => (await shownIdx()).join() === '3,7,9', { what: 'only the SET_COLOR rows' });
  await page.locator('#replay-filter').fill('');
  await waitUntil(async () => (await shownIdx()).length === LIVE_OPS.length, { what: 'every row back' });
});

test('Play replays to the last step and the HUD shows what the phone drew; the slider seeks back', async () => {
  await page.locator('#replay-speed').selectOption('8');
  await page.locator('#replay-play').click();
  await waitIndex(LIVE_OPS.length - 1);
  await waitForPixels(page.locator('#hud-canvas'), HUD_W, [{ what: 'the replayed red rectangle', at: RED_AT, rgb: [255, 0, 0] }]);
  await waitText('#replay-play', 'Play', 'the play button at the end');
  // at the end, Play starts over from the beginning
  const from = sim.lines.length;
  await page.locator('#replay-play').click();
  await sim.waitForLine(/REPLAY_PLAY: seek to -1 /, { from });
  await waitIndex(LIVE_OPS.length - 1);

  await page.locator('#replay-seek').fill('0');
  await waitIndex(0);
  await waitForPixels(page.locator('#hud-canvas'), HUD_W, [{ what: 'the rectangle not yet drawn', at: RED_AT, rgb: [0, 0, 0] }]);
});

test('Export video downloads the loaded log as an MP4 of its span at 30 frames a second', async () => {
  assert.equal(await button('Export video').isEnabled(), true);
  const [download] = await Promise.all([page.waitForEvent('download'), button('Export video').click()]);
  assert.equal(download.suggestedFilename(), liveLog.replace(/\.txt$/, '.mp4'));
  const file = await download.path();
  // Frames from the first packet to a second past the last.
  const lines = fs.readFileSync(path.join(logsDir(), liveLog), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const starts = lines.filter((l, i) => i === 0 || l.pkt_id == null || l.pkt_id !== lines[i - 1].pkt_id).map((l) => l.ts);
  const frames = Math.round((starts.at(-1) - starts[0] + 1) * 30);
  assert.deepEqual(probeVideo(file), { codec: 'h264', pixFmt: 'yuv420p', rate: '30/1', frames, width: 640, height: 400 });
  const last = decodeFrame(file, frames - 1, 640, 400);
  const o = (RED_AT[1] * 640 + RED_AT[0]) * 3;
  assert.ok(near([...last.pixels.subarray(o, o + 3)], [255, 0, 0], 40), 'the red rectangle in the last frame');
  await waitText('#replay-export', 'Export video', 'the button after the export');
  assert.deepEqual(errors, []);
});

test('a compressed block is one row whose inner commands open beneath it; an inner row seeks to its block', async () => {
  const z = new P.ZlibStream();
  const [block] = await z.blocks(RECT.slice(1));
  writeLog('session_commands_block.txt', [RECT[0], block, ...TEXT]);
  await button('Refresh').click();
  await button('Load session_commands_block.txt').click();
  await waitText('#replay-name', 'session_commands_block.txt');
  await waitUntil(async () => (await shownIdx()).join() === '0,1,2,3,4,5', { what: 'the steps, the block closed' });

  const toggle = commandRow(1).getByRole('button', { name: 'Commands inside 1' });
  assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
  await toggle.click();
  await waitUntil(async () => (await shownIdx()).join() === '0,1,1 > 0,1 > 1,1 > 2,2,3,4,5', { what: 'the inner rows under the block' });
  assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
  const inner = await page.locator('#replay-commands li.cmd-virtual .cmd-op').allTextContents();
  assert.deepEqual(inner, ['SET_XY', 'SET_RECT', 'SET_COLOR']);

  await commandRow('1 > 1').locator('.cmd-seek').click();
  await waitIndex(1);
  await waitText('#replay-position', '2 / 6');
  await waitForPixels(page.locator('#hud-canvas'), HUD_W, [{ what: 'the rectangle the block drew', at: RED_AT, rgb: [255, 0, 0] }]);
});

test('marks are rows after the step they followed, counted as no step; a click on one seeks to that step', async () => {
  const line = (c, i) => JSON.stringify({ idx: i, ts: 100 + i * 0.01, op: c[0], data: c.toString('hex'), pkt_id: i });
  const mark = (name, ts) => JSON.stringify({ ts, event: 'mark', name });
  const lines = [mark('start', 99.99), ...RECT.map(line), mark('red-drawn', 100.035), ...TEXT.map((c, i) => line(c, i + 4))];
  fs.writeFileSync(path.join(logsDir(), 'session_commands_marks.txt'), `${lines.join('\n')}\n`);
  await button('Refresh').click();
  await button('Load session_commands_marks.txt').click();
  await waitText('#replay-name', 'session_commands_marks.txt');
  await waitUntil(async () => (await shownIdx()).join() === 'mark,0,1,2,3,mark,4,5,6,7', { what: 'the marks among the steps' });
  await waitText('#replay-position', '0 / 8');
  const marks = page.locator('#replay-commands li.cmd-mark');
  assert.deepEqual(await marks.locator('.cmd-op').allTextContents(), ['MARK', 'MARK']);
  assert.deepEqual(await marks.locator('.cmd-text').allTextContents(), ['start', 'red-drawn']);

  await marks.nth(1).locator('.cmd-seek').click();
  await waitIndex(3);
  await waitForPixels(page.locator('#hud-canvas'), HUD_W, [{ what: 'the rectangle drawn before the mark', at: RED_AT, rgb: [255, 0, 0] }]);
});

test('log files are renamed, protected, unprotected and deleted from their rows; a refused rename says why', async () => {
  const renamed = 'session_commands_renamed.txt';
  const kept = 'session_commands_renamed_protected.txt';
  const rename = async (from, to) => {
    await button(`Rename ${from}`).click();
    await page.getByRole('textbox', { name: `New name for ${from}` }).fill(to);
    await page.getByRole('textbox', { name: `New name for ${from}` }).press('Enter');
  };
  const steps = [
    { what: 'rename', act: () => rename(liveLog, renamed), listed: renamed, gone: liveLog },
    { what: 'protect', act: () => button(`Protect ${renamed}`).click(), listed: kept, gone: renamed },
    { what: 'unprotect', act: () => button(`Unprotect ${kept}`).click(), listed: renamed, gone: kept },
  ];
  for (const { what, act, listed, gone } of steps) {
    await act();
    await fileRow(listed).waitFor({ timeout: 10000 });
    assert.equal(await fileRow(gone).count(), 0, `${what}: ${gone} left the list`);
    assert.ok(fs.existsSync(path.join(logsDir(), listed)) && !fs.existsSync(path.join(logsDir(), gone)), `${what} on disk`);
    if (listed === kept) {
      assert.match(await fileRow(kept).textContent(), /Protected/);
      assert.equal(await button(`Delete ${kept}`).isDisabled(), true, 'a protected log offers no delete');
    }
  }

  await rename(renamed, 'sub/x.txt');
  await page.locator('#toasts .toast-error', { hasText: 'Rename failed' }).waitFor({ timeout: 10000 });
  await fileRow(renamed).waitFor();

  await button(`Delete ${renamed}`).click();
  assert.ok(fs.existsSync(path.join(logsDir(), renamed)), 'nothing deleted before the confirmation');
  await button(`Confirm delete ${renamed}`).click();
  await waitUntil(async () => (await fileRow(renamed).count()) === 0, { what: 'the deleted log gone from the list' });
  assert.ok(!fs.existsSync(path.join(logsDir(), renamed)));
});

test('a log loaded elsewhere shows up; a list of 20,000 commands keeps only the rows in view in the page', async () => {
  const count = 20000;
  writeLog('session_commands_long.txt', Array.from({ length: count }, (_, i) => P.setXY(1, i % 600, 40)));
  assert.equal((await sim.postJson('/api/replay/load', { path: 'logs/session_commands_long.txt' })).body.status, 'ok');
  await waitText('#replay-position', `0 / ${count}`);
  await waitText('#replay-name', 'session_commands_long.txt');
  assert.ok((await shownIdx()).length < 100, 'a bounded number of rows');

  await page.locator('#replay-commands').evaluate((box) => { box.scrollTop = box.scrollHeight; });
  await waitUntil(async () => (await shownIdx()).includes(String(count - 1)), { what: 'the last row after scrolling' });
  assert.ok((await shownIdx()).length < 100, 'still a bounded number of rows');

  await commandRow(count - 2).locator('.cmd-seek').click();
  await waitIndex(count - 2);
  // a seek from elsewhere far off the view: the list scrolls to the highlighted row
  assert.equal((await sim.postJson('/api/replay/seek?index=5000')).body.status, 'ok');
  await waitIndex(5000);
  assert.deepEqual(errors, [], 'the page ran without errors');
});

test('release mode leaves the panels out', async () => {
  const released = await startSim({ args: ['--release'] });
  const view = await openDashboard(browser, released);
  try {
    await waitUntil(async () => (await view.page.locator('#st-power').textContent()) !== '–', { what: 'the panels updated' });
    for (const name of ['Recording', 'Replay']) {
      assert.equal(await view.page.getByRole('heading', { name, exact: true }).isVisible(), false, name);
    }
    // the released simulator records too; a constructed panel would have named its log
    assert.equal(await view.page.locator('#record-active').textContent(), '–');
    assert.equal(await view.page.locator('#log-files li').count(), 0);
  } finally {
    await view.context.close();
    await released.stop();
  }
});
