// Starts the real simulator as a child process on a free loopback port, in a working
// directory of its own, and talks HTTP to it.
//
// The binary comes from the environment variable SIM_BIN (CTest passes the built target),
// else <repo>/build/bin/ostrel-sim.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

/** The token most tests configure; tests that need the generated one pass token: null. */
export const DEFAULT_TOKEN = 'e2e-phone-token-7Hq2';

export const SETTINGS_FILE = path.join('cache', 'simulator_settings.json');

export function simBinary() {
  return process.env.SIM_BIN || path.join(REPO_ROOT, 'build', 'bin', 'ostrel-sim');
}

/** A fresh empty directory under the system's temporary folder. */
export function makeWorkDir(prefix = 'ostrel-e2e-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

/** The demo session's log, as a protected log of a fresh work directory's logs/: that directory. */
export function demoWorkDir(logName) {
  const dir = makeWorkDir();
  fs.mkdirSync(path.join(dir, 'logs'));
  fs.copyFileSync(path.join(REPO_ROOT, 'examples', 'demo_session.txt'), path.join(dir, 'logs', logName));
  return dir;
}

/** Write cache/simulator_settings.json in dir: an object is written as JSON, a string as is. */
export function seedSettings(dir, content) {
  fs.mkdirSync(path.join(dir, 'cache'), { recursive: true });
  const text = typeof content === 'string' ? content : JSON.stringify(content, null, 2);
  fs.writeFileSync(path.join(dir, SETTINGS_FILE), text);
}

/** The settings file of dir as {text, json}; json is undefined when the text does not parse. */
export function readSettings(dir) {
  const text = fs.readFileSync(path.join(dir, SETTINGS_FILE), 'utf8');
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { text, json };
}

/** Names of the session logs in dir's logs folder, oldest first. */
export function sessionLogNames(dir) {
  return fs.readdirSync(path.join(dir, 'logs')).filter((n) => n.startsWith('session_commands_')).sort();
}

/** Every line of dir's session logs, oldest file first, parsed: a line cut short throws. */
export function sessionLogRecords(dir) {
  const text = sessionLogNames(dir).map((n) => fs.readFileSync(path.join(dir, 'logs', n), 'utf8')).join('');
  return text.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
}

/** A TCP port that was free on 127.0.0.1 a moment ago. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Children still running when the test process ends are killed, so a failed test
// cannot leave a simulator behind.
const live = new Set();
process.on('exit', () => {
  for (const child of live) {
    try {
      child.kill('SIGKILL');
    } catch {
      /* already gone */
    }
  }
});

function hygienicEnv(overrides) {
  const env = { ...process.env };
  for (const k of Object.keys(env)) {
    if (k.startsWith('GLASSES_SIM_') || k.startsWith('OSTRELWS_')) delete env[k];
  }
  for (const [k, v] of Object.entries(overrides)) {
    if (v === undefined || v === null) delete env[k];
    else env[k] = String(v);
  }
  return env;
}

/** A reply as {status, headers, text, body}; body is the parsed JSON or undefined. */
async function toReply(res) {
  const text = await res.text();
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    body = undefined;
  }
  return { status: res.status, headers: res.headers, text, body };
}

export class Sim {
  constructor({ cwd, ownsDir, port, token, args, env }) {
    this.cwd = cwd;
    this.ownsDir = ownsDir;
    this.host = '127.0.0.1';
    this.port = port;
    this.token = token;
    this.args = args;
    this.env = env;
    /** Every output line as {stream: 'stdout'|'stderr', text, t} in arrival order. */
    this.lines = [];
    this.exitInfo = null;
    this._lineWaiters = new Set();
  }

  get baseUrl() {
    return `http://${this.host}:${this.port}`;
  }

  wsUrl(p = '/ws') {
    return `ws://${this.host}:${this.port}${p}`;
  }

  _spawn(bin) {
    this.proc = spawn(bin, this.args, { cwd: this.cwd, env: this.env, stdio: ['ignore', 'pipe', 'pipe'] });
    live.add(this.proc);
    this.exited = new Promise((resolve) => {
      this.proc.on('exit', (code, signal) => {
        this.exitInfo = { code, signal };
        live.delete(this.proc);
        resolve(this.exitInfo);
      });
      this.proc.on('error', (err) => {
        this.exitInfo = { code: null, signal: null, error: err };
        live.delete(this.proc);
        resolve(this.exitInfo);
      });
    });
    const closed = ['stdout', 'stderr'].map((stream) => {
      const rl = readline.createInterface({ input: this.proc[stream], crlfDelay: Infinity });
      rl.on('line', (text) => {
        const line = { stream, text, t: performance.now() };
        this.lines.push(line);
        for (const w of this._lineWaiters) w(line, this.lines.length - 1);
      });
      return new Promise((resolve) => rl.on('close', resolve));
    });
    this.outputClosed = Promise.all(closed);
  }

