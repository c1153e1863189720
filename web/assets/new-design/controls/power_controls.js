// Power button, display switch and power off/on.
import { postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { setText } from '../core/dom.js';

export class PowerControls {
  constructor({ button, display, off, on }) {
    this.display = display;
    this._holdable(button);
    display.addEventListener('click', async () => {
      const reply = await postJson('/screen_toggle');
      if (report(reply)) this._showDisplay(reply.body.display_on);
    });
    off.addEventListener('click', async () => report(await postJson('/power_off'), 'Glasses powered off'));
    on.addEventListener('click', async () => report(await postJson('/power_on'), 'Glasses powered on'));
  }

  // The button reports press and release as separate transitions, like the real one.
  _holdable(button) {
    let pressed = false;
    const set = async (state) => {
      if (state === pressed) return;
      pressed = state;
      button.classList.toggle('is-pressed', state);
      report(await postJson('/power_button', { pressed: state }));
    };
    button.addEventListener('pointerdown', (e) => {
      button.setPointerCapture(e.pointerId);
      set(true);
    });
    button.addEventListener('pointerup', () => set(false));
    button.addEventListener('pointercancel', () => set(false));
    button.addEventListener('keydown', (e) => {
      if ((e.key === ' ' || e.key === 'Enter') && !e.repeat) {
        e.preventDefault();
        set(true);
      }
    });
    button.addEventListener('keyup', (e) => {
      if (e.key === ' ' || e.key === 'Enter') set(false);
    });
    button.addEventListener('blur', () => set(false));
  }

  _showDisplay(on) {
    this.display.setAttribute('aria-pressed', String(on));
    setText(this.display, on ? 'Display on' : 'Display off');
  }

  update(stats) {
    if (typeof stats.displayOn === 'boolean') this._showDisplay(stats.displayOn);
  }
}
