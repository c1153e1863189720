// Draws one scene document onto the HUD canvas. The canvas holds the glasses' 640 x 400
// pixels at the screen's resolution; nothing is drawn while the display is off.
import { OffscreenBuffers } from './offscreen.js';
import { Textures } from './textures.js';
import { TextImages } from './text_images.js';
import { drawList, drawObject } from './draw_list.js';
import { boundsOf } from './bounds.js';
import { PathBatch } from './batch.js';

export const HUD_W = 640;
export const HUD_H = 400;

const FOCUS_DASH = [5, 3];
const NO_DASH = [];

export class HudRenderer {
  /**
   * @param {HTMLCanvasElement} canvas
   * @param {() => void} onAsset  a picture arrived, the frame should be drawn again
   */
  constructor(canvas, onAsset) {
    this.ctx = canvas.getContext('2d');
    this.buffers = new OffscreenBuffers();
    this.textures = new Textures(onAsset, this.buffers);
    this.texts = new TextImages(onAsset);
    /** ids highlighted by the developer; drawn again on top of everything */
    this.focused = new Set();
    this.env = { doc: null, clipping: true, textures: this.textures, texts: this.texts, batch: new PathBatch() };
    this.drawBuffer = (ctx, order) => drawList(ctx, order, this.env);
  }

  draw(doc) {
    const { ctx } = this;
    const { canvas } = ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const stats = doc.stats ?? {};
    const lit = stats.poweredOn !== false && stats.displayOn !== false;
    if (!lit || !Array.isArray(doc.order) || !doc.objects) return;
    const env = this.env;
    env.doc = doc;
    env.clipping = stats.clippingEnabled !== false;
    this.buffers.render(doc, this.drawBuffer);

    // positions in the document count from the viewport's corner; a degenerate viewport
    // from the phone shows the whole display rather than nothing
    const scale = canvas.width / HUD_W;
    const vp = doc.viewport ?? {};
    const vw = vp.w > 0 ? vp.w : HUD_W;
    const vh = vp.h > 0 ? vp.h : HUD_H;
    ctx.setTransform(scale, 0, 0, scale, scale * (vp.x || 0), scale * (vp.y || 0));
    ctx.imageSmoothingEnabled = false;
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, 0, vw, vh);
    ctx.clip();
    drawList(ctx, doc.order, env);
    if (this.focused.size) this._drawFocus(doc);
    ctx.restore();
  }

  _drawFocus(doc) {
    const { ctx } = this;
    for (const id of this.focused) {
      const o = doc.objects[id];
      if (!o) continue;
      drawObject(ctx, o, this.env);
      this.env.batch.flush();
      const box = boundsOf(o, this.texts);
      if (!box) continue;
      ctx.setLineDash(FOCUS_DASH);
      ctx.lineWidth = 1.5;
      ctx.strokeStyle = '#ff4fd8';
      ctx.strokeRect(box.x - 2, box.y - 2, box.w + 4, box.h + 4);
      ctx.setLineDash(NO_DASH);
    }
  }
}
