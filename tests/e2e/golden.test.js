// Golden pictures: the current HUD compared with an approved picture over HTTP
// (POST /api/hud/compare) and a recorded session checked offline at its marks
// (ostrel-sim check), as a CI job uses them.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { simBinary, makeWorkDir, startSim } from './lib/sim.js';
import { sessionLog } from './lib/mp4.js';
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

const run = promisify(execFile);
const T0 = 1_797_000_000;

/** `ostrel-sim check ...args` in dir: {code, stdout, stderr}. */
async function check(dir, ...args) {
  try {
    const { stdout, stderr } = await run(simBinary(), ['check', ...args], { cwd: dir, env: { PATH: process.env.PATH } });
    return { code: 0, stdout, stderr };
  } catch (err) {
    return { code: err.code, stdout: err.stdout, stderr: err.stderr };
  }
}

const markLine = (ts, name) => `${JSON.stringify({ ts, event: 'mark', name })}\n`;

// A red box; "start" at 0.5 s; from 1 s an X animator moves it a pixel a frame; "moving" at
// 1.5 s; at 2 s it turns green; "green" at 2.5 s. A mark's picture is the HUD at its moment.
function markedLog(dir, extra = '') {
  const lines = sessionLog([
    [T0, 1, P.addObject(T.RECT_FILLED, 1)], [T0, 1, P.setRect(1, 40, 40)], [T0, 1, P.setXY(1, 100, 80)],
    [T0, 1, P.setColor(1, 0xffff0000)],
    [T0 + 1, 2, P.setAnimator(1, 1, 1, { delta: 1, limit: 1e6 })],
    [T0 + 2, 3, P.setColor(1, 0xff00ff00)],
  ]).trimEnd().split('\n').map((line) => `${line}\n`);
  const file = path.join(dir, 'session_commands_marked.txt');
  fs.writeFileSync(file, [
    ...lines.slice(0, 4), markLine(T0 + 0.5, 'start'), lines[4], markLine(T0 + 1.5, 'moving'), lines[5],
    markLine(T0 + 2.5, 'green'), extra,
  ].join(''));
  return file;
}

describe('ostrel-sim check', () => {
  let dir;
  before(() => {
    dir = makeWorkDir('ostrel-check-');
  });
  after(() => {
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('--update writes each mark, a run then passes, a changed picture fails with its difference, JUnit names each mark', async () => {
    const log = markedLog(dir);
    const golden = path.join(dir, 'golden');
    const written = await check(dir, log, '--golden', golden, '--update');
    assert.equal(written.code, 0, written.stderr);
    assert.match(written.stdout, /^NEW +start: wrote .*start\.png$/m);
    const start = decodePng(fs.readFileSync(path.join(golden, 'start.png')));
    assert.deepEqual(pixelAt(start, 120, 100).slice(0, 3), [255, 0, 0], 'the red box at its first place');
    const moving = decodePng(fs.readFileSync(path.join(golden, 'moving.png')));
    assert.deepEqual(pixelAt(moving, 120, 100).slice(0, 3), [0, 0, 0], 'half a second of frames later it has moved on');
    assert.deepEqual(pixelAt(moving, 150, 100).slice(0, 3), [255, 0, 0]);

    const report = path.join(dir, 'report.xml');
    const passed = await check(dir, log, '--golden', golden, '--junit', report);
    assert.equal(passed.code, 0, passed.stdout + passed.stderr);
    assert.deepEqual(passed.stdout.match(/^PASS +\S+/gm).map((l) => l.split(/ +/)[1]), ['start:', 'moving:', 'green:']);
    await run('xmllint', ['--noout', report]);
    const xml = fs.readFileSync(report, 'utf8');
    assert.deepEqual([...xml.matchAll(/<testcase name="([^"]+)"/g)].map((m) => m[1]), ['start', 'moving', 'green']);
    assert.match(xml, /<testsuite name="session_commands_marked.txt" tests="3" failures="0" errors="0"/);

    // An approved picture of another HUD: the red box where the green one is.
    fs.copyFileSync(path.join(golden, 'start.png'), path.join(golden, 'green.png'));
    const failed = await check(dir, log, '--golden', golden, '--junit', report);
    assert.equal(failed.code, 1, failed.stdout + failed.stderr);
    assert.match(failed.stdout, /^FAIL +green: \d+ pixels differ, too many \(PSNR [\d.]+ dB\); difference picture .*green\.diff\.png/m);
    const diff = decodePng(fs.readFileSync(path.join(golden, 'green.diff.png')));
    assert.deepEqual(pixelAt(diff, 120, 100), [255, 0, 0, 255], 'where the red box was is marked');
    assert.deepEqual(pixelAt(diff, 400, 300), [0, 0, 0, 255], 'the black stays black');
    assert.ok(fs.existsSync(path.join(golden, 'green.actual.png')), 'the HUD as the check saw it');
    await run('xmllint', ['--noout', report]);
    const failedXml = fs.readFileSync(report, 'utf8');
    assert.match(failedXml, /tests="3" failures="1" errors="0"/);
    assert.match(failedXml, /<testcase name="green"[^>]*>\s*<failure message="\d+ pixels differ/);

    // Approved again: the pictures of the failure go with it.
    assert.equal((await check(dir, log, '--golden', golden, '--update')).code, 0);
    assert.equal((await check(dir, log, '--golden', golden)).code, 0);
    assert.ok(!fs.existsSync(path.join(golden, 'green.diff.png')), 'no stale difference picture');
  });

  test('a missing picture, a name that cannot name a file, a log without marks', async () => {
    const golden = path.join(dir, 'golden_missing');
    const log = markedLog(dir, markLine(T0 + 3, '../outside'));
    assert.equal((await check(dir, log, '--golden', golden, '--update')).code, 1, 'the bad name fails even an update');
    assert.ok(!fs.existsSync(path.join(dir, 'outside.png')), 'nothing written outside the folder');
    fs.rmSync(path.join(golden, 'moving.png'));
    const r = await check(dir, log, '--golden', golden);
    assert.equal(r.code, 1);
    assert.match(r.stdout, /^MISSING +moving: no golden picture .*moving\.png/m);
    assert.match(r.stdout, /^ERROR +\.\.\/outside: the mark's name cannot name a picture file$/m);

    const plain = path.join(dir, 'session_commands_plain.txt');
    fs.writeFileSync(plain, sessionLog([[T0, 1, P.addObject(T.RECT_FILLED, 1)]]));
    const none = await check(dir, plain, '--golden', golden);
    assert.equal(none.code, 2);
    assert.match(none.stderr, /has no marks/);
  });
});
