// Pen of outlines and lines. The glasses store the pen shape and line style as small
// numbers without telling the viewer how to draw them; this is our reading of them.

const SHAPES = [
  { cap: 'round', join: 'round' },
  { cap: 'square', join: 'miter' },
  { cap: 'butt', join: 'bevel' },
];
const SOLID = [];

/** Set stroke width, caps and dashes for the object; returns the width. */
export function usePen(ctx, o) {
  const width = o.penSize > 0 ? o.penSize : 1;
  const shape = SHAPES[o.penShape] ?? SHAPES[0];
  ctx.lineWidth = width;
  ctx.lineCap = shape.cap;
  ctx.lineJoin = shape.join;
  if (o.lineStyle === 1) ctx.setLineDash([3 * width, 2 * width]);
  else if (o.lineStyle === 2) ctx.setLineDash([0.01, 2 * width]);
  else ctx.setLineDash(SOLID);
  return width;
}
