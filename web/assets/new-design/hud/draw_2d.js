// Flat shapes: rectangles, ellipses, arcs and point lists.
//
// Our reading of the glasses' geometry, where the protocol leaves it open: a rectangle's
// (x, y) is its top-left corner; an ellipse or arc is centred on (x, y) with radii rx, ry
// (ry 0 = circle); arc angles are degrees, 0 at 3 o'clock, growing clockwise; point lists
// are relative to (x, y). Outlines are drawn inside the shape, so a 10 x 10 box with a
// 2-pixel pen still covers exactly 10 x 10 pixels. Bit 0 of the rectangle flags fills it.
import { argbCss } from '../core/argb.js';
import { T } from './object_types.js';
import { cornerRadius, hasMat3, mapThrough, spriteOf, transformByMat3 } from './geometry.js';
import { usePen } from './pen.js';
import { fillFor } from './paint.js';
import { FILL, STROKE } from './batch.js';

const RECT_FLAG_FILLED = 0x01;
const DEG = Math.PI / 180;
const FULL_TURN = 2 * Math.PI;
const pt = [0, 0];
const box = [0, 0, 0, 0];

const opaque = (o) => o.color >>> 24 === 0xff;

/**
 * Start the path of a shape. Plain opaque shapes join the batch (see batch.js); others
 * get a path of their own, moved by the affine part of "mat3", which end() paints.
 * Returns whether the shape is drawn on its own.
 */
function begin(ctx, o, batch, mode, style, matrix = hasMat3(o) ? o.mat3 : null) {
  if (opaque(o) && !matrix && typeof style === 'string') {
    batch.join(ctx, o, mode, style);
    return false;
  }
  batch.flush();
  ctx.save();
  if (matrix) transformByMat3(ctx, matrix);
  ctx.beginPath();
  if (mode === STROKE) usePen(ctx, o);
  return true;
}

function end(ctx, alone, mode, style) {
  if (!alone) return;
  if (mode === FILL) {
    ctx.fillStyle = style;
    ctx.fill();
  } else {
    ctx.strokeStyle = style;
    ctx.stroke();
  }
  ctx.restore();
}

/** A picture drawn into the object's box (its sprite's size when the box is empty). */
export function drawPicture(ctx, o, source, batch) {
  batch.flush();
  const [sx, sy, sw, sh] = spriteOf(o, source);
  const w = o.w > 0 ? o.w : sw;
  const h = o.h > 0 ? o.h : sh;
  ctx.save();
  if (hasMat3(o)) transformByMat3(ctx, o.mat3);
  if (o.rx > 0) {
    ctx.beginPath();
    ctx.roundRect(o.x, o.y, w, h, cornerRadius(o.rx, w, h));
    ctx.clip();
  }
  ctx.globalAlpha = ((o.color >>> 24) & 0xff) / 255;
  ctx.drawImage(source, sx, sy, sw, sh, o.x, o.y, w, h);
  ctx.restore();
}

function boxPath(ctx, x, y, w, h, r) {
  if (r > 0) ctx.roundRect(x, y, w, h, cornerRadius(r, w, h));
  else ctx.rect(x, y, w, h);
}

export function drawRect(ctx, o, batch) {
  const { x, y, w, h } = o;
  if (!(w > 0 && h > 0)) return;
  const pen = o.penSize > 0 ? o.penSize : 1;
  // a pen as wide as the box leaves no hole: the outline is the box
  if (o.type === T.RECT_FILLED || (o.flags & RECT_FLAG_FILLED) !== 0 || w <= pen || h <= pen) {
    const style = fillFor(ctx, o, null, x, y, w, h);
    const alone = begin(ctx, o, batch, FILL, style);
    boxPath(ctx, x, y, w, h, o.rx);
    end(ctx, alone, FILL, style);
    return;
  }
  const style = argbCss(o.color);
  const alone = begin(ctx, o, batch, STROKE, style);
  boxPath(ctx, x + pen / 2, y + pen / 2, w - pen, h - pen, o.rx - pen / 2);
  end(ctx, alone, STROKE, style);
}

function ellipsePath(ctx, x, y, rx, ry, a0, a1) {
  ctx.moveTo(x + rx * Math.cos(a0), y + ry * Math.sin(a0));
  ctx.ellipse(x, y, rx, ry, 0, a0, a1, a1 < a0);
}

