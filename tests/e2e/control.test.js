// Control and diagnostics over HTTP, observed from a connected phone: battery, display,
// power, ambient light, raw input, /sim_state, /sim_settings and /status.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier, status, waitNoPhone } from './lib/checks.js';
import { sleep } from './lib/util.js';

const CHARGING_BITS = (1 << P.DEV.POWER_CONNECTED) | (1 << P.DEV.CHARGING);

/** Packets of kind op that arrived at the phone from `from` on, after a short settle. */
async function settledPackets(phone, op, from, ms = 250) {
  await sleep(ms);
  return phone.packetsOf(op, { from });
}

describe('control endpoints with a phone connected', () => {
  let sim;
  let phone;
  before(async () => {
    sim = await startSim();
  });
  after(async () => {
    await phone?.close();
    await sim?.stop();
  });

  /** The phone of these tests; a new one when an earlier test closed it. */
  async function ensurePhone() {
    if (phone?.isOpen) return phone;
    phone = await connectPhone(sim);
    await waitGreeting(phone);
    return phone;
  }

  test('/sim_state has exactly its documented keys', async () => {
    const r = await sim.getJson('/sim_state');
    assert.equal(r.status, 200);
    const types = {
      poweredOn: 'boolean', displayOn: 'boolean', brightness: 'number', ambientLux: 'number',
      autoBrightnessEnabled: 'boolean', autoBrightnessGain: 'number', micGain: 'number',
      isRecording: 'boolean', viewerMode: 'boolean',
    };
    assert.deepEqual(Object.keys(r.body).sort(), Object.keys(types).sort());
    for (const [k, t] of Object.entries(types)) assert.equal(typeof r.body[k], t, k);
    assert.deepEqual(
      { poweredOn: r.body.poweredOn, displayOn: r.body.displayOn, brightness: r.body.brightness, ambientLux: r.body.ambientLux, autoBrightnessGain: r.body.autoBrightnessGain, viewerMode: r.body.viewerMode },
      { poweredOn: true, displayOn: true, brightness: 150, ambientLux: 150, autoBrightnessGain: 120, viewerMode: false },
    );
  });

  test('POST /battery: clamps and converts the level, broadcasts SYSTEM_STATUS (never SYSTEM_POWER)', async () => {
    const p = await ensurePhone();
    const cases = [
      { body: { level: 150 }, level: 100, charging: false },
      { body: { level: 42.9 }, level: 42, charging: false },
      { body: { level: '7' }, level: 7, charging: false },
      { body: { level: -5 }, level: 0, charging: false },
      { body: { charging: true }, level: 0, charging: true },
      { body: {}, level: 0, charging: true },
      { body: { charging: 0 }, level: 0, charging: false },
      { body: { charging: 'yes', level: 55 }, level: 55, charging: true },
      { body: { charging: null }, level: 55, charging: true },
      { body: { level: 100, charging: false }, level: 100, charging: false },
    ];
    for (const c of cases) {
      const name = JSON.stringify(c.body);
      const from = p.mark();
      const r = await sim.postJson('/battery', c.body);
      assert.equal(r.status, 200, name);
      assert.deepEqual(r.body, { status: 'ok', level: c.level, charging: c.charging }, name);
      const sys = await p.waitPacket('SYSTEM_STATUS', { from });
      assert.equal(sys.battery, c.level, name);
      assert.equal(sys.systemOnState & CHARGING_BITS, c.charging ? CHARGING_BITS : 0, `${name}: charging bits`);
      assert.deepEqual(await settledPackets(p, 'SYSTEM_POWER', from), [], `${name}: no SYSTEM_POWER`);
    }
  });

  test('POST /battery with a level that is not a number fails and changes nothing', async () => {
    const p = await ensurePhone();
    const from = p.mark();
    const r = await sim.postJson('/battery', { level: 'abc' });
    assert.equal(r.status, 500);
    assert.deepEqual(await settledPackets(p, 'SYSTEM_STATUS', from), []);
    await barrier(p);
    assert.equal(p.packetsOf('SYSTEM_STATUS', { from }).at(-1).battery, 100);
  });

  test('POST /screen_toggle twice: off then on, each with SYSTEM_POWER, SYSTEM_STATUS, INPUT_EVENT', async () => {
    const p = await ensurePhone();
    const steps = [
      { displayOn: false, brightness: 0, mask: P.SYS_ON_IDLE_DISPLAY_OFF },
      { displayOn: true, brightness: 100, mask: P.SYS_ON_IDLE_DISPLAY_ON },
    ];
    for (const s of steps) {
      const from = p.mark();
      const r = await sim.postJson('/screen_toggle');
      assert.deepEqual(r.body, { status: 'ok', display_on: s.displayOn });
      await p.waitPacket('INPUT_EVENT', { from, where: (e) => e.dev === P.DEV.DISPLAY });
      const got = p.nonTicks({ from });
      assert.deepEqual(got.map((x) => x.op), ['SYSTEM_POWER', 'SYSTEM_STATUS', 'INPUT_EVENT'], p.describe(from));
      const [power, sys, ev] = got;
      assert.deepEqual([power.brightness, power.systemOnState, power.soc], [s.brightness, s.mask, 100]);
      assert.deepEqual([sys.systemOnState, sys.battery], [s.mask, 100]);
      assert.deepEqual([ev.event, ev.enabled], [0, s.displayOn]);
      assert.equal((await sim.getJson('/sim_state')).body.displayOn, s.displayOn);
    }
  });

  test('POST /power_button: INPUT_EVENT(POWER_BTN) with the truth of "pressed"', async () => {
    const p = await ensurePhone();
    const cases = [
      { body: {}, pressed: true },
      { body: { pressed: false }, pressed: false },
      { body: { pressed: 0 }, pressed: false },
      { body: { pressed: 'x' }, pressed: true },
    ];
    for (const c of cases) {
      const name = JSON.stringify(c.body);
      const from = p.mark();
      const r = await sim.postJson('/power_button', c.body);
      assert.deepEqual(r.body, { status: 'ok', pressed: c.pressed, delivered_to: 1 }, name);
      const ev = await p.waitPacket('INPUT_EVENT', { from });
      assert.deepEqual([ev.dev, ev.event, ev.enabled], [P.DEV.POWER_BTN, 0, c.pressed], name);
    }
  });

  test('POST /ambient: clamps, sends the sample in millilux, refuses a non-number', async () => {
    const p = await ensurePhone();
    const cases = [
      { lux: -5, applied: 0, millilux: 0 },
      { lux: 0.1875, applied: 0.1875, millilux: 188 },
      { lux: 0.0625, applied: 0.0625, millilux: 62 },
      { lux: 50000, applied: 40000, millilux: 40000000 },
      { lux: 150, applied: 150, millilux: 150000 },
    ];
    for (const c of cases) {
      const from = p.mark();
      const r = await sim.postJson('/ambient', { ambientLux: c.lux });
      assert.equal(r.body.status, 'ok', `${c.lux}`);
      assert.equal(r.body.ambientLux, c.applied, `${c.lux}`);
      assert.equal(r.body.autoBrightnessEnabled, false);
      const ev = await p.waitPacket('SENSOR_EVENT', { from, where: (e) => e.dev === P.DEV.AMBIENT });
      assert.deepEqual([ev.len, ev.millilux], [9, c.millilux], `${c.lux}`);
      assert.equal((await sim.getJson('/sim_state')).body.ambientLux, c.applied);
    }
    const from = p.mark();
    const r = await sim.postJson('/ambient', { ambientLux: 'bright' });
    assert.deepEqual(r.body, { status: 'error', error: 'Invalid ambientLux' });
    assert.deepEqual(await settledPackets(p, 'SENSOR_EVENT', from), []);
    assert.equal((await sim.getJson('/sim_state')).body.ambientLux, 150);
  });

  test('POST /ambient with auto-brightness on follows the curve and sends only the sample', async () => {
    const p = await ensurePhone();
    let from = p.mark();
    await p.send(P.enableDevice(P.DEV.AUTO_BRIGHTNESS, 1, 120));
    await p.waitPacket('SENSOR_EVENT', { from, where: (e) => e.dev === P.DEV.AMBIENT });
    const cases = [
      { lux: 150, brightness: 130 },
      { lux: 0, brightness: 54 },
      { lux: 40000, brightness: 215 },
    ];
    try {
      for (const c of cases) {
        from = p.mark();
        const r = await sim.postJson('/ambient', { ambientLux: c.lux });
        assert.deepEqual(
          [r.body.status, r.body.autoBrightnessEnabled, r.body.brightness],
          ['ok', true, c.brightness],
          `lux ${c.lux}`,
        );
        assert.equal((await sim.getJson('/sim_state')).body.brightness, c.brightness);
        await p.waitPacket('SENSOR_EVENT', { from, where: (e) => e.dev === P.DEV.AMBIENT });
        await sleep(250);
        assert.deepEqual(p.nonTicks({ from }).map((x) => x.op), ['SENSOR_EVENT'], `lux ${c.lux}`);
      }
    } finally {
      await p.send(P.enableDevice(P.DEV.AUTO_BRIGHTNESS, 0, 120));
      await p.send(P.enableDevice(P.DEV.DISPLAY, 2, 150));
      await sim.postJson('/ambient', { ambientLux: 150 });
      await barrier(p);
    }
  });

  test('POST /input sends INPUT_EVENT(dev, event, enabled) and counts the phones reached', async () => {
    const p = await ensurePhone();
    const cases = [
      { q: 'dev=1&event=5', hex: '06010b00' },
      { q: 'dev=2&event=0', hex: '06020100' },
      { q: 'dev=257&event=5', hex: '06010b00' },
      { q: 'dev=1&event=32768', hex: '06010100' },
    ];
    for (const c of cases) {
      const from = p.mark();
      const r = await sim.postJson(`/input?${c.q}`);
      assert.deepEqual(r.body, { status: 'ok', delivered_to: 1 }, c.q);
      const m = await p.waitFor((x) => x.binary && x.packet.op === 'INPUT_EVENT', { from });
      assert.equal(P.hex(m.data), c.hex, c.q);
    }
    for (const q of ['dev=1', 'event=5', '']) {
      const r = await sim.postJson(`/input?${q}`);
      assert.equal(r.status, 422, `missing parameter: "${q}"`);
    }
  });

  test('POST /power_off closes the phone with 1000 and refuses phones until /power_on', async () => {
    const p = await ensurePhone();
    const from = p.mark();
    const r = await sim.postJson('/power_off');
    assert.deepEqual(r.body, { status: 'ok' });
    assert.equal(await p.waitClose(), 1000);
    assert.deepEqual(p.nonTicks({ from }), [], 'nothing is sent before the close');
    const st = (await sim.getJson('/sim_state')).body;
    assert.deepEqual([st.poweredOn, st.displayOn], [false, false]);
    await waitNoPhone(sim);

    for (let i = 0; i < 2; i++) {
      const refused = await Phone.open(sim);
      assert.equal(await refused.waitClose(), 1000);
      assert.equal(refused.messages.length, 0, 'a refused phone receives nothing');
    }

    assert.deepEqual((await sim.postJson('/power_on')).body, { status: 'ok' });
    const on = (await sim.getJson('/sim_state')).body;
    assert.deepEqual([on.poweredOn, on.displayOn], [true, true]);
    phone = await connectPhone(sim);
    const greeting = await waitGreeting(phone);
    assert.equal(greeting[3].enabled, true);
    assert.equal(greeting[0].systemOnState, P.SYS_ON_IDLE_DISPLAY_ON);
  });

  test('/sim_settings: GET defaults, POST cases, and their SYSTEM_STATUS broadcast', async () => {
    const p = await ensurePhone();
    const get = async () => (await sim.getJson('/sim_settings')).body;
    assert.deepEqual(await get(), { fwVersion: '47', failOta: false, bgVideoEnabled: false, bgVideoUrl: '/asset/bg_video' });

    const missing = { status: 'error', error: 'Missing fwVersion/failOta/bgVideoEnabled' };
    const cases = [
      { body: {}, reply: missing },
      { body: { fwVersion: 47 }, reply: missing },
      { body: { failOta: 'yes', bgVideoEnabled: 1 }, reply: missing },
      { body: { fwVersion: '12', failOta: true }, reply: { status: 'error', error: 'Invalid version: major out of range (34..255)' } },
      { body: { fwVersion: '033' }, reply: { status: 'error', error: 'Invalid version: major out of range (34..255)' } },
      { body: { fwVersion: 'abc' }, reply: { status: 'error', error: 'Invalid version: major must be an integer (e.g. 34)' } },
      { body: { fwVersion: '   ' }, reply: { status: 'error', error: 'Invalid version: empty version' } },
      { body: { fwVersion: ' 50 ' }, reply: { status: 'ok', fwVersion: '50', failOta: false, bgVideoEnabled: false, bgVideoUrl: '/asset/bg_video' }, fw: 50 },
      { body: { fwVersion: '34.0.0.0' }, reply: { status: 'ok', fwVersion: '34' }, fw: 34 },
      { body: { fwVersion: '47_1' }, reply: { status: 'ok', fwVersion: '47' }, fw: 47 },
      { body: { bgVideoEnabled: true }, reply: { status: 'ok', failOta: false, bgVideoEnabled: true, bgVideoUrl: '/asset/bg_video' }, fw: 47, noFw: true },
      { body: { failOta: true }, reply: { status: 'ok', failOta: true, bgVideoEnabled: true }, fw: 47, noFw: true },
      { body: { failOta: false, bgVideoEnabled: false }, reply: { status: 'ok', failOta: false, bgVideoEnabled: false }, fw: 47, noFw: true },
    ];
    for (const c of cases) {
      const name = JSON.stringify(c.body);
      const from = p.mark();
      const r = await sim.postJson('/sim_settings', c.body);
      assert.equal(r.status, 200, name);
      for (const [k, v] of Object.entries(c.reply)) assert.deepEqual(r.body[k], v, `${name}: ${k}`);
      if (c.noFw) assert.ok(!('fwVersion' in r.body), `${name}: no fwVersion in the reply`);
      if (c.fw === undefined) {
        assert.deepEqual(await settledPackets(p, 'SYSTEM_STATUS', from), [], `${name}: nothing broadcast`);
      } else {
        const sys = await p.waitPacket('SYSTEM_STATUS', { from });
        assert.deepEqual(sys.fw, [c.fw, 32, 0, 0], name);
      }
    }
    const after = await get();
    assert.deepEqual(after, { fwVersion: '47', failOta: false, bgVideoEnabled: false, bgVideoUrl: '/asset/bg_video' });
  });

  test('the firmware major picks the STATUS_ACK form: 5 bytes below 46, 7 from 46', async () => {
    const p = await ensurePhone();
    const z = new P.ZlibStream();
    const h = (i) => i.toString(16).padStart(2, '0');
    const cases = [
      { fw: '45', bytes: (i) => `022200${h(i)}00` },
      { fw: '46', bytes: (i) => `022200${h(i)}000000` },
      { fw: '47', bytes: (i) => `022200${h(i)}000000` },
    ];
    try {
      for (const c of cases) {
        const r = await sim.postJson('/sim_settings', { fwVersion: c.fw });
        assert.equal(r.body.status, 'ok');
        const from = p.mark();
        const [block] = await z.blocks([P.setXY(1, 0, 0)]);
        const index = block[1];
        await p.send(block);
        const m = await p.waitFor((x) => x.binary && x.packet.op === 'STATUS_ACK', { from });
        assert.equal(P.hex(m.data), c.bytes(index), `firmware ${c.fw}`);
      }
    } finally {
      z.close();
      await sim.postJson('/sim_settings', { fwVersion: '47' });
    }
  });

  test('POST /input without a phone reaches nobody', async () => {
    await phone?.close();
    await waitNoPhone(sim);
    const r = await sim.postJson('/input?dev=1&event=5');
    assert.deepEqual(r.body, { status: 'ok', delivered_to: 0 });
    const b = await sim.postJson('/power_button', { pressed: true });
    assert.equal(b.body.delivered_to, 0);
  });
});

