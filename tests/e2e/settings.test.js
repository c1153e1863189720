// The settings file: written key by key (sorted, indented, atomically) and applied again
// at the next start in the same working directory.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim, makeWorkDir, readSettings, seedSettings } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import { barrier } from './lib/checks.js';
import { waitUntil } from './lib/util.js';

/** Assert the file is a JSON object indented by 2 spaces with its keys in sorted order. */
function assertSortedIndented(text) {
  const lines = text.replace(/\n$/, '').split('\n');
  assert.equal(lines[0], '{');
  assert.equal(lines.at(-1), '}');
  const keys = lines.slice(1, -1).map((l, i) => {
    const m = l.match(/^ {2}"([^"]+)": \S/);
    assert.ok(m, `line ${i + 2} "${l}" is a key indented by 2 spaces`);
    return m[1];
  });
  assert.deepEqual(keys, [...keys].sort(), 'keys sorted');
  assert.deepEqual(keys, Object.keys(JSON.parse(text)), 'one line per key');
}

/** Greeting of a new phone plus a ZLIB acknowledgement (whose length shows the firmware). */
async function observe(sim) {
  const phone = await connectPhone(sim);
  const z = new P.ZlibStream();
  try {
    const [sys, , power] = await waitGreeting(phone);
    const from = phone.mark();
    await phone.send((await z.blocks([P.setXY(1, 0, 0)]))[0]);
    const ack = await phone.waitPacket('STATUS_ACK', { from });
    const simState = (await sim.getJson('/sim_state')).body;
    const settings = (await sim.getJson('/sim_settings')).body;
    return { sys, power, ack, simState, settings };
  } finally {
    z.close();
    await phone.close();
  }
}

test('device state written by endpoints and the phone survives a restart in the same folder', async () => {
  const dir = makeWorkDir();
  try {
    const first = await startSim({ cwd: dir });
    try {
      const writes = [
        ['/battery', { level: 42, charging: true }],
        ['/sim_settings', { fwVersion: '45' }],
        ['/sim_settings', { failOta: true, bgVideoEnabled: true }],
        ['/ambient', { ambientLux: 300.5 }],
      ];
      for (const [p, body] of writes) {
        const r = await first.postJson(p, body);
        assert.equal(r.body.status, 'ok', `${p} ${JSON.stringify(body)}`);
      }
      // the phone sets the brightness
      const phone = await connectPhone(first);
      await waitGreeting(phone);
      await phone.send(P.enableDevice(P.DEV.DISPLAY, 2, 200));
      await barrier(phone);
      await phone.close();

      const expected = {
        ambientLux: 300.5, battery_charging: true, battery_level: 42, bgVideoEnabled: true,
        brightness: 200, failOta: true, fwVersion: '45',
      };
      await waitUntil(() => readSettings(dir).json?.brightness === 200, { what: 'brightness persisted' });
      const { text, json } = readSettings(dir);
      assert.deepEqual(json, expected);
      assertSortedIndented(text);
      assert.deepEqual(fs.readdirSync(path.join(dir, 'cache')).filter((f) => f.endsWith('.tmp')), [], 'no temporary file left');
    } finally {
      await first.stop();
    }

    const second = await startSim({ cwd: dir });
    try {
      const seen = await observe(second);
      assert.deepEqual(seen.sys.fw, [45, 32, 0, 0]);
      assert.equal(seen.sys.battery, 42);
      assert.equal(seen.sys.systemOnState & 0x300, 0x300, 'charging shows in the system-on state');
      assert.equal(seen.power.brightness, 78, 'round(200 / 255 * 100)');
      assert.equal(seen.ack.len, 5, 'firmware 45 acknowledges in the 5-byte form');
      assert.deepEqual([seen.simState.brightness, seen.simState.ambientLux], [200, 300.5]);
      assert.deepEqual(seen.settings, { fwVersion: '45', failOta: true, bgVideoEnabled: true, bgVideoUrl: '/asset/bg_video' });
    } finally {
      await second.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a settings file applies key by key and a broken file counts as empty', async () => {
  const defaults = { fw: [47, 32, 0, 0], battery: 100, charging: 0, powerBrightness: 59, brightness: 150, ambientLux: 150, failOta: false };
  const cases = [
    {
      name: 'values of the wrong type or out of range',
      content: { brightness: 300, ambientLux: 'x', battery_level: 30, fwVersion: '12', failOta: 'yes', battery_charging: true },
      want: { ...defaults, battery: 30, charging: 0x300, powerBrightness: 100, brightness: 255 },
      settingsFw: '12',
    },
    {
      name: 'clamped values',
      content: { battery_level: 150, ambientLux: 99999, brightness: -4, fwVersion: '60', failOta: true },
      want: { ...defaults, fw: [60, 32, 0, 0], powerBrightness: 0, brightness: 0, ambientLux: 40000, failOta: true },
      settingsFw: '60',
    },
    { name: 'not an object', content: '[1, 2]', want: defaults, settingsFw: '47' },
    { name: 'not JSON', content: '{"battery_level": 5,', want: defaults, settingsFw: '47' },
    { name: 'empty file', content: '', want: defaults, settingsFw: '47' },
  ];
  for (const c of cases) {
    const dir = makeWorkDir();
    seedSettings(dir, c.content);
    let sim;
    try {
      sim = await startSim({ cwd: dir });
      const seen = await observe(sim);
      const got = {
        fw: seen.sys.fw, battery: seen.sys.battery, charging: seen.sys.systemOnState & 0x300,
        powerBrightness: seen.power.brightness, brightness: seen.simState.brightness,
        ambientLux: seen.simState.ambientLux, failOta: seen.settings.failOta,
      };
      assert.deepEqual(got, c.want, c.name);
      // the stored text is reported as is when it is no valid version
      assert.equal(seen.settings.fwVersion, c.settingsFw, c.name);
    } finally {
      await sim?.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
});

test('a write keeps the other keys of the file, including unknown ones', async () => {
  const dir = makeWorkDir();
  seedSettings(dir, { micGain: 2.5, zz_unknown: 'kept', battery_level: 80 });
  let sim;
  try {
    sim = await startSim({ cwd: dir });
    const r = await sim.postJson('/battery', { level: 10 });
    assert.equal(r.body.level, 10);
    await waitUntil(() => readSettings(dir).json?.battery_level === 10, { what: 'battery persisted' });
    const { text, json } = readSettings(dir);
    assert.deepEqual(json, { battery_level: 10, micGain: 2.5, zz_unknown: 'kept' });
    assertSortedIndented(text);
  } finally {
    await sim?.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
