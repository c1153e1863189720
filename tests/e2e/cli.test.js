// Command line, environment and the live log stream.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, runToExit } from './lib/sim.js';
import { Phone, connectPhone, waitGreeting } from './lib/phone.js';
import { waitUntil } from './lib/util.js';

const LOG_LINE = /^\[\d{2}:\d{2}:\d{2}\.\d{3}\] /;

test('an unknown --gui word ends the program with status 1 before it serves', async () => {
  const r = await runToExit({ gui: 'foo' });
  assert.equal(r.code, 1, r.output);
  assert.ok(r.output.includes("Error: Invalid GUI mode 'foo'. Valid: web, none"), r.output);
});

test('--gui modes: none is quiet, web and tk print the viewer address', async () => {
  const cases = [
    { gui: 'none', mode: 'none', viewer: false },
    { gui: 'web', mode: 'web', viewer: true },
    { gui: 'tk', mode: 'web', viewer: true, notice: true },
  ];
  for (const c of cases) {
    const sim = await startSim({ gui: c.gui });
    try {
      await sim.waitForLine(new RegExp(`Starting simulator in '${c.mode}' mode`));
      const viewerLine = `Web viewer: http://127.0.0.1:${sim.port}/`;
      if (c.viewer) await sim.waitForLine(new RegExp(viewerLine.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')));
      else assert.ok(!sim.output().includes('Web viewer'), `${c.gui}: no viewer lines\n${sim.output()}`);
      assert.equal(sim.output().includes('The desktop (Tk) renderer was removed'), Boolean(c.notice), c.gui);
    } finally {
      await sim.stop();
    }
  }
});

test('GLASSES_SIM_BLE_BYTES_PER_SEC: a whole number (or empty) starts, anything else stops the program', async () => {
  for (const value of ['abc', '12.5', '1e5', '100 kB']) {
    const r = await runToExit({ env: { GLASSES_SIM_BLE_BYTES_PER_SEC: value } });
    assert.notEqual(r.code, 0, `"${value}" must stop the program`);
    assert.ok(r.output.includes('GLASSES_SIM_BLE_BYTES_PER_SEC'), `"${value}": the message names the variable:\n${r.output}`);
  }
  for (const value of ['0', '', '50000']) {
    const sim = await startSim({ env: { GLASSES_SIM_BLE_BYTES_PER_SEC: value } });
    try {
      const phone = await connectPhone(sim);
      await waitGreeting(phone);
      await phone.waitTicks(3);
      await phone.close();
    } finally {
      await sim.stop();
    }
  }
});

test('/view_logs streams the log lines written after it connected, in order', async () => {
  const sim = await startSim();
  try {
    const logs = await Phone.open(sim, '/view_logs');
    const phone = await connectPhone(sim);
    await waitGreeting(phone);
    const connected = await logs.waitText(/Phone connected to \/ws session=1 clients=1$/);
    assert.match(connected, LOG_LINE);
    await logs.waitText(/TICK_SENDER: Starting heartbeat loop \(tick_interval_s=0\.045\)/);
    const texts = logs.texts();
    assert.ok(
      texts.findIndex((t) => t.includes('Phone connected to /ws')) < texts.findIndex((t) => t.includes('TICK_SENDER: Starting')),
      'in the order they were logged',
    );
    // the same line, time stamp included, went to standard output
    await sim.waitForLine(new RegExp(connected.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')), { stream: 'stdout' });

    // a second client, then the first leaves: the stream to the second goes on
    const logs2 = await Phone.open(sim, '/view_logs');
    await logs.close();
    await phone.close();
    await logs2.waitText(/Phone disconnected from \/ws session=1 clients=0/);
    for (const t of logs2.texts()) assert.match(t, LOG_LINE);
    assert.ok(!logs2.texts().some((t) => t.includes('Phone connected to /ws session=1')), 'no history of earlier lines');

    const again = await connectPhone(sim);
    await waitGreeting(again);
    await logs2.waitText(/Phone connected to \/ws session=2/);
    await again.close();
    await logs2.close();
    await waitUntil(async () => (await sim.getJson('/status')).status === 200);
  } finally {
    await sim.stop();
  }
});

test('SIGTERM with a phone connected ends the process without a kill', async () => {
  const sim = await startSim();
  const phone = await connectPhone(sim);
  await waitGreeting(phone);
  const result = await sim.stop({ grace: 10000 });
  assert.equal(result.killed, false, sim.tail());
  await phone.waitClose(5000);
});
