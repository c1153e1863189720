// The glasses' state at a glance: phone link, address, firmware, power, levels, frames.
import { byId, setText } from '../core/dom.js';

const DEVICES = [
  ['micEnabled', 'microphone'],
  ['speakerEnabled', 'speaker'],
  ['cameraEnabled', 'camera'],
  ['quatEnabled', 'head tracking'],
  ['eyeTrackerEnabled', 'eye tracker'],
];

const FEED_NAMES = { connecting: 'connecting', live: 'live', polling: 'polling', offline: 'offline' };

function countObjects(objects) {
  let total = 0;
  for (const key in objects) total += objects[key];
  return total;
}

export class StatusPanel {
  constructor() {
    this.el = Object.fromEntries(
      ['phone', 'connect', 'fw', 'power', 'battery', 'brightness', 'ambient', 'devices', 'mic', 'speaker', 'frames', 'objects', 'feed']
        .map((k) => [k, byId(`st-${k}`)]),
    );
    this.phonePill = byId('phone-state');
    this.address = byId('connect-address');
    this.version = byId('sim-version');
  }

  update(doc, feed) {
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
