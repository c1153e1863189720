// Reported firmware version and the switch that makes over-the-air updates fail.
import { getJson, postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { setText } from '../core/dom.js';

export class FirmwareControls {
  constructor({ form, version, error, failOta }) {
    Object.assign(this, { version, error, failOta });
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      const reply = await postJson('/sim_settings', { fwVersion: version.value.trim() });
      this._showError(reply.ok ? '' : reply.message);
      if (reply.ok) {
        version.value = reply.body.fwVersion;
        report(reply, `Glasses now report firmware ${reply.body.fwVersion}`);
      }
    });
    failOta.addEventListener('change', async () => {
      const reply = await postJson('/sim_settings', { failOta: failOta.checked });
      if (!report(reply)) failOta.checked = !failOta.checked;
    });
  }

  async load() {
    const reply = await getJson('/sim_settings');
    if (!reply.ok) return;
    this.version.value = reply.body.fwVersion ?? '';
    this.failOta.checked = reply.body.failOta === true;
  }

  _showError(text) {
    this.error.hidden = text === '';
    setText(this.error, text);
  }
}
