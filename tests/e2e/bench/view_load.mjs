// Server CPU with four pages on /view: `node bench/view_load.mjs [objects] [animators]`
// (SIM_BIN picks the binary). Draws the objects, then measures over 10 s, first with the
// scene standing still, then with `animators` (default 50) of them moving back and forth.
// Prints, for each case, the CPU percent of one core and the documents per second per page.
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
const animated = Number(process.argv[3] || 50);
for (let id = 1; id <= n; id++) {
  await phone.send(P.addObject(id % 3 === 0 ? P.OBJ_TYPE.TEXT : P.OBJ_TYPE.RECT_FILLED, id));
  await phone.send(P.setXY(id, id % 640, (id * 7) % 400));
  if (id % 3 === 0) await phone.send(P.setText(id, `label ${id}`));
}
await barrier(phone);
const pages = []; let docs = 0;
for (let i = 0; i < 4; i++) { const ws = new WebSocket(sim.wsUrl('/view')); ws.on('message', () => docs++); pages.push(ws); }

async function measure(scene) {
  await sleep(2000);
  const t0 = cpuTicks(sim.proc.pid); const d0 = docs; const w0 = Date.now();
  await sleep(10000);
  const t1 = cpuTicks(sim.proc.pid); const d1 = docs; const w1 = Date.now();
  const seconds = (w1 - w0) / 1000;
  console.log(JSON.stringify({ scene, objects: n, cpu_percent: +(((t1 - t0) / 100) / seconds * 100).toFixed(2),
    documents_per_s_per_page: +((d1 - d0) / 4 / seconds).toFixed(1) }));
}

await measure('static');
for (let a = 1; a <= animated; a++) {
  // X back and forth between its place and 200 px further, 2 px a frame.
  await phone.send(P.setAnimator(a, a, 1, { flags: P.ANIM_FLAG.LIMIT_DELTA | P.ANIM_FLAG.REPEAT_BACK, delta: 2, limit: 200 }));
}
await barrier(phone);
await measure(`${animated} animators`);
for (const p of pages) p.close();
await phone.close();
await sim.stop();
