// CLIP and MASK_ROUND objects restrict what the objects after them in the same list may
// paint, until the next such object; one with an empty box lifts the restriction. With
// clipping switched off on the dashboard the regions are only outlined, so a developer
// can see what the glasses would cut away.
import { T } from './object_types.js';
import { cornerRadius } from './geometry.js';

export const isClipObject = (o) => o.type === T.CLIP || o.type === T.MASK_ROUND;

export const hasArea = (o) => o.w > 0 && o.h > 0;

function regionPath(ctx, o) {
  ctx.beginPath();
  if (o.type === T.MASK_ROUND && !(o.rx > 0)) ctx.ellipse(o.x + o.w / 2, o.y + o.h / 2, o.w / 2, o.h / 2, 0, 0, 2 * Math.PI);
  else if (o.type === T.MASK_ROUND) ctx.roundRect(o.x, o.y, o.w, o.h, cornerRadius(o.rx, o.w, o.h));
  else ctx.rect(o.x, o.y, o.w, o.h);
}

/** Save the context and clip it to the object's region; the caller restores. */
export function enterClip(ctx, o) {
  ctx.save();
  regionPath(ctx, o);
  ctx.clip();
}

const OUTLINE_DASH = [4, 3];
const NO_DASH = [];

export function outlineClip(ctx, o) {
  regionPath(ctx, o);
  ctx.save();
  ctx.setLineDash(OUTLINE_DASH);
  ctx.lineWidth = 1;
  ctx.strokeStyle = 'rgba(255, 196, 0, 0.8)';
  ctx.stroke();
  ctx.setLineDash(NO_DASH);
  ctx.restore();
}
