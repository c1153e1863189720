// Clipping switch and scene clear.
import { postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { isBusy } from '../core/dom.js';

export class SceneControls {
  constructor({ clipping, clear }) {
    this.clipping = clipping;
    clipping.addEventListener('change', async () => {
      report(await postJson('/clipping', { enabled: clipping.checked }));
    });
    clear.addEventListener('click', async () => report(await postJson('/clear'), 'Scene cleared'));
  }

  update(stats) {
    if (typeof stats.clippingEnabled === 'boolean' && !isBusy(this.clipping)) this.clipping.checked = stats.clippingEnabled;
  }
}
