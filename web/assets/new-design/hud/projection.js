// Client-side projection for what the snapshot leaves to the page: 3D lines and textured
// meshes that the server marks "meshClientProject". Same conventions as the simulator:
// row-major 4 x 4 matrices, column vectors, display mapping onto 640 x 400.

const FRUSTUM = { top: 0.0996471, bottom: -0.0951447, left: -0.156296, right: 0.150819 };
const NEAR = 0.01;
const FAR = 100.0;
const MIN_W = 0.0001;

function frustumMatrix({ top, bottom, left, right }, near, far) {
  const dx = 1 / (right - left);
  const dy = 1 / (top - bottom);
  const dz = 1 / (far - near);
  return [
    2 * dx, 0, (right + left) * dx, 0,
    0, 2 * dy, (top + bottom) * dy, 0,
    0, 0, -(far + near) * dz, -2 * far * near * dz,
    0, 0, -1, 0,
  ];
}

/** Head-locked content is projected without the view (no head rotation, no eye offset). */
const PROJECTION = frustumMatrix(FRUSTUM, NEAR, FAR);

export function mul44(a, b) {
  const out = new Array(16);
  for (let r = 0; r < 4; r++) {
    for (let c = 0; c < 4; c++) {
      out[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
    }
  }
  return out;
}

/** Model-view-projection of an object, from the document's view-projection. */
export function mvpOf(o, vpMatrix) {
  const base = o.noViewMat ? PROJECTION : vpMatrix;
  return Array.isArray(o.modelMatrix) && o.modelMatrix.length === 16 ? mul44(base, o.modelMatrix) : base;
}

/** Clip-space point of vertex i of a flat x, y, z list, written into out (x, y, z, w). */
export function clipPoint(m, verts, i, out) {
  const x = verts[3 * i];
  const y = verts[3 * i + 1];
  const z = verts[3 * i + 2];
  out[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
  out[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
  out[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
  out[3] = m[12] * x + m[13] * y + m[14] * z + m[15];
  return out;
}

export function clipMask([x, y, z, w]) {
  return (x < -w ? 1 : 0) | (x > w ? 2 : 0) | (y < -w ? 4 : 0) | (y > w ? 8 : 0) | (z < -w ? 16 : 0);
}

export const inFront = (clip) => clip[3] > MIN_W;

/** Display pixel of a clip-space point, relative to the viewport origin (vx, vy). */
export function toScreen(clip, vx, vy, out) {
  out[0] = 320 + (320 * clip[0]) / clip[3] - vx;
  out[1] = 200 - (200 * clip[1]) / clip[3] - vy;
  return out;
}
