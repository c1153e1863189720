// The simulator at rest: `node bench/idle.mjs [seconds] [instances]` (SIM_BIN picks the
// binary) starts it with no page and no phone, and prints how long it took to answer its
// first request, its resident memory, its threads, and its CPU percent of one core over
// `seconds` (default 30). With more than one instance they run side by side as a CI runner
// would start them (--port 0, a data folder each), and the figures are per instance (mean
// and largest) with the proportional memory (PSS, shared pages split among the instances).
import fs from 'node:fs';
import path from 'node:path';
import { makeWorkDir, startSim, startSimPickingPort } from '../lib/sim.js';
import { sleep } from '../lib/util.js';

const seconds = Number(process.argv[2] || 30);
const instances = Number(process.argv[3] || 1);
const cpuTicks = (pid) => { const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' '); return Number(f[11]) + Number(f[12]); };
const statusField = (pid, name) => fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))[1];
const pssKb = (pid) => Number(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
const mb = (kb) => +(kb / 1024).toFixed(1);

async function startOne() {
  const sim = await startSim({ waitReady: false });
  const started = performance.now();
  for (;;) {
    try {
      const res = await fetch(`${sim.baseUrl}/status`);
      await res.arrayBuffer();
      if (res.status === 200) return { sim, answeredMs: performance.now() - started };
    } catch { /* not listening yet */ }
    if (sim.exitInfo) throw new Error(`the simulator exited: ${sim.tail()}`);
    await sleep(2);
  }
}

if (instances <= 1) {
  const { sim, answeredMs } = await startOne();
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
} else {
  const work = makeWorkDir('ostrel-idle-');
  const sims = [];
  try {
    for (let i = 0; i < instances; i++) sims.push(await startSimPickingPort({ cwd: work, dataDir: path.join(work, `sim${i}`) }));
    await sleep(2000);
    const pids = sims.map((s) => s.proc.pid);
    const t0 = pids.map(cpuTicks); const w0 = Date.now();
    await sleep(seconds * 1000);
    const t1 = pids.map(cpuTicks); const w1 = Date.now();
    const cpu = pids.map((_, i) => (((t1[i] - t0[i]) / 100) / ((w1 - w0) / 1000)) * 100);
    const rss = pids.map((p) => Number(statusField(p, 'VmRSS')));
    const pss = pids.map(pssKb);
    const mean = (a) => a.reduce((x, y) => x + y, 0) / a.length;
    const answering = (await Promise.all(sims.map((s) => s.getJson('/status')))).filter((r) => r.status === 200).length;
    console.log(JSON.stringify({
      instances,
      answering,
      seconds,
      rss_mb: { mean: mb(mean(rss)), max: mb(Math.max(...rss)) },
      pss_mb: { mean: mb(mean(pss)), total: mb(pss.reduce((x, y) => x + y, 0)) },
      threads: Number(statusField(pids[0], 'Threads')),
      cpu_percent: { mean: +mean(cpu).toFixed(3), max: +Math.max(...cpu).toFixed(3), total: +cpu.reduce((x, y) => x + y, 0).toFixed(3) },
    }));
  } finally {
    for (const s of sims) await s.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}
