// A full disk under the simulator's working folder (a tmpfs of a few MB, so the test needs
// root): the phone and the pages are served on, the session log says once that it cannot
// write and never keeps half a line, no half-written cache or settings file is left, and
// writing resumes once there is space again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startSim, makeWorkDir, sessionLogRecords } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { encodePng } from './lib/png.js';
import { barrier } from './lib/checks.js';

let mountDir;
let mounted = false;
let skipWhy = '';

before(() => {
  mountDir = makeWorkDir('ostrel-disk-');
  if (process.getuid?.() !== 0) {
    skipWhy = 'mounting a small filesystem needs root';
    return;
  }
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=6m', 'tmpfs', mountDir], { stdio: 'pipe' });
    mounted = true;
  } catch (e) {
    skipWhy = `cannot mount a tmpfs here (${String(e.stderr || e.message).trim()})`;
  }
});

after(() => {
  if (mounted) execFileSync('umount', ['-l', mountDir]);
  fs.rmSync(mountDir, { recursive: true, force: true });
});

/** Fill the filesystem with one file until it refuses more. */
function fillDisk(file) {
  const fd = fs.openSync(file, 'w');
  const block = Buffer.alloc(64 * 1024, 0x55);
  try {
    for (;;) fs.writeSync(fd, block);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  } finally {
    fs.closeSync(fd);
  }
  // Whatever small space is left goes too.
  try {
    fs.appendFileSync(file, Buffer.alloc(4096));
  } catch {
    // full
  }
}

const leftovers = (dir) => fs.readdirSync(dir, { recursive: true }).filter((n) => String(n).endsWith('.tmp'));

test('a full disk: serving goes on, the log says so once, nothing is left half-written, writing resumes', async (t) => {
  if (skipWhy) {
    t.skip(skipWhy);
    return;
  }
  const sim = await startSim({ cwd: mountDir });
  const phone = await connectPhone(sim);
  try {
    await waitGreeting(phone);
    await phone.sendAll([P.addObject(P.OBJ_TYPE.RECT_FILLED, 1), P.setXY(1, 10, 10)]);
    await barrier(phone);
    const before = sessionLogRecords(mountDir).length;
    assert.ok(before >= 2);

    const filler = path.join(mountDir, 'filler.bin');
    fillDisk(filler);
    const moves = Array.from({ length: 200 }, (_, i) => P.setXY(1, i, i));
    await phone.sendAll(moves);
    await barrier(phone);
    const failed = await sim.waitForLine(/Command log .*: writing failed/);
    assert.match(failed, /No space left on device/);

    const png = encodePng({ width: 64, height: 64, samples: new Array(64 * 64 * 4).fill(200) });
    const from = phone.mark();
    await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, P.withCrc(png), { flags: P.cacheFlags(4, P.CACHE_TYPE.IMAGE), chunkSize: 180 }));
    const upload = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
    assert.notEqual(upload.error, 0, 'an image that cannot be stored is refused');
    const gain = await sim.postJson('/mic_gain', { micGain: 2 });
    assert.equal(gain.status, 200, 'the settings endpoint answers though the file cannot be written');
    await phone.waitTicks(3);
    assert.equal((await sim.getJson('/status')).status, 200);
    assert.equal((await sim.getJson('/api/scene_snapshot')).status, 200);
    assert.deepEqual(leftovers(mountDir), [], 'no half-written temporary file');
    const settings = path.join(mountDir, 'cache', 'simulator_settings.json');
    if (fs.existsSync(settings)) JSON.parse(fs.readFileSync(settings, 'utf8'));
    assert.equal(sim.lines.filter((l) => /writing failed/.test(l.text)).length, 1, 'said once');

    fs.rmSync(filler);
    await phone.sendAll([P.setXY(1, 1, 2), P.setXY(1, 3, 4)]);
    await barrier(phone);
    await sim.waitForLine(/Command log .*: writing again \(\d+ commands were not recorded\)/);
    const lines = sessionLogRecords(mountDir); // every line parses: none was cut
    assert.equal(lines.at(-1).data, P.setXY(1, 3, 4).toString('hex'));
    assert.ok(lines.length > before);
  } finally {
    await phone.close();
    await sim.stop();
  }
});
