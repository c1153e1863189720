// Battery level and charging, and the ambient light sensor.
import { postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { isBusy, setText } from '../core/dom.js';

const MAX_LUX = 40000;
const STEPS = 1000;
const LOG_SPAN = Math.log10(MAX_LUX + 1);

// The ambient slider is logarithmic: a dim room and daylight differ by orders of magnitude.
const luxOf = (position) => Math.round(10 ** ((position / STEPS) * LOG_SPAN) - 1);
const positionOf = (lux) => Math.round((Math.log10(Math.max(0, lux) + 1) / LOG_SPAN) * STEPS);

export class BatteryControls {
  constructor({ level, levelOut, charging, ambient, ambientOut }) {
    Object.assign(this, { level, levelOut, charging, ambient, ambientOut });
    level.addEventListener('input', () => setText(levelOut, `${level.value} %`));
    level.addEventListener('change', () => this._sendBattery({ level: Number(level.value) }));
    charging.addEventListener('change', () => this._sendBattery({ charging: charging.checked }));
    ambient.addEventListener('input', () => setText(ambientOut, `${luxOf(ambient.value)} lx`));
    ambient.addEventListener('change', async () => {
      report(await postJson('/ambient', { ambientLux: luxOf(ambient.value) }));
    });
  }

  async _sendBattery(body) {
    report(await postJson('/battery', body));
  }

  update(stats) {
    if (typeof stats.battery === 'number' && !isBusy(this.level)) {
      this.level.value = String(stats.battery);
      setText(this.levelOut, `${stats.battery} %`);
    }
    if (typeof stats.batteryCharging === 'boolean' && !isBusy(this.charging)) this.charging.checked = stats.batteryCharging;
    if (typeof stats.ambientLux === 'number' && !isBusy(this.ambient)) {
      this.ambient.value = String(positionOf(stats.ambientLux));
      setText(this.ambientOut, `${Math.round(stats.ambientLux)} lx`);
    }
  }
}
