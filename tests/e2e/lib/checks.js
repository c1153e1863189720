// Assertions shared by several suites.
import assert from 'node:assert/strict';
import { connectPhone, waitGreeting, GREETING } from './phone.js';
import { systemInfo, SYSINFO } from './protocol.js';
import { waitUntil } from './util.js';

/** The server answers GET /status and a new phone gets its full greeting and ticks. */
export async function assertAlive(sim, label = '') {
  const status = await sim.getJson('/status');
  assert.equal(status.status, 200, `${label} GET /status`);
  const phone = await connectPhone(sim);
  try {
    const greeting = await waitGreeting(phone);
    assert.deepEqual(greeting.map((p) => p.op), GREETING, `${label} greeting`);
    await phone.waitTicks(3);
  } finally {
    await phone.close();
  }
}

/**
 * Wait until every reply to what the phone sent so far has gone out: replies keep the order
 * of the commands, so the SYSTEM_STATUS answering this SYSTEM_INFO comes after all of them.
 */
export async function barrier(phone) {
  const from = phone.mark();
  await phone.send(systemInfo(SYSINFO.SYS));
  await phone.waitPacket('SYSTEM_STATUS', { from });
}

/** GET /status and return its body. */
export async function status(sim) {
  const r = await sim.getJson('/status');
  assert.equal(r.status, 200);
  return r.body;
}

/** Wait until GET /status shows no phone connected. */
export async function waitNoPhone(sim, timeout = 5000) {
  await waitUntil(async () => {
    const s = await status(sim);
    return s.connected === false && s.clientCount === 0;
  }, { timeout, what: 'no phone connected in /status' });
}

/** The message record (with its index) of the first packet from `from` on matching where. */
export function waitRecord(phone, op, where, from, timeout = 5000) {
  return phone.waitFor((m) => m.binary && m.packet.op === op && where(m.packet), { from, timeout, what: `packet ${op}` });
}
