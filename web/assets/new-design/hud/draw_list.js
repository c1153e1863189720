// One draw list (the screen's order or an offscreen buffer's), back to front.
import { T, NO_SLOT } from './object_types.js';
import { enterClip, hasArea, isClipObject, outlineClip } from './clip.js';
import { drawArc, drawEllipse, drawPicture, drawPoints, drawRect } from './draw_2d.js';
import { drawBillboard, drawLine3d, drawMesh, drawPoint3d } from './draw_3d.js';
import { drawText } from './draw_text.js';

/**
 * @typedef {object} DrawEnv
 * @property {object} doc        the scene document
 * @property {boolean} clipping  clip objects apply (else they are outlined)
 * @property {import('./textures.js').Textures} textures
 * @property {import('./text_images.js').TextImages} texts
 * @property {import('./batch.js').PathBatch} batch  shapes waiting to be painted together
 */

export function drawObject(ctx, o, env) {
  if (o.worldClippedOut || (o.color >>> 24) === 0) return;
  const textured = o.textureSlot !== undefined && o.textureSlot !== NO_SLOT;
  const source = textured ? env.textures.sourceFor(o) : null;
  // a textured object waits for its picture rather than flashing its plain colour
  if (textured && !source && o.type !== T.TEXT) return;
  const { batch } = env;
  if (source && Array.isArray(o.projectedBillboard) && o.projectedBillboard.length === 4) {
    batch.flush();
    drawBillboard(ctx, o, source);
    return;
  }
  switch (o.type) {
    case T.TEXT:
      break;
    case T.ELLIPSE:
    case T.ELLIPSE_FILLED:
      drawEllipse(ctx, o, source, batch);
      break;
    case T.ARC:
      drawArc(ctx, o, batch);
      break;
    case T.PATH:
    case T.POLY_TRI:
    case T.POLY_STRIP:
    case T.POLY_FAN:
      drawPoints(ctx, o, source, batch);
      break;
    case T.POINT_3D:
      batch.flush();
      drawPoint3d(ctx, o);
      break;
    case T.LINE_3D:
      batch.flush();
      drawLine3d(ctx, o, env.doc);
      break;
    case T.MESH_3D:
      batch.flush();
      drawMesh(ctx, o, source, env.doc);
      break;
    case T.LIGHT_3D:
      return;
    default:
      if (source) drawPicture(ctx, o, source, batch);
      else if (o.type === T.RECT || o.type === T.RECT_FILLED) drawRect(ctx, o, batch);
  }
  // a label set on any flat object is drawn over it
  if (o.text) {
    batch.flush();
    drawText(ctx, o, env.texts);
  }
}

export function drawList(ctx, order, env) {
  const objects = env.doc.objects;
  const { batch } = env;
  let clipped = false;
  for (let i = 0; i < order.length; i++) {
    const o = objects[order[i]];
    if (o === undefined) continue;
    if (!isClipObject(o)) {
      drawObject(ctx, o, env);
      continue;
    }
    batch.flush();
    if (clipped) {
      ctx.restore();
      clipped = false;
    }
    if (!hasArea(o)) continue;
    if (env.clipping) {
      enterClip(ctx, o);
      clipped = true;
    } else {
      outlineClip(ctx, o);
    }
  }
  batch.flush();
  if (clipped) ctx.restore();
}
