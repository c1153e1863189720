// The simulator at rest: `node bench/idle.mjs [seconds]` (SIM_BIN picks the binary) starts
// it with no page and no phone, and prints how long it took to answer its first request,
// its resident memory, its threads, and its CPU percent of one core over `seconds`
// (default 30).
import fs from 'node:fs';
import { startSim } from '../lib/sim.js';
import { sleep } from '../lib/util.js';

const seconds = Number(process.argv[2] || 30);
const cpuTicks = (pid) => { const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' '); return Number(f[11]) + Number(f[12]); };
const statusField = (pid, name) => fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))[1];

const sim = await startSim({ waitReady: false });
const started = performance.now();
let answeredMs;
for (;;) {
  try {
    const res = await fetch(`${sim.baseUrl}/status`);
    await res.arrayBuffer();
    if (res.status === 200) { answeredMs = performance.now() - started; break; }
  } catch { /* not listening yet */ }
  if (sim.exitInfo) throw new Error(`the simulator exited: ${sim.tail()}`);
  await sleep(2);
}
await sleep(2000);
const pid = sim.proc.pid;
const t0 = cpuTicks(pid); const w0 = Date.now();
await sleep(seconds * 1000);
const t1 = cpuTicks(pid); const w1 = Date.now();
console.log(JSON.stringify({
  answered_after_ms: Math.round(answeredMs),
  rss_mb: +(Number(statusField(pid, 'VmRSS')) / 1024).toFixed(1),
  threads: Number(statusField(pid, 'Threads')),
  cpu_percent: +((((t1 - t0) / 100) / ((w1 - w0) / 1000)) * 100).toFixed(3),
  seconds,
}));
await sim.stop();
