// The glasses' state at a glance: phone link, address, firmware, power, levels, frames,
// and what the emulated devices are doing (polled once a second from /api/devices).
import { getJson } from '../core/api.js';
import { byId, setText } from '../core/dom.js';

const DEVICES_POLL_MS = 1000;

const DEVICES = [
  ['micEnabled', 'microphone'],
  ['speakerEnabled', 'speaker'],
  ['cameraEnabled', 'camera'],
  ['quatEnabled', 'head tracking'],
  ['eyeTrackerEnabled', 'eye tracker'],
];

const FEED_NAMES = { connecting: 'connecting', live: 'live', polling: 'polling', offline: 'offline' };

function rate(hz) {
  return typeof hz === 'number' ? `${hz < 10 ? hz.toFixed(2) : hz.toFixed(0)} Hz` : 'off';
}

function cameraFrames(c) {
  if (!c.framesSent && !c.droppedFrames) return 'none yet';
  const last = c.framesSent ? `; last ${(c.lastFrameBytes / 1024).toFixed(1)} KiB at quality ${c.lastQuality}` : '';
  return `${c.framesSent.toLocaleString('en')} sent, ${c.droppedFrames.toLocaleString('en')} dropped${last}`;
}

function countObjects(objects) {
  let total = 0;
  for (const key in objects) total += objects[key];
  return total;
}

export class StatusPanel {
  constructor() {
    this.el = Object.fromEntries(
      ['phone', 'connect', 'fw', 'power', 'battery', 'brightness', 'ambient', 'devices', 'mic', 'speaker',
        'camera', 'camera-frames', 'quat-rate', 'gaze-rate', 'frames', 'objects', 'feed']
        .map((k) => [k, byId(`st-${k}`)]),
    );
    /** The last /api/devices answer, or null before the first. */
    this.devices = null;
    this._polling = false;
    setInterval(() => this._pollDevices(), DEVICES_POLL_MS);
    this._pollDevices();
    this.phonePill = byId('phone-state');
    this.address = byId('connect-address');
    this.version = byId('sim-version');
  }

  async _pollDevices() {
    if (this._polling) return;
    this._polling = true;
    const reply = await getJson('/api/devices');
    this._polling = false;
    if (reply.ok && reply.body) this.devices = reply.body;
  }

  _updateDevices() {
    const d = this.devices;
    if (!d) return;
    const el = this.el;
    const c = d.camera ?? {};
    const source = c.synthetic ? ' (synthetic picture: no webcam)' : '';
    setText(el.camera, c.mode ? `${c.mode}${source}` : 'off');
    setText(el['camera-frames'], cameraFrames(c));
    setText(el['quat-rate'], rate(d.orientationHz));
    setText(el['gaze-rate'], rate(d.gazeHz));
  }

  update(doc, feed) {
    this._updateDevices();
    const s = doc.stats ?? {};
    const el = this.el;
    const connected = s.connected === true;
    setText(el.phone, connected ? 'connected' : 'not connected');
    setText(this.phonePill, connected ? 'Phone connected' : 'No phone');
    this.phonePill.dataset.state = connected ? 'ok' : 'idle';
    if (doc.connectIp) {
      setText(el.connect, doc.connectIp);
      setText(this.address, doc.connectIp);
    }
    if (doc.fwVersion) setText(el.fw, `${doc.fwVersion}.32.0.0`);
    if (doc.simulatorVersion) setText(this.version, `v${doc.simulatorVersion}`);
    setText(el.power, s.poweredOn === false ? 'off' : s.displayOn === false ? 'on, display off' : 'on, display on');
    if (typeof s.battery === 'number') setText(el.battery, `${s.battery} %${s.batteryCharging ? ', charging' : ''}`);
    if (typeof s.brightness === 'number') setText(el.brightness, `${s.brightness}${s.autoBrightnessEnabled ? ' (auto)' : ''}`);
    if (typeof s.ambientLux === 'number') setText(el.ambient, `${Math.round(s.ambientLux)} lx`);
    const on = DEVICES.filter(([key]) => s[key] === true).map(([, name]) => name);
    setText(el.devices, on.length ? on.join(', ') : 'none');
    el.mic.value = Number(s.micLevel) || 0;
    el.speaker.value = Number(s.speakerLevel) || 0;
    if (typeof s.frames === 'number') setText(el.frames, s.frames.toLocaleString('en'));
    setText(el.objects, String(s.objects ? countObjects(s.objects) : 0));
    setText(el.feed, `${FEED_NAMES[feed.state] ?? feed.state}, ${feed.fps} documents/s`);
  }
}
