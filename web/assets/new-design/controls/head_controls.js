// Head orientation as yaw, pitch and roll, sent as the quaternion the IMU would report.
// World axes: x right, y up, the wearer looks along -z. Yaw turns right, pitch looks up,
// roll tilts the head to the right (clockwise as the wearer sees it).
import { postJson } from '../core/api.js';
import { notify } from '../core/notify.js';
import { LatestSender } from '../core/latest_sender.js';
import { setText } from '../core/dom.js';

const DEG = Math.PI / 180;

function axisAngle(ax, ay, az, degrees) {
  const half = (degrees * DEG) / 2;
  const s = Math.sin(half);
  return [ax * s, ay * s, az * s, Math.cos(half)];
}

function multiply([ax, ay, az, aw], [bx, by, bz, bw]) {
  return [
    aw * bx + ax * bw + ay * bz - az * by,
    aw * by - ax * bz + ay * bw + az * bx,
    aw * bz + ax * by - ay * bx + az * bw,
    aw * bw - ax * bx - ay * by - az * bz,
  ];
}

export function headQuaternion(yaw, pitch, roll) {
  const q = multiply(multiply(axisAngle(0, 1, 0, -yaw), axisAngle(1, 0, 0, pitch)), axisAngle(0, 0, 1, -roll));
  return { x: q[0], y: q[1], z: q[2], w: q[3] };
}

const wrap = (deg) => ((((deg + 180) % 360) + 360) % 360) - 180;
const clampPitch = (deg) => Math.max(-89, Math.min(89, deg));

export class HeadControls {
  constructor({ yaw, pitch, roll, outputs, reset, note }) {
    this.sliders = { yaw, pitch, roll };
    this.outputs = outputs;
    this.note = note;
    this.lastProblem = '';
    // exact angles; the sliders show them rounded, so slow drags still add up
    this.angles = { yaw: 0, pitch: 0, roll: 0 };
    this.sender = new LatestSender((q) => this._send(q));
    for (const [axis, slider] of Object.entries(this.sliders)) {
      slider.addEventListener('input', () => {
        this.angles[axis] = Number(slider.value);
        this._changed();
      });
    }
    reset.addEventListener('click', () => this.set(0, 0, 0));
  }

  set(yaw, pitch, roll) {
    this.angles = { yaw: wrap(yaw), pitch: clampPitch(pitch), roll: wrap(roll) };
    for (const [axis, slider] of Object.entries(this.sliders)) slider.value = String(Math.round(this.angles[axis]));
    this._changed();
  }

  /** Turn by a pointer drag: degrees right and up. */
  nudge(right, up) {
    const a = this.angles;
    this.set(a.yaw + right, a.pitch + up, a.roll);
  }

  _changed() {
    const a = this.angles;
    for (const axis of ['yaw', 'pitch', 'roll']) setText(this.outputs[axis], `${Math.round(a[axis])}°`);
    this.sender.push(headQuaternion(a.yaw, a.pitch, a.roll));
  }

  async _send(q) {
    const reply = await postJson('/sensors', q);
    // one note per kind of problem, not one per slider step
    const problem = reply.ok ? '' : reply.message;
    if (problem && problem !== this.lastProblem) notify(problem, 'warn');
    this.lastProblem = problem;
  }

  update(stats) {
    const text = stats.quatEnabled ? 'Head tracking is streaming to the app. Drag on the HUD to turn the head.'
      : 'The app has not enabled head tracking; turning the head changes nothing yet.';
    setText(this.note, text);
  }
}
