// Fill of a shape: the object's texture when it has one, else its gradient, else its
// colour. The gradient fields are stored by the glasses without a defined look; here a
// gradient runs from the object's colour to "color2" along "angle" degrees (0 = left to
// right), over "size" pixels from the start edge (the whole shape when 0); flag bit 0
// makes it radial from the centre.
import { argbCss } from '../core/argb.js';

const RADIAL = 0x01;

function gradientFor(ctx, o, x, y, w, h) {
  const { size, color2, flags, angle } = o.grad;
  const cx = x + w / 2;
  const cy = y + h / 2;
  const from = argbCss(o.color);
  const to = argbCss(color2);
  if (flags & RADIAL) {
    const radius = size > 0 ? size : Math.max(w, h) / 2;
    const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, Math.max(radius, 0.001));
    g.addColorStop(0, from);
    g.addColorStop(1, to);
    return g;
  }
  const rad = (angle * Math.PI) / 180;
  const ux = Math.cos(rad);
  const uy = Math.sin(rad);
  const half = (Math.abs(w * ux) + Math.abs(h * uy)) / 2;
  const g = ctx.createLinearGradient(cx - ux * half, cy - uy * half, cx + ux * half, cy + uy * half);
  const span = 2 * half;
  g.addColorStop(0, from);
  g.addColorStop(size > 0 && span > 0 ? Math.min(1, size / span) : 1, to);
  return g;
}

/**
 * Fill style for a shape whose box is (x, y, w, h). A texture is stretched over the box,
 * or, with a texture matrix, mapped from texture pixels to the object's own coordinates.
 */
export function fillFor(ctx, o, source, x, y, w, h, textureMatrix) {
  if (source) {
    const pattern = ctx.createPattern(source, 'no-repeat');
    const m = textureMatrix;
    pattern.setTransform(m
      ? new DOMMatrix([m[0], m[3], m[1], m[4], m[2] + o.x, m[5] + o.y])
      : new DOMMatrix([w / source.width, 0, 0, h / source.height, x, y]));
    return pattern;
  }
  if (o.grad) return gradientFor(ctx, o, x, y, w, h);
  return argbCss(o.color);
}
