// What the HUD is seen against. The glasses' display adds light, so black shows as
// see-through: the HUD canvas is blended onto this layer with "screen". Choices: a plain
// dark room, a grid (to judge positions), the camera picture a mirroring phone forwards,
// or the background video.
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
    this._hint();
  }

  /** Follow the forwarded camera: fetch a new picture when its sequence number moves. */
  update(stats) {
    this.cameraActive = stats.cameraBgActive === true;
    const seq = stats.cameraBgSeq ?? 0;
    if (this.mode === 'camera' && seq !== this.cameraSeq && seq > 0) {
      this.cameraSeq = seq;
      this.cameraImg.src = `/viewer_camera_frame?seq=${seq}`;
    }
    this._hint();
  }

  _hint() {
    const text = this.mode === 'camera' && !this.cameraActive ? 'No camera picture is being forwarded' : '';
    if (this.hint.textContent !== text) this.hint.textContent = text;
    this.hint.hidden = text === '';
  }
}
