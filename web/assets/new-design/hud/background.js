// What the HUD is seen against. The glasses' display adds light, so black shows as
// see-through: the HUD canvas is blended onto this layer with "screen". Choices: a plain
// dark room, a grid (to judge positions), the camera (the picture a mirroring phone
// forwards from real glasses, else what the simulated glasses' camera last delivered), or
// the background video.
import { notify } from '../core/notify.js';

const STORE_KEY = 'ostrel.hud.background';
const MODES = ['dark', 'grid', 'camera', 'video'];

export class HudBackground {
  /**
   * @param {HTMLElement} frame   carries data-bg for the CSS
   * @param {HTMLSelectElement} select
   * @param {HTMLImageElement} cameraImg
   * @param {HTMLVideoElement} video
   * @param {HTMLElement} hint    short note shown over the HUD
   */
  constructor(frame, select, cameraImg, video, hint) {
    Object.assign(this, { frame, select, cameraImg, video, hint });
    this.cameraSeq = -1;
    this.cameraActive = false;
    this.previewTs = 0;
    this.synthetic = false;
    const stored = localStorage.getItem(STORE_KEY);
    this.mode = MODES.includes(stored) ? stored : 'dark';
    select.value = this.mode;
    select.addEventListener('change', () => this.setMode(select.value));
    video.addEventListener('error', () => {
      if (this.mode === 'video') notify('The background video is not available', 'warn');
    });
    this.setMode(this.mode);
  }

  setMode(mode) {
    this.mode = MODES.includes(mode) ? mode : 'dark';
    localStorage.setItem(STORE_KEY, this.mode);
    this.frame.dataset.bg = this.mode;
    if (this.mode === 'video') {
      if (!this.video.src) this.video.src = '/asset/bg_video';
      this.video.play().catch(() => {});
    } else {
      this.video.pause();
    }
    this.cameraSeq = -1;
    this.previewTs = 0;
    this._hint();
  }

  /**
   * Follow the camera: a forwarded picture when its sequence number moves, else the
   * simulated camera's preview when a new frame was delivered.
   * @param {object} stats    the scene document's stats
   * @param {object|null} devices  the last /api/devices answer
   */
  update(stats, devices) {
    this.cameraActive = stats.cameraBgActive === true;
    this.synthetic = devices?.camera?.synthetic === true;
    if (this.mode === 'camera') {
      const seq = stats.cameraBgSeq ?? 0;
      const ts = stats.cameraPreviewTs ?? 0;
      if (this.cameraActive && seq !== this.cameraSeq && seq > 0) {
        this.cameraSeq = seq;
        this.cameraImg.src = `/viewer_camera_frame?seq=${seq}`;
      } else if (!this.cameraActive && ts !== this.previewTs && ts > 0) {
        this.previewTs = ts;
        this.cameraImg.src = `/camera_preview?ts=${ts}`;
      }
    }
    this._hint();
  }

  _hint() {
    let text = '';
    if (this.mode === 'camera' && !this.cameraActive) {
      if (this.previewTs <= 0) text = 'No camera picture yet: it shows once the phone uses the camera';
      else if (this.synthetic) text = 'The simulated camera, as the phone last used it: a synthetic picture (no webcam)';
      else text = 'The simulated camera, as the phone last used it';
    }
    if (this.hint.textContent !== text) this.hint.textContent = text;
    this.hint.hidden = text === '';
  }
}
