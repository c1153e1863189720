// A long run of the real simulator as a busy day would give it: a scripted phone draws and
// animates objects in plain and compressed blocks at the link's speed, uploads images into
// rotating cache slots and reconnects every few minutes; two /view pages take documents;
// /status is polled; a second simulator loads and plays the first one's finished logs.
// Samples resident memory, tick intervals at the phone, the server's own event-loop lag
// (from /status), the log and cache folders, and checks at the end that every command sent
// was logged and that both servers answer.
//
//   node tests/e2e/bench/soak.mjs [--minutes 30] [--warmup 60] [--reconnect 180] [--churn 0]
//
// --churn S: every S seconds the phone switches its speaker on and off and the settings
// file is written through /battery and /mic_gain (0: never).
//
// SIM_BIN picks the binary (default build/bin/ostrel-sim). Prints one line per minute and
// a JSON summary; exits 1 when a target is missed.
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import WebSocket from 'ws';
import { startSim, sessionLogNames } from '../lib/sim.js';
import { connectPhone, waitGreeting } from '../lib/phone.js';
import { barrier } from '../lib/checks.js';
import { encodePng } from '../lib/png.js';
import { sleep, median } from '../lib/util.js';
import * as P from '../lib/protocol.js';

const { values: opt } = parseArgs({
  options: {
    minutes: { type: 'string', default: '30' },
    warmup: { type: 'string', default: '60' },
    reconnect: { type: 'string', default: '180' },
    churn: { type: 'string', default: '0' },
  },
});
const RUN_S = Number(opt.minutes) * 60;
const WARMUP_S = Number(opt.warmup);
const RECONNECT_S = Number(opt.reconnect);
const CHURN_S = Number(opt.churn);
const LINK_BYTES_PER_S = 100 * 1024;
const OBJECTS = 40;
const IMAGE_SLOTS = [4, 5, 6, 7, 8, 9];
const ANIM = { X: 1, ALPHA: 5 };

const rssKb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
function folderBytes(dir) {
  if (!fs.existsSync(dir)) return 0;
  let total = 0;
  for (const name of fs.readdirSync(dir, { recursive: true })) {
    // A temporary file may be renamed away between the listing and its size.
    const st = fs.statSync(path.join(dir, String(name)), { throwIfNoEntry: false });
    if (st?.isFile()) total += st.size;
  }
  return total;
}
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

const sim = await startSim();
const replaySim = await startSim();
const t0 = performance.now();
const elapsed = () => (performance.now() - t0) / 1000;

// Pages
let viewDocs = 0;
const pages = [0, 1].map(() => {
  const ws = new WebSocket(sim.wsUrl('/view'));
  ws.on('message', () => viewDocs++);
  return ws;
});

// What the phone sent, in commands the logger records (SYSTEM_INFO and the compressed
// block itself are not recorded; the commands inside a block are).
let commandsSent = 0;
// One compressed stream per connection, as a phone's: a new connection starts a new one.
const zlib = new P.ZlibStream();
let bytesSent = 0;
let phone;
let phoneStart = 0;
const tickGaps = [];
// The worst gaps with when they ended, to tell a server stall from a busy phone script.
const worstGaps = [];
// The script's own event-loop delay: a tick received late because this process was busy
// is not the server's lateness.
const loopDelay = monitorEventLoopDelay({ resolution: 5 });
loopDelay.enable();

function harvestTicks() {
  if (!phone) return;
  const ticks = phone.ticks();
  for (let i = 1; i < ticks.length; i++) {
    if (ticks[i].t / 1000 - t0 / 1000 <= WARMUP_S) continue;
    const gap = ticks[i].t - ticks[i - 1].t;
    tickGaps.push(gap);
    worstGaps.push({ at_s: +((ticks[i].t - t0) / 1000).toFixed(1), ms: +gap.toFixed(1) });
    worstGaps.sort((a, b) => b.ms - a.ms);
    worstGaps.length = Math.min(worstGaps.length, 8);
  }
}

async function newPhone() {
  harvestTicks();
  await phone?.close();
  phone = await connectPhone(sim);
  await waitGreeting(phone);
  zlib.reset();
  phoneStart = elapsed();
  const setup = [];
  for (let id = 1; id <= OBJECTS; id++) {
    setup.push(P.addObject(P.OBJ_TYPE.RECT_FILLED, id), P.setRect(id, 12, 8), P.setXY(id, (id * 15) % 620, (id * 9) % 380));
    if (id % 4 === 0) setup.push(P.setAnimator(id, id, ANIM.X, { flags: P.ANIM_FLAG.REPEAT_BACK, delta: 2, limit: 600 }));
    if (id % 5 === 0) setup.push(P.setAnimator(id, 100 + id, ANIM.ALPHA, { flags: P.ANIM_FLAG.REPEAT_BACK, delta: -4, limit: 40 }));
  }
  await send(setup);
}

