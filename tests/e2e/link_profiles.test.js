// The Bluetooth LE link as the phone sees it through the built simulator: choosing a
// profile, a camera transfer and a burst of draw commands taking the profile's time, the
// figures the pages read, and the link-loss drill.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, sessionLogRecords } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { sleep, waitUntil } from './lib/util.js';

// phone-good: ATT payload of MTU 247 - 3, six packets a connection event, 15 ms apart.
const GOOD = { payload: 244, perEvent: 6, intervalMs: 15 };

let sim;

before(async () => {
  // The synthetic picture on every machine, so the photograph's size does not depend on a webcam.
  sim = await startSim({ env: { GLASSES_SIM_CAMERA_INDEX: 63 } });
});

after(async () => {
  await sim?.stop();
});

async function useProfile(name) {
  const r = await sim.postJson('/api/link_profile', { profile: name });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(r.body, { status: 'ok', profile: name });
}

async function freshPhone() {
  const phone = await connectPhone(sim);
  await waitGreeting(phone);
  return phone;
}

describe('link profiles', () => {
  test('the profile is chosen by POST /api/link_profile and shown in /api/link, /status and the scene document', async () => {
    const start = (await sim.getJson('/api/link')).body;
    assert.equal(start.profile, 'default');
    assert.deepEqual(start.profiles.map((p) => p.name), ['default', 'ideal', 'phone-good', 'phone-busy', 'weak-signal']);
    const good = start.profiles.find((p) => p.name === 'phone-good');
    assert.deepEqual([good.mtu, good.interval_ms, good.packets_per_event, good.expected_bytes_per_s], [247, 15, 6, 97600]);

    const refused = [{ profile: 'fast' }, { profile: 7 }, {}];
    for (const body of refused) {
      const r = await sim.postJson('/api/link_profile', body);
      assert.equal(r.status, 400, JSON.stringify(body));
      assert.match(r.body.error, /known: default, ideal, phone-good, phone-busy, weak-signal/);
    }
    assert.equal((await sim.getJson('/api/link_profile')).body.profile, 'default', 'a refused name changes nothing');

    await useProfile('weak-signal');
    try {
      assert.equal((await sim.getJson('/status')).body.link.profile, 'weak-signal');
      const doc = (await sim.getJson('/api/scene_snapshot')).body;
      assert.equal(doc.linkProfile, 'weak-signal');
    } finally {
      await useProfile('default');
    }
  });

  test('phone-good: a photograph of about 100 KB takes the time its packets need in connection events', async () => {
    await useProfile('phone-good');
    const phone = await freshPhone();
    try {
      await phone.send(P.enableDevice(P.DEV.CAMERA, 1, 0x00));
      const from = phone.mark();
      await phone.send(P.cameraSnap({ w: 768, h: 576, quality: 100 }));
      await phone.waitPacket('DOWNLOAD_CAM', { from, where: (p) => p.last, timeout: 30000 });
      const messages = phone.messages.slice(from).filter((m) => m.binary);
      const first = messages.findIndex((m) => m.packet.op === 'DOWNLOAD_CAM');
      const last = messages.findLastIndex((m) => m.packet.op === 'DOWNLOAD_CAM');
      const span = messages.slice(first, last + 1);
      const bytes = span.filter((m) => m.packet.op === 'DOWNLOAD_CAM').reduce((n, m) => n + m.data.length, 0);
      assert.ok(bytes > 90000, `a transfer of ${bytes} bytes is too small to time`);
      // Every message after the first chunk (ticks between the chunks included) takes its
      // packets out of the same events.
      const packets = span.slice(1).reduce((n, m) => n + Math.ceil(m.data.length / GOOD.payload), 0);
      const expectedMs = (packets / GOOD.perEvent) * GOOD.intervalMs;
      const tookMs = span.at(-1).t - span[0].t;
      assert.ok(Math.abs(tookMs - expectedMs) <= expectedMs * 0.05,
        `${bytes} bytes in ${packets} packets took ${tookMs.toFixed(0)} ms; the profile gives ${expectedMs.toFixed(0)} ms`);

      const link = (await sim.getJson('/api/link')).body;
      assert.ok(link.to_phone.bytes_per_s > 0 && link.to_phone.packets_per_s > 0, JSON.stringify(link.to_phone));
      assert.ok(link.to_phone.delay_p99_ms >= link.to_phone.delay_median_ms);
    } finally {
      await phone.close();
      await useProfile('default');
    }
  });

  test('draw commands reach the scene no sooner than their connection events allow', async () => {
    const count = 60; // one packet each: ten events at phone-good
    const burst = (base) => Array.from({ length: count }, (_, i) => P.addObject(P.OBJ_TYPE.RECT_FILLED, base + i));
    const timeToScene = async (profile, base) => {
      await useProfile(profile);
      const phone = await freshPhone();
      try {
        const before = (await sim.getJson('/status')).body.scene_objects;
        const started = performance.now();
        await Promise.all(burst(base).map((c) => phone.send(c)));
        await waitUntil(async () => (await sim.getJson('/status')).body.scene_objects >= before + count, { timeout: 5000, interval: 2 });
        return performance.now() - started;
      } finally {
        await phone.close();
      }
    };
    try {
      const good = await timeToScene('phone-good', 100);
      const floorMs = (Math.ceil(count / GOOD.perEvent) - 1) * GOOD.intervalMs;
      assert.ok(good >= floorMs, `phone-good: the burst was in the scene after ${good.toFixed(0)} ms, before its ${floorMs} ms of events`);
      assert.ok(good <= floorMs + 2 * GOOD.intervalMs + 150, `phone-good: ${good.toFixed(0)} ms`);
      const ideal = await timeToScene('ideal', 200);
      assert.ok(ideal < floorMs, `ideal: ${ideal.toFixed(0)} ms`);
      const link = (await sim.getJson('/api/link')).body;
      assert.equal(link.profile, 'ideal');
    } finally {
      await useProfile('default');
    }
  });
});