  /** After exit: wait (briefly) until both output pipes have been read to the end. */
  async _drainOutput() {
    await Promise.race([this.outputClosed, new Promise((r) => setTimeout(r, 1000))]);
  }

  /** Output lines as text, optionally of one stream only. */
  textLines(stream) {
    return this.lines.filter((l) => !stream || l.stream === stream).map((l) => l.text);
  }

  /** All output so far, one line per line (for failure messages and loose searches). */
  output() {
    return this.textLines().join('\n');
  }

  /** How many output lines match re. */
  countLines(re, { stream } = {}) {
    return this.textLines(stream).filter((t) => re.test(t)).length;
  }

  /**
   * Resolve with the first output line (text) matching re, looking at lines from index
   * `from` on (0 = from the start; use sim.lines.length to wait only for new ones).
   */
  waitForLine(re, { timeout = 10000, from = 0, stream } = {}) {
    const ok = (l) => (!stream || l.stream === stream) && re.test(l.text);
    const found = this.lines.slice(from).find(ok);
    if (found) return Promise.resolve(found.text);
    return new Promise((resolve, reject) => {
      const done = (fn, v) => {
        clearTimeout(timer);
        this._lineWaiters.delete(waiter);
        fn(v);
      };
      const waiter = (l, i) => {
        if (i >= from && ok(l)) done(resolve, l.text);
      };
      const timer = setTimeout(
        () => done(reject, new Error(`no output line matching ${re} within ${timeout} ms; output:\n${this.tail()}`)),
        timeout,
      );
      this._lineWaiters.add(waiter);
    });
  }

  /** The last n output lines, for failure messages. */
  tail(n = 40) {
    return this.textLines().slice(-n).join('\n');
  }

  async _waitReady(timeout) {
    const deadline = Date.now() + timeout;
    while (Date.now() < deadline) {
      if (this.exitInfo) {
        throw new Error(`simulator exited before it was ready (${JSON.stringify(this.exitInfo)}); output:\n${this.tail()}`);
      }
      try {
        const res = await fetch(`${this.baseUrl}/status`, { signal: AbortSignal.timeout(2000) });
        await res.arrayBuffer();
        if (res.status === 200) return;
      } catch {
        /* not listening yet */
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`simulator did not answer GET /status within ${timeout} ms; output:\n${this.tail()}`);
  }

  /** Raw request: returns {status, headers, text, body}. */
  async request(method, p, { body, headers = {}, timeout = 15000 } = {}) {
    let res;
    try {
      res = await fetch(`${this.baseUrl}${p}`, { method, body, headers, signal: AbortSignal.timeout(timeout) });
    } catch (err) {
      // a crashed simulator explains the failure better than "fetch failed"
      if (this.exitInfo) throw new Error(`${method} ${p}: simulator has exited (${JSON.stringify(this.exitInfo)}); output:\n${this.tail()}`);
      throw new Error(`${method} ${p}: ${err.message}${err.cause ? ` (${err.cause.code || err.cause.message})` : ''}`);
    }
    return toReply(res);
  }

  /** GET with the body as bytes: {status, headers, bytes}. */
  async getBytes(p, headers = {}) {
    const res = await fetch(`${this.baseUrl}${p}`, { headers, signal: AbortSignal.timeout(15000) });
    return { status: res.status, headers: res.headers, bytes: Buffer.from(await res.arrayBuffer()) };
  }

  getJson(p) {
    return this.request('GET', p);
  }

  /** POST a value as JSON (undefined sends no body). */
  postJson(p, value) {
    if (value === undefined) return this.request('POST', p);
    return this.request('POST', p, { body: JSON.stringify(value), headers: { 'content-type': 'application/json' } });
  }

  /** POST any body (string or bytes) with the given content type. */
  post(p, body, contentType = 'application/json') {
    return this.request('POST', p, { body, headers: { 'content-type': contentType } });
  }

  /** Resolve with {code, signal} once the process has ended, or reject after timeout. */
  async waitExit(timeout = 20000) {
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`simulator still running after ${timeout} ms; output:\n${this.tail()}`)), timeout);
    });
    try {
      const info = await Promise.race([this.exited, limit]);
      await this._drainOutput();
      return info;
    } finally {
      clearTimeout(timer);
    }
  }

  /**
   * SIGTERM, wait up to `grace` ms, then SIGKILL. Resolves with {code, signal, killed}.
   * A temporary directory made by startSim is removed afterwards.
   */
  async stop({ grace = 5000 } = {}) {
    let killed = false;
    if (!this.exitInfo) {
      this.proc.kill('SIGTERM');
      const timer = setTimeout(() => {
        killed = true;
        this.proc.kill('SIGKILL');
      }, grace);
      await this.exited;
      clearTimeout(timer);
    }
    await this._drainOutput();
    if (this.ownsDir) fs.rmSync(this.cwd, { recursive: true, force: true });
    return { ...this.exitInfo, killed };
  }
}

