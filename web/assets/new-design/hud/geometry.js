// Object-space helpers shared by the draw functions.
//
// An object's "mat3" is a row-major 3 x 3 transform of display coordinates. Canvas
// transforms are affine, so shapes drawn by the canvas use its affine part; point lists
// are mapped one by one with the full matrix, perspective divide included.

export const hasMat3 = (o) => Array.isArray(o.mat3) && o.mat3.length === 9;

/** Apply the affine part of a row-major 3 x 3 matrix to the context. */
export function transformByMat3(ctx, m) {
  ctx.transform(m[0], m[3], m[1], m[4], m[2], m[5]);
}

/** Map (x, y) through m into out; the divide is skipped when w is 0 or 1. */
export function mapThrough(m, x, y, out) {
  const w = m[6] * x + m[7] * y + m[8];
  const nx = m[0] * x + m[1] * y + m[2];
  const ny = m[3] * x + m[4] * y + m[5];
  if (w === 0 || w === 1) {
    out[0] = nx;
    out[1] = ny;
  } else {
    out[0] = nx / w;
    out[1] = ny / w;
  }
  return out;
}

/** Clamp a corner radius to what a w x h box can hold. */
export const cornerRadius = (r, w, h) => Math.max(0, Math.min(r, w / 2, h / 2));

/** The sprite rectangle of a picture: the object's "sprite" when it is set, else all of it. */
export function spriteOf(o, source) {
  const s = o.sprite;
  if (Array.isArray(s) && s.length === 4 && s[2] > 0 && s[3] > 0) return s;
  return [0, 0, source.width, source.height];
}
