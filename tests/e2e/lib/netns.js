// Another computer for the tests: a network namespace of the test's own, joined to this
// one by a veth pair (root only). Its programs reach the simulator from a non-loopback
// address, as a laptop on the same network would.
import { execFile, execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const CLIENT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'remote_client.mjs');

function ip(...args) {
  execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

export class OtherComputer {
  /** Resolves {computer} or {skip: why it cannot be made here}. */
  static create() {
    if (process.getuid?.() !== 0) return { skip: 'needs root to make a network namespace' };
    const n = process.pid % 250 + 1;
    const computer = new OtherComputer(`ostrel-e2e-${process.pid}`, `ostv${process.pid}`, `10.231.${n}.1`, `10.231.${n}.2`);
    try {
      ip('netns', 'add', computer.ns);
      ip('link', 'add', `${computer.link}h`, 'type', 'veth', 'peer', 'name', `${computer.link}n`);
      ip('link', 'set', `${computer.link}n`, 'netns', computer.ns);
      ip('addr', 'add', `${computer.hostAddress}/24`, 'dev', `${computer.link}h`);
      ip('link', 'set', `${computer.link}h`, 'up');
      ip('-n', computer.ns, 'addr', 'add', `${computer.address}/24`, 'dev', `${computer.link}n`);
      ip('-n', computer.ns, 'link', 'set', `${computer.link}n`, 'up');
      ip('-n', computer.ns, 'link', 'set', 'lo', 'up');
    } catch (err) {
      computer.destroy();
      return { skip: `cannot make a network namespace here: ${err.stderr?.toString().trim() || err.message}` };
    }
    return { computer };
  }

  constructor(ns, link, hostAddress, address) {
    this.ns = ns;
    this.link = link;
    /** This computer's address as the other one sees it. */
    this.hostAddress = hostAddress;
    /** The other computer's own address. */
    this.address = address;
  }

  /**
   * Run steps from inside the namespace with remote_client.mjs and resolve with its results:
   * {kind: 'http', url, method, headers, body} -> {status, setCookie, text};
   * {kind: 'ws', url, headers, auth} -> {status, greeted}.
   */
  run(steps, { timeout = 30000 } = {}) {
    return new Promise((resolve, reject) => {
      execFile('ip', ['netns', 'exec', this.ns, process.execPath, CLIENT, JSON.stringify(steps)],
        { cwd: path.dirname(CLIENT), timeout }, (err, stdout, stderr) => {
          if (err) reject(new Error(`remote client failed: ${err.message}\n${stderr}`));
          else resolve(JSON.parse(stdout));
        });
    });
  }

  destroy() {
    for (const args of [['link', 'del', `${this.link}h`], ['netns', 'del', this.ns]]) {
      try {
        ip(...args);
      } catch {
        /* not made, or already gone */
      }
    }
  }
}