/**
 * Start the simulator.
 *   cwd       working directory (made fresh and removed at stop() when not given)
 *   gui       value of --gui ('none'); other modes also get --no-open-browser
 *   args      extra command-line arguments, after the standard ones
 *   env       environment overrides; null or undefined removes a variable
 *   token     GLASSES_SIM_AUTH_TOKEN (DEFAULT_TOKEN; null leaves it unset)
 *   settings  content of cache/simulator_settings.json written before the start
 *   waitReady wait until GET /status answers 200 (true); false for runs expected to end
 * Inherited GLASSES_SIM_* and OSTRELWS_* variables are dropped so runs are reproducible.
 */
export async function startSim({
  cwd, gui = 'none', args = [], env = {}, token = DEFAULT_TOKEN, settings, waitReady = true, readyTimeout = 20000,
} = {}) {
  const bin = simBinary();
  if (!fs.existsSync(bin)) {
    throw new Error(`simulator binary not found at ${bin}: build it, or point SIM_BIN at it`);
  }
  const ownsDir = !cwd;
  const dir = cwd ?? makeWorkDir();
  if (settings !== undefined) seedSettings(dir, settings);
  const fullEnv = hygienicEnv({ ...(token === null ? {} : { GLASSES_SIM_AUTH_TOKEN: token }), ...env });
  // A port can be taken between probing and binding; try again on a new one then.
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const argv = ['--host', '127.0.0.1', '--port', String(port), '--gui', gui];
    if (gui !== 'none') argv.push('--no-open-browser');
    argv.push(...args);
    const sim = new Sim({ cwd: dir, ownsDir, port, token: fullEnv.GLASSES_SIM_AUTH_TOKEN ?? null, args: argv, env: fullEnv });
    sim._spawn(bin);
    if (!waitReady) return sim;
    try {
      await sim._waitReady(readyTimeout);
      return sim;
    } catch (err) {
      const portTaken = sim.exitInfo && /in use|EADDRINUSE|bind/i.test(sim.output());
      sim.ownsDir = false;
      await sim.stop();
      if (!portTaken || attempt >= 3) {
        if (ownsDir) fs.rmSync(dir, { recursive: true, force: true });
        throw err;
      }
    }
  }
}

/**
 * Start the simulator on a port it picks itself (--port 0 --print-json): the first line of
 * its output, kept as sim.started, names the port and the token (null when set here).
 * Options as for startSim, with dataDir for --data-dir.
 */
export async function startSimPickingPort({ cwd, dataDir, args = [], env = {}, token = DEFAULT_TOKEN, readyTimeout = 20000 } = {}) {
  const ownsDir = !cwd;
  const dir = cwd ?? makeWorkDir();
  const fullEnv = hygienicEnv({ ...(token === null ? {} : { GLASSES_SIM_AUTH_TOKEN: token }), ...env });
  const argv = ['--host', '127.0.0.1', '--port', '0', '--print-json', '--gui', 'none',
    ...(dataDir ? ['--data-dir', dataDir] : []), ...args];
  const sim = new Sim({ cwd: dir, ownsDir, port: null, token: fullEnv.GLASSES_SIM_AUTH_TOKEN ?? null, args: argv, env: fullEnv });
  sim._spawn(simBinary());
  await sim.waitForLine(/./, { stream: 'stdout', timeout: readyTimeout });
  sim.started = JSON.parse(sim.textLines('stdout')[0]);
  sim.port = sim.started.port;
  sim.token ??= sim.started.token;
  await sim._waitReady(readyTimeout);
  return sim;
}

/** Run the simulator until it exits by itself; resolves with {code, signal, output, sim}. */
export async function runToExit(opts = {}, timeout = 20000) {
  const sim = await startSim({ ...opts, waitReady: false });
  try {
    const info = await sim.waitExit(timeout);
    return { ...info, output: sim.output(), sim };
  } finally {
    await sim.stop();
  }
}
