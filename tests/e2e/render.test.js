// `ostrel-sim render`: pictures and videos of a session log made without a server or a
// phone, on the log's own time, and the replay panel's video export behind the request gate.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { REPO_ROOT, simBinary, makeWorkDir, startSim } from './lib/sim.js';
import * as P from './lib/protocol.js';
import { decodePng, pixelAt } from './lib/png.js';
import { probeVideo, decodeFrame, psnr, sessionLog } from './lib/mp4.js';

const run = promisify(execFile);
const DEMO = path.join(REPO_ROOT, 'examples', 'demo_session.txt');
const T0 = 1_797_000_000;
const RED = [255, 0, 0];
const GREEN = [0, 255, 0];
const BLACK = [0, 0, 0];
// H.264 in yuv420p halves the colour resolution: sharp coloured edges on black lose most.
const MIN_FRAME_PSNR_DB = 30;

let dir;
before(() => {
  dir = makeWorkDir('ostrel-render-');
});
after(() => {
  fs.rmSync(dir, { recursive: true, force: true });
});

/** `ostrel-sim render ...args` in the work directory: {code, stdout, stderr}. */
async function render(...args) {
  try {
    const { stdout, stderr } = await run(simBinary(), ['render', ...args], { cwd: dir, env: { PATH: process.env.PATH } });
    return { code: 0, stdout, stderr };
  } catch (err) {
    return { code: err.code, stdout: err.stdout, stderr: err.stderr };
  }
}

async function still(log, name, ...point) {
  const r = await render(log, '--out', name, ...point);
  assert.equal(r.code, 0, r.stderr);
  return fs.readFileSync(path.join(dir, name));
}

// A red 40 x 40 box at (100, 80) from the first packet; at 1 s an X animator moves it a
// pixel per 15 ms frame (66.7 pixels a second); at 2 s it turns green.
function testLog() {
  const file = path.join(dir, 'session_commands_test.txt');
  fs.writeFileSync(file, sessionLog([
    [T0, 1, P.addObject(P.OBJ_TYPE.RECT_FILLED, 1)],
    [T0, 1, P.setRect(1, 40, 40)],
    [T0, 1, P.setXY(1, 100, 80)],
    [T0, 1, P.setColor(1, 0xffff0000)],
    [T0 + 1, 2, P.setAnimator(1, 1, 1, { delta: 1, limit: 1e6 })],
    [T0 + 2, 3, P.setColor(1, 0xff00ff00)],
  ]));
  return file;
}

describe('pictures of a log', () => {
  test('after a command and at a moment: the expected pictures, the same bytes on every run', async () => {
    const log = testLog();
    const atStep = await still(log, 'step.png', '--at', '3');
    assert.deepEqual(atStep, await still(log, 'step_again.png', '--at', '3'), 'two runs, one file');
    const first = decodePng(atStep);
    assert.deepEqual([first.width, first.height], [640, 400]);
    assert.deepEqual(pixelAt(first, 120, 100).slice(0, 3), RED, 'the box after its colour');
    assert.deepEqual(pixelAt(first, 150, 100).slice(0, 3), BLACK, 'nothing beside it');

    const atTime = await still(log, 'time.png', '--time', '2.5', '--scale', '2');
    assert.deepEqual(atTime, await still(log, 'time_again.png', '--time', '2.5', '--scale', '2'), 'two runs, one file');
    const later = decodePng(atTime);
    assert.deepEqual([later.width, later.height], [1280, 800]);
    // 1.5 s of frames of one pixel: the box's left edge stands near 200.
    const row = Array.from({ length: 640 }, (_, x) => pixelAt(later, 2 * x, 200).slice(0, 3));
    const left = row.findIndex((c) => c.join() === GREEN.join());
    assert.ok(left >= 198 && left <= 201, `the green box's left edge at ${left}`);
    assert.deepEqual(row[left + 39], GREEN, 'forty pixels wide');
    assert.deepEqual(row[left + 41], BLACK);
    assert.deepEqual(row[120], BLACK, 'it left its first place');
  });

  test('a command line that asks for nothing, or for a command the log does not have, makes no file', async () => {
    const log = testLog();
    const cases = [
      [[log], /--out or --video is required/],
      [[log, '--out', 'x.png'], /--at or --time/],
      [[log, '--out', 'x.png', '--at', '1', '--time', '1'], /excludes/],
      [[log, '--out', 'x.png', '--at', '6'], /commands 0\.\.5/],
      [[path.join(dir, 'missing.txt'), '--out', 'x.png', '--at', '0'], /Cannot read/],
      [[log, '--video', 'x.mp4', '--from', '3', '--to', '2'], /end must not be before the start/],
    ];
    for (const [args, message] of cases) {
      const r = await render(...args);
      assert.notEqual(r.code, 0, args.join(' '));
      assert.match(r.stderr, message, args.join(' '));
    }
    assert.ok(!fs.existsSync(path.join(dir, 'x.png')) && !fs.existsSync(path.join(dir, 'x.mp4')));
    assert.ok(!fs.existsSync(path.join(dir, 'logs')), 'an offline render records nothing');
  });
});

