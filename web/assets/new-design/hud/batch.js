// Consecutive opaque shapes of one colour and pen are gathered into one path and filled
// or stroked once: a scene of many same-coloured objects then costs a few canvas calls
// instead of one per object. Only opaque shapes qualify, because translucent ones that
// overlap must blend twice, as they do when drawn one by one.
import { usePen } from './pen.js';

export const FILL = 1;
export const STROKE = 2;

/** Pen as one number: size, shape and style in one comparable value. */
const penKey = (o) => o.penSize * 256 + o.penShape * 16 + o.lineStyle;

export class PathBatch {
  constructor() {
    this.ctx = null;
    this.mode = 0;
    this.style = '';
    this.pen = 0;
  }

  /**
   * Make the path the next shape goes into: the open batch when it matches, else a new
   * one (the previous is finished first). The caller then adds subpaths only.
   */
  join(ctx, o, mode, style) {
    const pen = mode === STROKE ? penKey(o) : 0;
    if (this.ctx === ctx && this.mode === mode && this.style === style && this.pen === pen) return;
    this.flush();
    this.ctx = ctx;
    this.mode = mode;
    this.style = style;
    this.pen = pen;
    ctx.beginPath();
    if (mode === STROKE) usePen(ctx, o);
  }

  /** Paint what is gathered; called before anything else touches the canvas. */
  flush() {
    const { ctx } = this;
    if (!ctx) return;
    if (this.mode === FILL) {
      ctx.fillStyle = this.style;
      ctx.fill();
    } else {
      ctx.strokeStyle = this.style;
      ctx.stroke();
    }
    this.ctx = null;
    this.mode = 0;
  }
}
