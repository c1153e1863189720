// The glasses' audio through the built simulator: the dashboard's microphone gain and echo
// settings.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, readSettings } from './lib/sim.js';

let sim;

before(async () => {
  sim = await startSim();
});

after(async () => {
  await sim?.stop();
});

describe('audio settings', () => {
  test('POST /mic_gain clamps to 0..6 and keeps the gain in the settings file; other values are refused', async () => {
    const cases = [
      { body: { micGain: 10 }, gain: 6 },
      { body: { micGain: '2.5' }, gain: 2.5 },
      { body: { micGain: -1 }, gain: 0 },
      { body: { micGain: 'loud' }, error: 'Invalid micGain' },
      { body: { micGain: true }, error: 'Invalid micGain' },
      { body: {}, error: 'Invalid micGain' },
    ];
    let stored = 1;
    for (const { body, gain, error } of cases) {
      const reply = await sim.postJson('/mic_gain', body);
      if (error) {
        assert.deepEqual(reply.body, { status: 'error', error }, JSON.stringify(body));
      } else {
        assert.deepEqual(reply.body, { status: 'ok', micGain: gain }, JSON.stringify(body));
        stored = gain;
      }
      assert.deepEqual((await sim.getJson('/mic_gain')).body, { micGain: stored });
    }
    assert.equal(readSettings(sim.cwd).json.micGain, 0);
    assert.equal((await sim.postJson('/mic_gain', [])).status, 422);
  });

  test('POST /echo_mode sets the mode in any letter case and clamps delay and strength, even beside a refused mode', async () => {
    const cases = [
      { body: { mode: 'AEC' }, reply: { status: 'ok', echoMode: 'aec', aecDelayMs: 80, aecStrength: 2 } },
      { body: { mode: 'loud', delayMs: 500 },
        reply: { status: 'error', error: 'mode must be off|gate|aec', echoMode: 'aec', aecDelayMs: 400, aecStrength: 2 } },
      { body: { delayMs: 'soon', strength: 0.2 }, reply: { status: 'ok', echoMode: 'aec', aecDelayMs: 400, aecStrength: 1 } },
      { body: { mode: 'gate', delayMs: '120', strength: 9 }, reply: { status: 'ok', echoMode: 'gate', aecDelayMs: 120, aecStrength: 4 } },
      { body: { mode: 'Off' }, reply: { status: 'ok', echoMode: 'off', aecDelayMs: 120, aecStrength: 4 } },
    ];
    for (const { body, reply } of cases) {
      const got = await sim.postJson('/echo_mode', body);
      assert.deepEqual(got.body, reply, JSON.stringify(body));
      assert.deepEqual(Object.keys(got.body), Object.keys(reply), 'key order');
      const { status, error, ...state } = reply;
      assert.deepEqual((await sim.getJson('/echo_mode')).body, state);
    }
    await sim.waitForLine(/ECHO_MODE set -> gate \(delayMs=120 strength=4\.0\)/);
  });
});
