// Offscreen buffers: the objects of an offscreen root are drawn into a canvas of the user
// texture's size, which objects on screen then use as their texture.

const OFFSCREEN_TARGETS = 4;

export class OffscreenBuffers {
  constructor() {
    this.canvases = new Map();
    this.active = new Map();
  }

  /** The buffer canvas bound to a texture slot in the current frame. */
  get(slot) {
    return this.active.get(slot);
  }

  /** Draw every attached buffer of the document with drawList(ctx, order). */
  render(doc, drawList) {
    this.active.clear();
    const userTextures = doc.userTextures;
    const orders = doc.offscreenOrders;
    if (!userTextures || !orders) return;
    for (const key in userTextures) {
      const ut = userTextures[key];
      const order = orders[ut.target];
      if (!(ut.target >= 0 && ut.target < OFFSCREEN_TARGETS) || !order || !(ut.w > 0 && ut.h > 0)) continue;
      const canvas = this._canvas(ut.slot, ut.w, ut.h);
      const ctx = canvas.getContext('2d');
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, ut.w, ut.h);
      if (!ut.transparent) {
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, ut.w, ut.h);
      }
      ctx.imageSmoothingEnabled = false;
      drawList(ctx, order);
      this.active.set(ut.slot, canvas);
    }
  }

  _canvas(slot, w, h) {
    let canvas = this.canvases.get(slot);
    if (!canvas) {
      canvas = document.createElement('canvas');
      this.canvases.set(slot, canvas);
    }
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    return canvas;
  }
}