async function send(commands) {
  for (const c of commands) bytesSent += c.length;
  commandsSent += commands.length;
  await phone.sendAll(commands);
}

async function sendCompressed(commands) {
  const blocks = await zlib.blocks(commands);
  for (const b of blocks) bytesSent += b.length;
  commandsSent += commands.length;
  await phone.sendAll(blocks);
}

function frameCommands(step) {
  const out = [];
  for (let id = 1; id <= OBJECTS; id++) {
    out.push(P.setXY(id, (id * 15 + step * 3) % 620, (id * 9 + step) % 380));
    out.push(P.setColor(id, 0xff000000 | ((id * 0x3456 + step * 0x10203) & 0xffffff)));
  }
  return out;
}

let imageCount = 0;
async function uploadImage() {
  const slot = IMAGE_SLOTS[imageCount % IMAGE_SLOTS.length];
  const shade = (imageCount * 37) & 0xff;
  const png = encodePng({ width: 96, height: 96, samples: new Array(96 * 96 * 4).fill(shade) });
  const chunks = P.fillChunks(P.OUT.UPLOAD_CACHE, P.withCrc(png), { flags: P.cacheFlags(slot, P.CACHE_TYPE.IMAGE), chunkSize: 200 });
  await send(chunks);
  imageCount++;
}

// A device stopped and a setting written, as a user and a phone do now and then.
let churns = 0;
async function churnDevices() {
  await send([P.enableDevice(P.DEV.SPEAKER, 1, 60), P.enableDevice(P.DEV.SPEAKER, 0, 0)]);
  await sim.postJson('/battery', { level: churns % 101 });
  await sim.postJson('/mic_gain', { micGain: (churns % 7) * 0.5 });
  churns++;
}

// The second simulator replays the newest log the first one has finished writing.
let replays = 0;
async function replayNewest() {
  const names = sessionLogNames(sim.cwd);
  if (names.length < 2) return;
  const name = names.at(-2);
  fs.mkdirSync(path.join(replaySim.cwd, 'logs'), { recursive: true });
  // Copied without blocking, so the phone's ticks are timed while it runs.
  await fs.promises.copyFile(path.join(sim.cwd, 'logs', name), path.join(replaySim.cwd, 'logs', name));
  // The answer lists every command of the file (tens of MB): it is read as a stream and
  // only its head is kept, so parsing it does not hold up the phone's ticks.
  const res = await fetch(`${replaySim.baseUrl}/api/replay/load`, {
    method: 'POST',
    body: JSON.stringify({ path: `logs/${name}` }),
    headers: { 'content-type': 'application/json' },
  });
  let head = '';
  for await (const chunk of res.body) if (head.length < 64) head += Buffer.from(chunk).toString('utf8');
  if (res.status !== 200 || !head.startsWith('{"status":"ok"')) throw new Error(`replay load: ${res.status} ${head.slice(0, 200)}`);
  await replaySim.postJson('/api/replay/speed', { speed: 4 });
  await replaySim.postJson('/api/replay/play');
  replays++;
}

const samples = [];
function sample() {
  samples.push({
    t: elapsed(),
    rssKb: rssKb(sim.proc.pid),
    logsBytes: folderBytes(path.join(sim.cwd, 'logs')),
    cacheBytes: folderBytes(path.join(sim.cwd, 'cache')),
  });
}

await newPhone();
let step = 0;
let nextImage = 5;
let nextReplay = 120;
let nextChurn = CHURN_S;
let nextSample = 0;
let nextReport = 60;
let statusPolls = 0;
let statusFailures = 0;
// The server's own view of its event loop: lag median and 99th percentile over the last 10 s.
const loopLags = [];
const poller = setInterval(async () => {
  const r = await sim.getJson('/status').catch(() => ({ status: 0 }));
  statusPolls++;
  if (r.status !== 200) statusFailures++;
  else if (elapsed() > WARMUP_S && r.body.loop_lag?.samples > 0) loopLags.push(r.body.loop_lag);
}, 2000);

while (elapsed() < RUN_S) {
  const started = performance.now();
  const before = bytesSent;
  const commands = frameCommands(step++);
  if (step % 2 === 0) await send(commands);
  else await sendCompressed(commands);
  if (step % 10 === 0) await barrier(phone);
  const t = elapsed();
  if (t >= nextImage) {
    await uploadImage();
    nextImage += 5;
  }
  if (t - phoneStart >= RECONNECT_S) {
    await barrier(phone);
    await newPhone();
  }
  if (CHURN_S > 0 && t >= nextChurn) {
    await churnDevices();
    nextChurn += CHURN_S;
  }
  if (t >= nextReplay) {
    await replayNewest();
    nextReplay += 300;
  }
  if (t >= nextSample) {
    sample();
    nextSample += 10;
  }
  if (t >= nextReport) {
    const s = samples.at(-1);
    console.log(`[${Math.round(t)} s] rss ${(s.rssKb / 1024).toFixed(1)} MiB, logs ${(s.logsBytes / 2 ** 20).toFixed(1)} MiB, ` +
      `cache ${(s.cacheBytes / 1024).toFixed(0)} KiB, commands ${commandsSent}, view docs ${viewDocs}, ` +
      `loop lag p99 ${loopLags.at(-1)?.p99_ms ?? '-'} ms`);
    nextReport += 60;
  }
  // At the link's speed.
  const due = ((bytesSent - before) / LINK_BYTES_PER_S) * 1000;
  const rest = due - (performance.now() - started);
  if (rest > 0) await sleep(rest);
}

