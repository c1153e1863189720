// Screen box of an object, for the focus highlight and for picking objects on the HUD.
import { T } from './object_types.js';

function boxOfPoints(points, dx, dy) {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const [x, y] of points) {
    minX = Math.min(minX, x + dx);
    maxX = Math.max(maxX, x + dx);
    minY = Math.min(minY, y + dy);
    maxY = Math.max(maxY, y + dy);
  }
  return minX <= maxX ? { x: minX, y: minY, w: maxX - minX, h: maxY - minY } : null;
}

/** {x, y, w, h} in HUD pixels, or null when the object covers nothing we can point at. */
export function boundsOf(o, texts) {
  switch (o.type) {
    case T.ELLIPSE:
    case T.ELLIPSE_FILLED:
    case T.ARC: {
      const ry = o.ry > 0 ? o.ry : o.rx;
      return o.rx > 0 ? { x: o.x - o.rx, y: o.y - ry, w: 2 * o.rx, h: 2 * ry } : null;
    }
    case T.PATH:
    case T.POLY_TRI:
    case T.POLY_STRIP:
    case T.POLY_FAN:
      return Array.isArray(o.points) ? boxOfPoints(o.points, o.x, o.y) : null;
    case T.TEXT: {
      const entry = typeof o.text === 'string' && o.text ? texts.lookup(o) : null;
      return entry ? { x: o.x + entry.dx, y: o.y + entry.dy, w: entry.width, h: entry.height } : null;
    }
    case T.MESH_3D:
      return Array.isArray(o.projectedMeshTriangles) ? boxOfPoints(o.projectedMeshTriangles.flatMap((t) => t.slice(0, 3)), 0, 0) : null;
    case T.POINT_3D:
    case T.LINE_3D:
    case T.LIGHT_3D:
      if (Array.isArray(o.projectedBillboard)) return boxOfPoints(o.projectedBillboard, 0, 0);
      return Array.isArray(o.projectedVec) ? { x: o.projectedVec[0] - 4, y: o.projectedVec[1] - 4, w: 8, h: 8 } : null;
    default:
      return o.w > 0 && o.h > 0 ? { x: o.x, y: o.y, w: o.w, h: o.h } : null;
  }
}