describe('a video of the demo session', () => {
  test('H.264 in yuv420p with the frames of the span at the rate; a frame is the still of its moment', async () => {
    const r = await render(DEMO, '--video', 'demo.mp4', '--fps', '30', '--from', '3', '--to', '5');
    assert.equal(r.code, 0, r.stderr);
    // Not a terminal: one summary line, no progress bar.
    assert.match(r.stdout, /^Wrote demo\.mp4: 60 frames at 30 fps \(3\.000 s to 5\.000 s of demo_session\.txt\), 640 x 400, .*x real time\)\n$/);
    assert.equal(r.stderr, '');
    const file = path.join(dir, 'demo.mp4');
    assert.deepEqual(probeVideo(file), { codec: 'h264', pixFmt: 'yuv420p', rate: '30/1', frames: 60, width: 640, height: 400 });

    for (const n of [15, 45]) {
      const t = 3 + n / 30;
      const frame = decodeFrame(file, n, 640, 400);
      const at = async (moment) => decodePng(await still(DEMO, `still_${n}.png`, '--time', moment.toFixed(6)));
      const own = psnr(frame, await at(t));
      const before = psnr(frame, await at(t - 1 / 30));
      const next = psnr(frame, await at(t + 1 / 30));
      const figures = `frame ${n}: ${own.toFixed(2)} dB against the still at ${t.toFixed(3)} s, ` +
        `${before.toFixed(2)} dB and ${next.toFixed(2)} dB against the neighbouring frames' moments`;
      console.log(`# ${figures}`);
      assert.ok(own >= MIN_FRAME_PSNR_DB, figures);
      assert.ok(own > before && own > next, figures);
    }
  });
});

test('on a terminal a progress bar runs, then the summary line', async (t) => {
  // `script` gives the program a terminal of its own.
  const script = await run('script', ['--version']).then(() => true, () => false);
  if (!script) return t.skip('the script command (util-linux) is not installed');
  const { stdout } = await run('script', ['-qec', `${simBinary()} render ${DEMO} --video tty.mp4 --to 2`, '/dev/null'], { cwd: dir });
  assert.match(stdout, /\r\[[#.]{30}\] \d+\/60 frames/, 'the bar, redrawn in place');
  assert.match(stdout, /Wrote tty\.mp4: 60 frames at 30 fps/);
});

describe('the replay panel\'s video export', () => {
  let sim;
  before(async () => {
    sim = await startSim();
    fs.copyFileSync(DEMO, path.join(sim.cwd, 'logs', 'session_commands_demo.txt'));
  });
  after(async () => {
    await sim?.stop();
  });
  const exportVideo = (body) => sim.request('POST', '/api/replay/export_video',
    { body: JSON.stringify(body), headers: { 'content-type': 'application/json' } });

  test('answers the loaded log as an MP4 download, one export at a time; refuses what it cannot make', async () => {
    assert.equal((await exportVideo({})).status, 404, 'no log loaded');
    assert.equal((await sim.postJson('/api/replay/load', { path: 'logs/session_commands_demo.txt' })).body.status, 'ok');
    for (const body of [{ fps: 0 }, { fps: 'thirty' }, { scale: 9 }, { from: 4, to: 1 }, { fps: 2.5 }]) {
      assert.equal((await exportVideo(body)).status, 422, JSON.stringify(body));
    }
    // Two at once: one waits for nobody, the other is told an export runs.
    const both = await Promise.all([exportVideo({ to: 30 }), exportVideo({ to: 30 })]);
    assert.deepEqual(both.map((r) => r.status).sort(), [200, 409]);

    const res = await fetch(`${sim.baseUrl}/api/replay/export_video`, {
      method: 'POST', body: JSON.stringify({ fps: 10, from: 1, to: 4 }), headers: { 'content-type': 'application/json' },
    });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'video/mp4');
    assert.equal(res.headers.get('content-disposition'), 'attachment; filename="session_commands_demo.mp4"');
    const file = path.join(dir, 'exported.mp4');
    fs.writeFileSync(file, Buffer.from(await res.arrayBuffer()));
    assert.deepEqual(probeVideo(file), { codec: 'h264', pixFmt: 'yuv420p', rate: '10/1', frames: 30, width: 640, height: 400 });
  });
});
