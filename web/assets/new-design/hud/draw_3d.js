// World content, mostly projected by the simulator already: points ("projectedVec"),
// camera-facing sprites ("projectedBillboard"), flat-shaded mesh triangles
// ("projectedMeshTriangles"). 3D lines, and textured meshes the simulator could not place,
// are projected here from the document's view-projection.
import { argbCss, shadedCss } from '../core/argb.js';
import { spriteOf } from './geometry.js';
import { usePen } from './pen.js';
import { clipMask, clipPoint, inFront, mvpOf, toScreen } from './projection.js';

const MIN_DOT = 1.5;
const NO_DASH = [];
const c0 = [0, 0, 0, 0];
const c1 = [0, 0, 0, 0];
const c2 = [0, 0, 0, 0];
const s0 = [0, 0];
const s1 = [0, 0];

/** A sprite picture on the four billboard corners (drawn by its affine part). */
export function drawBillboard(ctx, o, source) {
  const q = o.projectedBillboard;
  const [sx, sy, sw, sh] = spriteOf(o, source);
  // corner 2 is the sprite's top-left, 3 its top-right, 1 its bottom-left
  const [tlx, tly] = q[2];
  const a = (q[3][0] - tlx) / sw;
  const b = (q[3][1] - tly) / sw;
  const c = (q[1][0] - tlx) / sh;
  const d = (q[1][1] - tly) / sh;
  ctx.save();
  ctx.transform(a, b, c, d, tlx, tly);
  ctx.globalAlpha = ((o.color >>> 24) & 0xff) / 255;
  ctx.drawImage(source, sx, sy, sw, sh, 0, 0, sw, sh);
  ctx.restore();
}

export function drawPoint3d(ctx, o) {
  const p = o.projectedVec;
  if (!Array.isArray(p)) return;
  ctx.beginPath();
  ctx.arc(p[0], p[1], Math.max(MIN_DOT, o.penSize / 2), 0, 2 * Math.PI);
  ctx.fillStyle = argbCss(o.color);
  ctx.fill();
}

/** Segments between vertices: index pairs when given, else one line through them all. */
export function drawLine3d(ctx, o, doc) {
  const verts = o.vertices3d;
  if (!Array.isArray(verts) || verts.length < 6 || !Array.isArray(doc.vp_matrix)) return;
  const mvp = mvpOf(o, doc.vp_matrix);
  const idx = Array.isArray(o.indices3d) && o.indices3d.length >= 2 ? o.indices3d : null;
  const n = idx ? idx.length >> 1 : verts.length / 3 - 1;
  const { x: vx, y: vy } = doc.viewport;
  usePen(ctx, o);
  ctx.beginPath();
  for (let k = 0; k < n; k++) {
    const i = idx ? idx[2 * k] : k;
    const j = idx ? idx[2 * k + 1] : k + 1;
    if (3 * Math.max(i, j) + 2 >= verts.length) continue;
    clipPoint(mvp, verts, i, c0);
    clipPoint(mvp, verts, j, c1);
    if (!inFront(c0) || !inFront(c1) || (clipMask(c0) & clipMask(c1)) !== 0) continue;
    toScreen(c0, vx, vy, s0);
    toScreen(c1, vx, vy, s1);
    ctx.moveTo(s0[0], s0[1]);
    ctx.lineTo(s1[0], s1[1]);
  }
  ctx.strokeStyle = argbCss(o.color);
  ctx.stroke();
}

function texturedTriangle(ctx, source, p, uv, shade) {
  const [x0, y0] = p[0];
  const [x1, y1] = p[1];
  const [x2, y2] = p[2];
  const w = source.width;
  const h = source.height;
  const u0 = uv[0] * w;
  const v0 = uv[1] * h;
  const u1 = uv[2] * w;
  const v1 = uv[3] * h;
  const u2 = uv[4] * w;
  const v2 = uv[5] * h;
  const det = (u1 - u0) * (v2 - v0) - (u2 - u0) * (v1 - v0);
  if (det === 0) return;
  const a = ((x1 - x0) * (v2 - v0) - (x2 - x0) * (v1 - v0)) / det;
  const b = ((y1 - y0) * (v2 - v0) - (y2 - y0) * (v1 - v0)) / det;
  const c = ((x2 - x0) * (u1 - u0) - (x1 - x0) * (u2 - u0)) / det;
  const d = ((y2 - y0) * (u1 - u0) - (y1 - y0) * (u2 - u0)) / det;
  ctx.save();
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.lineTo(x2, y2);
  ctx.closePath();
  ctx.clip();
  ctx.save();
  ctx.transform(a, b, c, d, x0 - a * u0 - c * v0, y0 - b * u0 - d * v0);
  ctx.drawImage(source, 0, 0);
  ctx.restore();
  // black is transparent on the glasses, so darkening with black is the shade
  if (shade < 255) {
    ctx.fillStyle = `rgba(0,0,0,${1 - shade / 255})`;
    ctx.fill();
  }
  ctx.restore();
}

