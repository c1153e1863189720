// Keeps the HUD canvas's pixel buffer matched to its size on screen and the device pixel
// ratio, so shapes stay sharp at any window size, and maps pointer positions to HUD pixels.
import { HUD_W, HUD_H } from './renderer.js';

export class HudStage {
  /**
   * @param {HTMLCanvasElement} canvas
   * @param {() => void} onResize
   */
  constructor(canvas, onResize) {
    this.canvas = canvas;
    // Observing the device-pixel box also reports a change of the pixel ratio alone (a
    // window moved to another screen, browser zoom); the size comes from the CSS box.
    const observer = new ResizeObserver(([entry]) => {
      const width = Math.round(entry.contentRect.width * devicePixelRatio);
      const height = Math.round(entry.contentRect.height * devicePixelRatio);
      if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
        canvas.width = width;
        canvas.height = height;
        onResize();
      }
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(canvas);
    }
  }

  /** HUD pixel under a pointer position, clamped to the display. */
  toHud(clientX, clientY) {
    const r = this.canvas.getBoundingClientRect();
    const x = ((clientX - r.left) / r.width) * HUD_W;
    const y = ((clientY - r.top) / r.height) * HUD_H;
    return { x: Math.max(0, Math.min(HUD_W, x)), y: Math.max(0, Math.min(HUD_H, y)) };
  }

  /** Position an overlay element's centre on a HUD pixel. */
  place(el, x, y) {
    el.style.left = `${(x / HUD_W) * 100}%`;
    el.style.top = `${(y / HUD_H) * 100}%`;
  }
}