export function drawEllipse(ctx, o, source, batch) {
  const rx = o.rx;
  const ry = o.ry > 0 ? o.ry : o.rx;
  if (!(rx > 0)) return;
  if (o.type === T.ELLIPSE_FILLED || source !== null) {
    const style = fillFor(ctx, o, source, o.x - rx, o.y - ry, 2 * rx, 2 * ry);
    const alone = begin(ctx, o, batch, FILL, style);
    ellipsePath(ctx, o.x, o.y, rx, ry, 0, FULL_TURN);
    end(ctx, alone, FILL, style);
    return;
  }
  const inset = (o.penSize > 0 ? o.penSize : 1) / 2;
  const style = argbCss(o.color);
  const alone = begin(ctx, o, batch, STROKE, style);
  ellipsePath(ctx, o.x, o.y, Math.max(rx - inset, 0.5), Math.max(ry - inset, 0.5), 0, FULL_TURN);
  end(ctx, alone, STROKE, style);
}

export function drawArc(ctx, o, batch) {
  const rx = o.rx;
  const ry = o.ry > 0 ? o.ry : o.rx;
  if (!(rx > 0) || o.a0 === o.a1) return;
  const inset = (o.penSize > 0 ? o.penSize : 1) / 2;
  const style = argbCss(o.color);
  const alone = begin(ctx, o, batch, STROKE, style);
  ellipsePath(ctx, o.x, o.y, Math.max(rx - inset, 0.5), Math.max(ry - inset, 0.5), o.a0 * DEG, o.a1 * DEG);
  end(ctx, alone, STROKE, style);
}

// Untextured point lists are moved by "mat3"; on a textured one the same matrix maps the
// texture onto the points (the glasses store a texture matrix there for these types).
function pointsPath(ctx, o, m, indices) {
  const pts = o.points;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let k = 0; k < indices.length; k++) {
    const i = indices[k];
    if (i < 0) {
      ctx.closePath();
      continue;
    }
    pt[0] = o.x + pts[i][0];
    pt[1] = o.y + pts[i][1];
    if (m) mapThrough(m, pt[0], pt[1], pt);
    if (k === 0 || indices[k - 1] < 0) ctx.moveTo(pt[0], pt[1]);
    else ctx.lineTo(pt[0], pt[1]);
    if (pt[0] < minX) minX = pt[0];
    if (pt[0] > maxX) maxX = pt[0];
    if (pt[1] < minY) minY = pt[1];
    if (pt[1] > maxY) maxY = pt[1];
  }
  box[0] = minX;
  box[1] = minY;
  box[2] = maxX - minX;
  box[3] = maxY - minY;
  return box;
}

// Vertex orders of the point-list types; -1 closes the current triangle.
const orderCache = new Map();
function vertexOrder(type, n) {
  const key = type * 65536 + n;
  let order = orderCache.get(key);
  if (order) return order;
  order = [];
  if (type === T.PATH) for (let i = 0; i < n; i++) order.push(i);
  else if (type === T.POLY_TRI) for (let i = 0; i + 2 < n; i += 3) order.push(i, i + 1, i + 2, -1);
  else if (type === T.POLY_STRIP) for (let i = 0; i + 2 < n; i++) order.push(i, i + 1, i + 2, -1);
  else for (let i = 1; i + 1 < n; i++) order.push(0, i, i + 1, -1);
  if (orderCache.size > 256) orderCache.clear();
  orderCache.set(key, order);
  return order;
}

export function drawPoints(ctx, o, source, batch) {
  if (!Array.isArray(o.points) || o.points.length < 2) return;
  const order = vertexOrder(o.type, o.points.length);
  if (order.length === 0) return;
  const m = hasMat3(o) ? o.mat3 : null;
  if (o.type === T.PATH) {
    const style = argbCss(o.color);
    // the points are mapped one by one, so the context stays untransformed
    const alone = begin(ctx, o, batch, STROKE, style, null);
    pointsPath(ctx, o, m, order);
    end(ctx, alone, STROKE, style);
    return;
  }
  // triangles of one list may wind either way; they are filled on their own so that
  // overlapping ones never cancel out in a shared path
  batch.flush();
  ctx.beginPath();
  const b = pointsPath(ctx, o, source ? null : m, order);
  ctx.fillStyle = fillFor(ctx, o, source, b[0], b[1], b[2], b[3], source ? m : null);
  ctx.globalAlpha = source ? ((o.color >>> 24) & 0xff) / 255 : 1;
  ctx.fill();
  ctx.globalAlpha = 1;
}
