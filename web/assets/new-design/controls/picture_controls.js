// "Save picture": the simulator's own picture of the current frame (/api/hud.png), seen
// against the background the HUD shows now, at about the size the HUD has on screen.
import { notify } from '../core/notify.js';

const HUD_W = 640;
const MAX_SCALE = 4;
// The server draws no video; the HUD over it is saved over black.
const BACKGROUNDS = { dark: 'black', grid: 'grid', camera: 'camera', video: 'black' };

const stamp = () => new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);

/**
 * @param {HTMLButtonElement} button
 * @param {{mode: string}} background  the HUD's background choice
 * @param {HTMLCanvasElement} canvas   the HUD canvas, for the size on screen
 */
export function bindSavePicture(button, background, canvas) {
  button.addEventListener('click', async () => {
    const scale = Math.min(MAX_SCALE, Math.max(1, Math.round(canvas.width / HUD_W)));
    const url = `/api/hud.png?scale=${scale}&background=${BACKGROUNDS[background.mode] ?? 'black'}`;
    let blob;
    try {
      const res = await fetch(url, { cache: 'no-store' });
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      blob = await res.blob();
    } catch (err) {
      notify(`The picture could not be made (${err.message})`, 'error');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `hud-${stamp()}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
}
