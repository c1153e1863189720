// Server CPU with four pages on /view: `node bench/view_load.mjs [objects]` (SIM_BIN picks
// the binary). Prints CPU percent of one core and frames per second per page.
import fs from 'node:fs';
import WebSocket from 'ws';
import { startSim } from '../lib/sim.js';
import { connectPhone, waitGreeting } from '../lib/phone.js';
import * as P from '../lib/protocol.js';
import { barrier } from '../lib/checks.js';
import { sleep } from '../lib/util.js';

const cpuTicks = (pid) => { const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' '); return Number(f[11]) + Number(f[12]); };
const sim = await startSim();
const phone = await connectPhone(sim);
await waitGreeting(phone);
const n = Number(process.argv[2] || 1000);
for (let id = 1; id <= n; id++) {
  await phone.send(P.addObject(id % 3 === 0 ? P.OBJ_TYPE.TEXT : P.OBJ_TYPE.RECT_FILLED, id));
  await phone.send(P.setXY(id, id % 640, (id * 7) % 400));
  if (id % 3 === 0) await phone.send(P.setText(id, `label ${id}`));
}
await barrier(phone);
const pages = []; let frames = 0;
for (let i = 0; i < 4; i++) { const ws = new WebSocket(sim.wsUrl('/view')); ws.on('message', () => frames++); pages.push(ws); }
await sleep(2000);
const t0 = cpuTicks(sim.proc.pid); const f0 = frames; const w0 = Date.now();
await sleep(10000);
const t1 = cpuTicks(sim.proc.pid); const f1 = frames; const w1 = Date.now();
console.log(JSON.stringify({ objects: n, cpu_percent: ((t1 - t0) / 100) / ((w1 - w0) / 1000) * 100, frames_per_s_per_page: (f1 - f0) / 4 / ((w1 - w0) / 1000) }));
for (const p of pages) p.close();
await phone.close();
await sim.stop();