test('/status before a phone, with a phone, and after it left; the token never shows', async () => {
  const sim = await startSim();
  const keys = [
    'ticks_sent', 'seconds_since_last_tick_sent', 'rx_bytes', 'seconds_since_last_rx', 'scene_objects',
    'scene_draw_order', 'connected', 'clientCount', 'connectIp', 'viewClientCount', 'brightness', 'displayOn',
    'scene_last_cmd_age_s', 'ws_diag', 'parser_dbg', 'playbackIndex', 'playbackPaused', 'view_diag',
  ];
  const read = async () => {
    const r = await sim.getJson('/status');
    assert.equal(r.status, 200);
    assert.ok(!r.text.includes(sim.token), 'the access token does not appear in /status');
    for (const k of keys) assert.ok(k in r.body, `key ${k}`);
    return r.body;
  };
  try {
    const s0 = await read();
    assert.deepEqual(
      {
        tickAge: s0.seconds_since_last_tick_sent, rxAge: s0.seconds_since_last_rx, cmdAge: s0.scene_last_cmd_age_s,
        connected: s0.connected, clients: s0.clientCount, ticks: s0.ticks_sent, rx: s0.rx_bytes, views: s0.viewClientCount,
      },
      { tickAge: null, rxAge: null, cmdAge: null, connected: false, clients: 0, ticks: 0, rx: 0, views: 0 },
    );
    assert.deepEqual([s0.brightness, s0.displayOn], [150, true]);
    assert.equal(typeof s0.connectIp, 'string');
    assert.deepEqual(
      Object.keys(s0.parser_dbg).sort(),
      ['last_op', 'last_op_age_s', 'op_hist', 'ops_processed', 'pending_buf_len', 'sysinfo'].sort(),
    );
    assert.deepEqual(
      Object.keys(s0.parser_dbg.sysinfo).sort(),
      ['action', 'age_s', 'count', 'hist', 'misc', 'reply', 'req_type'].sort(),
    );
    assert.deepEqual([s0.parser_dbg.ops_processed, s0.parser_dbg.last_op, s0.parser_dbg.last_op_age_s], [0, -1, null]);
    assert.deepEqual([s0.parser_dbg.sysinfo.count, s0.parser_dbg.sysinfo.age_s], [0, null]);
    assert.equal(s0.view_diag.renderer, 'web-only');
    assert.deepEqual([s0.view_diag.last_snapshot_order_len, s0.view_diag.last_snapshot_objects_len], [0, 0]);

    const phone = await connectPhone(sim);
    await waitGreeting(phone);
    await barrier(phone);
    await phone.waitTicks(2);
    const s1 = await read();
    assert.deepEqual([s1.connected, s1.clientCount], [true, 1]);
    assert.ok(s1.ticks_sent >= 2);
    for (const k of ['seconds_since_last_tick_sent', 'seconds_since_last_rx', 'scene_last_cmd_age_s']) {
      assert.equal(typeof s1[k], 'number', k);
      assert.ok(s1[k] >= 0 && s1[k] < 30, `${k} = ${s1[k]}`);
    }
    assert.equal(s1.rx_bytes, 3);
    assert.deepEqual(
      [s1.ws_diag.this_session_id, s1.ws_diag.active_session_id, s1.ws_diag.rx_packets, s1.ws_diag.rx_bytes, s1.ws_diag.rx_last_opcode, s1.ws_diag.rx_last_len],
      [1, 1, 1, 3, 1, 3],
    );
    assert.ok(s1.ws_diag.tick_sent_ok >= 2);
    assert.equal(s1.ws_diag.tick_interval_s, 0.045);
    const si = s1.parser_dbg.sysinfo;
    assert.deepEqual([si.req_type, si.misc, si.action, si.reply, si.count], [1, 0, 'SYS', 'SYSTEM_STATUS', 1]);
    assert.equal(s1.parser_dbg.last_op, 1);
    assert.equal(s1.parser_dbg.pending_buf_len, 0);

    await phone.close();
    await waitNoPhone(sim);
    const s2 = await read();
    assert.ok(s2.ticks_sent >= s1.ticks_sent);
    assert.equal(s2.rx_bytes, 3);
  } finally {
    await sim.stop();
  }
});
