// Gaze point from a click on the HUD, and blinks, for apps that use the eye tracker.
import { postJson } from '../core/api.js';
import { notify, report } from '../core/notify.js';

export class GazeControls {
  /**
   * @param {HTMLElement} marker  shows where the glasses think the wearer looks
   * @param {HTMLButtonElement} blink
   * @param {import('../hud/stage.js').HudStage} stage
   */
  constructor(marker, blink, stage) {
    this.marker = marker;
    this.stage = stage;
    this.enabled = false;
    blink.addEventListener('click', async () => report(await postJson('/eyetracker', { blink: true })));
  }

  async lookAt(x, y) {
    if (!this.enabled) {
      notify('The app has not enabled the eye tracker', 'info');
      return;
    }
    report(await postJson('/eyetracker', { x: Math.round(x), y: Math.round(y) }));
  }

  update(doc) {
    this.enabled = doc.stats?.eyeTrackerEnabled === true;
    this.marker.hidden = !this.enabled || !doc.eyeGaze;
    if (!this.marker.hidden) this.stage.place(this.marker, doc.eyeGaze.x, doc.eyeGaze.y);
  }
}
