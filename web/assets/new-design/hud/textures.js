// Pictures of textured objects: an offscreen buffer the page draws itself, or an image
// the simulator serves at the object's "textureUrl". While a new URL of a slot loads
// (a video frame, a re-uploaded image), the slot's previous picture stays up.
import { ImageCache } from './image_cache.js';
import { NO_SLOT } from './object_types.js';

export class Textures {
  /**
   * @param {() => void} onLoad
   * @param {{get: (slot: number) => HTMLCanvasElement | undefined}} buffers  offscreen buffers by slot
   */
  constructor(onLoad, buffers) {
    this.cache = new ImageCache({ limit: 128, parallel: 4, onLoad });
    this.lastBySlot = new Map();
    this.buffers = buffers;
  }

  /** Canvas image source for the object, or null when it has none (yet). */
  sourceFor(o) {
    const slot = o.textureSlot;
    if (slot === undefined || slot === NO_SLOT) return null;
    const buffer = this.buffers.get(slot);
    if (buffer) return buffer;
    if (o.textureUrl) {
      const entry = this.cache.get(o.textureUrl);
      if (entry) {
        this.lastBySlot.set(slot, entry.image);
        return entry.image;
      }
    }
    return this.lastBySlot.get(slot) ?? null;
  }
}