describe('link-loss drill', () => {
  test('POST /api/link/drop drops the phone without a close frame, refuses it during the delay and takes it after', async () => {
    const phone = await freshPhone();
    const drop = await sim.postJson('/api/link/drop', { reconnect_delay_s: 1.5 });
    assert.deepEqual(drop.body, { status: 'ok', dropped: 1, reconnect_delay_s: 1.5 });
    assert.equal(await phone.waitClose(), 1006, 'no close handshake');
    const dropped = performance.now();

    assert.ok((await sim.getJson('/api/link')).body.down_for_s > 0);
    const early = await Phone.open(sim, '/ws');
    assert.equal(await early.waitClose(), 1006, 'refused while the link is down');
    assert.equal(early.packets().length, 0, 'no greeting');

    await sleep(Math.max(0, 1600 - (performance.now() - dropped)));
    const later = await freshPhone();
    await later.close();

    const drops = sessionLogRecords(sim.cwd).filter((r) => r.event === 'link_drop');
    assert.equal(drops.length, 1);
    assert.equal(drops[0].reconnect_delay_s, 1.5);
  });

  test('a reconnect delay that is not a number from 0 to 600 is refused and drops nothing', async () => {
    const phone = await freshPhone();
    try {
      for (const delay of [-1, 601, 'soon', null]) {
        const r = await sim.postJson('/api/link/drop', { reconnect_delay_s: delay });
        assert.equal(r.status, 400, String(delay));
      }
      await phone.waitTicks(2);
    } finally {
      await phone.close();
    }
  });
});

// Seed 4 draws gaps of 1.7, 6.7 and 5.9 s at a mean of 3 s: one drop, then time to get back in.
test('--link-drops drops the phone at random, and the phone gets back in after the delay', async () => {
  const drills = await startSim({ args: ['--link-drops', '3', '--link-seed', '4'] });
  try {
    const phone = await connectPhone(drills);
    await waitGreeting(phone);
    assert.equal(await phone.waitClose(15000), 1006);
    await waitUntil(async () => (await drills.getJson('/api/link')).body.down_for_s === 0, { timeout: 5000, what: 'the link up again' });
    const again = await connectPhone(drills);
    await waitGreeting(again);
    await again.close();
  } finally {
    await drills.stop();
  }
});

test('a modelled link loses nothing at a clean close, and a drill or a stop ends a flooding phone at once', async () => {
  const own = await startSim();
  try {
    await own.postJson('/api/link_profile', { profile: 'phone-busy' });
    // 60 one-packet commands take 20 events of 30 ms; the phone closes right after writing them.
    const phone = await connectPhone(own);
    await waitGreeting(phone);
    const burst = Array.from({ length: 60 }, (_, i) => P.addObject(P.OBJ_TYPE.RECT_FILLED, 300 + i));
    await Promise.all(burst.map((c) => phone.send(c)));
    await phone.close();
    const logged = () => sessionLogRecords(own.cwd).filter((r) => r.op_name === 'ADD_OBJECT').length;
    await waitUntil(() => logged() === burst.length, { timeout: 5000, what: 'every command of the burst logged' });

    // weak-signal carries 1.27 kB/s: 200 KB of writes fill the line and hold the phone back.
    await own.postJson('/api/link_profile', { profile: 'weak-signal' });
    const flood = await connectPhone(own);
    await waitGreeting(flood);
    const chunk = Array.from({ length: 100 }, (_, i) => P.setXY(1, i, i));
    for (let i = 0; i < 200; i++) flood.ws.send(Buffer.concat(chunk));
    await sleep(300);
    const drop = await own.postJson('/api/link/drop', { reconnect_delay_s: 0 });
    assert.equal(drop.body.dropped, 1);
    assert.equal(await flood.waitClose(), 1006);
    await waitUntil(async () => (await own.getJson('/status')).body.clientCount === 0, { timeout: 2000, what: 'the session torn down' });

    // Stopping the server with a phone flooding the line ends at once too.
    const again = await connectPhone(own);
    await waitGreeting(again);
    for (let i = 0; i < 200; i++) again.ws.send(Buffer.concat(chunk));
    await sleep(300);
    assert.equal((await own.stop()).killed, false, 'the server stopped within its grace time');
  } finally {
    await own.stop();
  }
});
