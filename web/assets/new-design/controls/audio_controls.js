// Microphone gain and the echo handling of the microphone uplink.
import { getJson, postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { isBusy, setText } from '../core/dom.js';

export class AudioControls {
  constructor({ gain, gainOut, mode, delay, strength, note }) {
    Object.assign(this, { gain, gainOut, mode, delay, strength, note });
    gain.addEventListener('input', () => setText(gainOut, `${Number(gain.value).toFixed(1)}×`));
    gain.addEventListener('change', async () => {
      const reply = await postJson('/mic_gain', { micGain: Number(gain.value) });
      if (report(reply)) this._showGain(reply.body.micGain);
    });
    const sendEcho = async () => {
      const reply = await postJson('/echo_mode', { mode: mode.value, delayMs: Number(delay.value), strength: Number(strength.value) });
      if (report(reply)) this._showEcho(reply.body);
    };
    for (const el of [mode, delay, strength]) el.addEventListener('change', sendEcho);
  }

  async load() {
    const [gain, echo] = await Promise.all([getJson('/mic_gain'), getJson('/echo_mode')]);
    if (gain.ok) this._showGain(gain.body.micGain);
    if (echo.ok) this._showEcho(echo.body);
    const missing = [gain.missing && 'microphone gain', echo.missing && 'echo handling'].filter(Boolean);
    this.gain.disabled = gain.missing;
    for (const el of [this.mode, this.delay, this.strength]) el.disabled = echo.missing;
    this.note.hidden = missing.length === 0;
    setText(this.note, missing.length ? `Not available in this simulator build: ${missing.join(', ')}.` : '');
  }

  _showGain(value) {
    if (typeof value !== 'number') return;
    this.gain.value = String(value);
    setText(this.gainOut, `${value.toFixed(1)}×`);
  }

  _showEcho({ echoMode, aecDelayMs, aecStrength }) {
    if (echoMode) this.mode.value = echoMode;
    if (typeof aecDelayMs === 'number') this.delay.value = String(aecDelayMs);
    if (typeof aecStrength === 'number') this.strength.value = String(aecStrength);
  }

  update(stats) {
    if (typeof stats.micGain === 'number' && !isBusy(this.gain) && !this.gain.disabled) this._showGain(stats.micGain);
  }
}
