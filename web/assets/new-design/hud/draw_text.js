// Text is a picture rendered by the simulator with the glasses' font; its reply says how
// far the picture's corner lies from the object's (x, y), which depends on the alignment.
import { hasMat3, transformByMat3 } from './geometry.js';

export function drawText(ctx, o, texts) {
  if (typeof o.text !== 'string' || o.text === '') return;
  const entry = texts.lookup(o);
  if (!entry) return;
  const alpha = (o.color >>> 24) & 0xff;
  const moved = hasMat3(o);
  if (moved) {
    ctx.save();
    transformByMat3(ctx, o.mat3);
  }
  ctx.globalAlpha = alpha / 255;
  ctx.drawImage(entry.image, o.x + entry.dx, o.y + entry.dy);
  ctx.globalAlpha = 1;
  if (moved) ctx.restore();
}