const uvBuf = [0, 0, 0, 0, 0, 0];
function uvsOf(uvs, i0, i1, i2) {
  uvBuf[0] = uvs[2 * i0];
  uvBuf[1] = uvs[2 * i0 + 1];
  uvBuf[2] = uvs[2 * i1];
  uvBuf[3] = uvs[2 * i1 + 1];
  uvBuf[4] = uvs[2 * i2];
  uvBuf[5] = uvs[2 * i2 + 1];
  return uvBuf;
}

// Triangles of a textured mesh the simulator left to the page: front faces first, and
// the other winding when every visible triangle faced away (a mesh wound the other way).
function clientTriangles(o, doc) {
  const verts = o.vertices3d;
  const vertexCount = Math.floor(verts.length / 3);
  const idx = Array.isArray(o.indices3d) && o.indices3d.length ? o.indices3d : Array.from({ length: vertexCount }, (_, i) => i);
  const mvp = mvpOf(o, doc.vp_matrix);
  const { x: vx, y: vy } = doc.viewport;
  const corners = [c0, c1, c2];
  const pass = (sign) => {
    const out = [];
    let rejected = 0;
    for (let t = 0; t + 2 < idx.length; t += 3) {
      let visible = true;
      let mask = ~0;
      for (let k = 0; k < 3 && visible; k++) {
        const v = idx[t + k];
        if (3 * v + 2 >= verts.length) visible = false;
        else {
          clipPoint(mvp, verts, v, corners[k]);
          visible = inFront(corners[k]);
          mask &= clipMask(corners[k]);
        }
      }
      if (!visible || mask !== 0) continue;
      const s = c0[0] * (c1[1] - c2[1]) + c1[0] * (c2[1] - c0[1]) + c2[0] * (c0[1] - c1[1]);
      if (sign * s <= 0) {
        rejected++;
        continue;
      }
      out.push([toScreen(c0, vx, vy, [0, 0]), toScreen(c1, vx, vy, [0, 0]), toScreen(c2, vx, vy, [0, 0]), 255, idx[t], idx[t + 1], idx[t + 2]]);
    }
    return { out, rejected };
  };
  const front = pass(1);
  return front.out.length || !front.rejected ? front.out : pass(-1).out;
}

export function drawMesh(ctx, o, source, doc) {
  let tris = o.projectedMeshTriangles;
  if (!Array.isArray(tris) && o.meshClientProject && Array.isArray(o.vertices3d) && Array.isArray(doc.vp_matrix)) {
    tris = clientTriangles(o, doc);
  }
  if (!Array.isArray(tris)) return;
  const uvs = source && Array.isArray(o.uvs3d) ? o.uvs3d : null;
  for (const tri of tris) {
    if (uvs) {
      texturedTriangle(ctx, source, tri, uvsOf(uvs, tri[4], tri[5], tri[6]), tri[3]);
      continue;
    }
    ctx.beginPath();
    ctx.moveTo(tri[0][0], tri[0][1]);
    ctx.lineTo(tri[1][0], tri[1][1]);
    ctx.lineTo(tri[2][0], tri[2][1]);
    ctx.closePath();
    const style = shadedCss(o.color, tri[3]);
    ctx.fillStyle = style;
    ctx.fill();
    // a hairline of the same colour hides the seams between neighbouring triangles
    ctx.strokeStyle = style;
    ctx.lineWidth = 0.5;
    ctx.setLineDash(NO_DASH);
    ctx.stroke();
  }
}