await barrier(phone);
harvestTicks();
clearInterval(poller);
sample();

// Every command sent is in the logs, in order and once. The clean-up keeps only the newest
// files, so the check reads the index that runs on across files: each kept file starts
// where the one before it ended, and the last line's index counts every command logged.
await sleep(500);
function edgeLines(file) {
  const fd = fs.openSync(file, 'r');
  const size = fs.fstatSync(fd).size;
  const head = Buffer.alloc(Math.min(size, 8192));
  const tail = Buffer.alloc(Math.min(size, 8192));
  fs.readSync(fd, head, 0, head.length, 0);
  fs.readSync(fd, tail, 0, tail.length, size - tail.length);
  fs.closeSync(fd);
  const first = JSON.parse(head.toString('utf8').split('\n')[0]);
  const lines = tail.toString('utf8').split('\n').filter((l) => l !== '');
  return { first: first.idx, last: JSON.parse(lines.at(-1)).idx };
}
let logged = 0;
let gaps = 0;
let previous = null;
for (const name of sessionLogNames(sim.cwd)) {
  const file = path.join(sim.cwd, 'logs', name);
  if (fs.statSync(file).size === 0) continue;
  const edges = edgeLines(file);
  if (previous !== null && edges.first !== previous + 1) gaps++;
  previous = edges.last;
  logged = edges.last + 1;
}
const finalStatus = await sim.getJson('/status');
const replayStatus = await replaySim.getJson('/status');

const afterWarmup = samples.filter((s) => s.t >= WARMUP_S);
const rssStart = afterWarmup[0]?.rssKb ?? samples[0].rssKb;
const rssEnd = samples.at(-1).rssKb;
const summary = {
  minutes: RUN_S / 60,
  rss_mib_after_warmup: +(rssStart / 1024).toFixed(1),
  rss_mib_end: +(rssEnd / 1024).toFixed(1),
  rss_growth_percent: +(((rssEnd - rssStart) / rssStart) * 100).toFixed(2),
  tick_interval_ms: {
    median: +median(tickGaps).toFixed(2),
    p99: +percentile(tickGaps, 99).toFixed(2),
    max: +Math.max(...tickGaps).toFixed(2),
    count: tickGaps.length,
    worst: worstGaps,
  },
  server_loop_lag_ms: {
    median: loopLags.length ? +median(loopLags.map((l) => l.median_ms)).toFixed(2) : null,
    p99_median: loopLags.length ? +median(loopLags.map((l) => l.p99_ms)).toFixed(2) : null,
    p99_worst: loopLags.length ? +Math.max(...loopLags.map((l) => l.p99_ms)).toFixed(2) : null,
    windows: loopLags.length,
  },
  script_loop_delay_ms: {
    p99: +(loopDelay.percentile(99) / 1e6).toFixed(1),
    max: +(loopDelay.max / 1e6).toFixed(1),
  },
  commands_sent: commandsSent,
  commands_logged: logged,
  gaps_between_kept_logs: gaps,
  bytes_sent: bytesSent,
  log_files: sessionLogNames(sim.cwd).length,
  logs_mib_end: +(samples.at(-1).logsBytes / 2 ** 20).toFixed(1),
  cache_kib_end: +(samples.at(-1).cacheBytes / 1024).toFixed(0),
  images_uploaded: imageCount,
  view_docs: viewDocs,
  status_polls: statusPolls,
  status_failures: statusFailures,
  replays_played: replays,
  device_churns: churns,
  servers_answer: finalStatus.status === 200 && replayStatus.status === 200,
};
console.log(JSON.stringify(summary, null, 2));

const missed = [];
if (summary.rss_growth_percent >= 5) missed.push('resident memory grew 5 % or more');
if (Math.abs(summary.tick_interval_ms.p99 - 45) > 5) missed.push('99th percentile tick interval not within 5 ms of 45 ms');
if (logged !== commandsSent || gaps > 0) missed.push('commands logged differ from commands sent');
if (!summary.servers_answer || statusFailures > 0) missed.push('a server did not answer');
console.log(missed.length ? `MISSED: ${missed.join('; ')}` : 'all targets met');

for (const p of pages) p.close();
zlib.close();
await phone.close();
await sim.stop();
await replaySim.stop();
process.exit(missed.length ? 1 : 0);
