// Known HUD scenes a scripted phone draws, shared by the tests that look at the HUD: the
// dashboard's canvas in Chromium and the simulator's own picture of it.
import assert from 'node:assert/strict';
import * as P from './protocol.js';
import { encodePng } from './png.js';
import { barrier } from './checks.js';

const T = P.OBJ_TYPE;

export const TEXTURE_CACHE_SLOT = 3;
export const TEXTURE_SLOT = 20;
// 2 x 2 texels: red, green / blue, white
export const texturePng = encodePng({
  width: 2, height: 2, colorType: 6,
  samples: [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255],
});

/** Upload an image into a cache slot and bind it to a texture slot. */
export async function uploadImage(phone, png, cacheSlot = TEXTURE_CACHE_SLOT, textureSlot = TEXTURE_SLOT) {
  const from = phone.mark();
  const flags = P.cacheFlags(cacheSlot, P.CACHE_TYPE.IMAGE);
  await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, P.withCrc(png), { flags, chunkSize: 180 }));
  const upload = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
  assert.equal(upload.error, 0, `image upload to cache slot ${cacheSlot}`);
  await phone.send(P.cacheActive(cacheSlot, P.CACHE_TYPE.IMAGE, 1, textureSlot));
  const bind = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.CACHE_ACTIVE });
  assert.equal(bind.error, 0, `binding cache slot ${cacheSlot} to texture ${textureSlot}`);
}

/** Send the commands and wait until the simulator has applied them. */
export async function draw(phone, commands) {
  await phone.sendAll(commands);
  await barrier(phone);
}

// An opaque cyan text at twice the font's size, and a white one at half opacity.
export const TEXTS = [
  { id: 4, x: 420, y: 160, text: 'HUD 42', scale: 2, color: 0xff00ffff },
  { id: 7, x: 420, y: 222, text: 'dim 7', scale: 1, color: 0x80ffffff },
];
const textCommands = ({ id, x, y, text, scale, color }) => [
  P.addObject(T.TEXT, id), P.setXY(id, x, y), P.setText(id, text, { fontSlot: 0, scale }), P.setColor(id, color),
];

/** Shapes, texts in both opacities and the uploaded texture (needs uploadImage first). */
export const BASIC_SCENE = [
  P.addObject(T.RECT_FILLED, 1), P.setXY(1, 40, 40), P.setRect(1, 120, 80), P.setColor(1, 0xffff0000),
  P.addObject(T.ELLIPSE, 2), P.setXY(2, 300, 80), P.setRadial(2, 60, 40), P.setPen(2, { size: 6 }), P.setColor(2, 0xff00ff00),
  P.addObject(T.PATH, 3), P.setXY(3, 40, 200), P.setPoints(3, [[0, 0], [100, 60], [200, 0]]), P.setPen(3, { size: 8 }),
  P.setColor(3, 0xffffff00),
  ...TEXTS.flatMap(textCommands),
  P.addObject(T.RECT_FILLED, 5), P.setXY(5, 480, 280), P.setRect(5, 80, 80), P.setTexture(5, TEXTURE_SLOT), P.setColor(5, 0xffffffff),
  P.addObject(T.RECT_FILLED, 6), P.setXY(6, 40, 320), P.setRect(6, 60, 40), P.setColor(6, 0x80ffffff),
];

/**
 * Clip regions, round masks, arcs, dashed and dotted pens, triangle lists, gradients,
 * 2D matrices, centred text and a label over a textured box.
 */
export const PAINT_SCENE = [
  P.addObject(T.CLIP, 100), P.setXY(100, 20), P.setRect(100, 200, 120),
  P.addObject(T.ELLIPSE_FILLED, 101), P.setXY(101, 120, 80), P.setRadial(101, 130, 70),
  P.setColor(101, 0xff2080ff),
  P.addObject(T.MASK_ROUND, 102), P.setXY(102, 260, 20), P.setRect(102, 140, 120, { radius: 30 }),
  P.addObject(T.RECT_FILLED, 103), P.setXY(103, 240, 0), P.setRect(103, 200, 200), P.setColor(103, 0xffff8000),
  P.setGrad(103, { color2: 0xff0040ff, angle: 45 }),
  P.addObject(T.CLIP, 104), P.setXY(104, 0, 0), P.setRect(104, 0, 0),
  P.addObject(T.ARC, 105), P.setXY(105, 520, 80), P.setRadial(105, 60, 45, { a0: 200, a1: 340 }), P.setPen(105, { size: 10 }),
  P.setColor(105, 0xffffd000),
  P.addObject(T.ARC, 106), P.setXY(106, 520, 80), P.setRadial(106, 30, 30, { a0: 90, a1: -60 }), P.setPen(106, { size: 4, shape: 2 }),
  P.setColor(106, 0xff00ffc0),
  P.addObject(T.RECT, 107), P.setXY(107, 20, 170), P.setRect(107, 180, 90, { radius: 12 }), P.setPen(107, { size: 3, style: 1 }),
  P.setColor(107, 0xffe0e0e0),
  P.addObject(T.PATH, 108), P.setXY(108, 220, 180), P.setPoints(108, [[0, 0], [60, 70], [120, 10], [180, 60]]),
  P.setPen(108, { size: 5, style: 2 }), P.setColor(108, 0xff80ff80),
  P.addObject(T.POLY_STRIP, 109), P.setXY(109, 430, 170), P.setPoints(109, [[0, 0], [40, 80], [80, 0], [120, 80], [160, 0]]),
  P.setColor(109, 0xc0ff40a0),
  P.addObject(T.POLY_FAN, 110), P.setXY(110, 80, 330), P.setPoints(110, [[0, 0], [50, 0], [35, 35], [0, 50], [-35, 35], [-50, 0]]),
  P.setColor(110, 0xff40ffff), P.setGrad(110, { color2: 0xff4000ff, flags: 1 }),
  P.addObject(T.RECT_FILLED, 111), P.setXY(111, 180, 300), P.setRect(111, 60, 40), P.setColor(111, 0xffffffff),
  P.setMatrix(111, [0.866, -0.5, 60, 0.5, 0.866, -80]),
  P.addObject(T.TEXT, 112), P.setXY(112, 420, 300), P.setText(112, 'Centre 12', { fontSlot: 1, align: 1 }),
  P.setColor(112, 0xffffffff),
  P.addObject(T.RECT_FILLED, 113), P.setXY(113, 540, 300), P.setRect(113, 80, 80, { radius: 16 }), P.setTexture(113, TEXTURE_SLOT),
  P.setColor(113, 0xc0ffffff),
  P.addObject(T.TEXT, 114), P.setXY(114, 580, 380), P.setText(114, 'tex', { fontSlot: 0, align: 2 }), P.setColor(114, 0xffffff00),
];

/** A lit cube, world points and lines, a camera-facing sprite and an offscreen buffer shown on a box. */
export function worldScene() {
  const s = 0.02;
  const vertices = [-s, -s, -s, s, -s, -s, s, s, -s, -s, s, -s, -s, -s, s, s, -s, s, s, s, s, -s, s, s];
  const indices = [4, 5, 6, 4, 6, 7, 1, 0, 3, 1, 3, 2, 0, 4, 7, 0, 7, 3, 5, 1, 2, 5, 2, 6, 7, 6, 2, 7, 2, 3, 0, 1, 5, 0, 5, 4];
  const buffer = 0xfff1; // offscreen buffer 0
  return [
    P.addObject(T.LIGHT_3D, 200), P.setVec(200, 1, [0.6, 0.8, 0.2]),
    P.addObject(T.MESH_3D, 201), P.setGeometry(201, { light: 200, vertices, indices }),
    P.setMatrix(201, [0.8, 0, 0.6, -0.03, 0.2, 0.95, -0.27, 0.0, -0.57, 0.3, 0.76, -1, 0, 0, 0, 1], P.MAT_FLAG.M4X4),
    P.setColor(201, 0xff40c0ff),
    P.addObject(T.POINT_3D, 202), P.setVec(202, 0, [0.06, 0.04, -1]), P.setPen(202, { size: 9 }), P.setColor(202, 0xffff4040),
    P.addObject(T.LINE_3D, 203), P.setGeometry(203, { vertices: [-0.12, -0.06, -1, 0.1, -0.07, -1.2, 0.1, 0.05, -1.4] }),
    P.setPen(203, { size: 3 }), P.setColor(203, 0xffffff00),
    P.addObject(T.RECT_FILLED, 204), P.setVec(204, 2, [-0.08, 0.05, -1], [0.05, 0.05]), P.setTexture(204, TEXTURE_SLOT),
    P.setColor(204, 0xffffffff),
    P.userTexture(40, { target: 0, w: 64, h: 32 }),
    P.addObject(T.RECT_FILLED, 210, buffer), P.setXY(210, 4, 4), P.setRect(210, 30, 24), P.setColor(210, 0xff00ff00),
    P.addObject(T.ELLIPSE_FILLED, 211, 210), P.setXY(211, 46, 16), P.setRadial(211, 12, 12), P.setColor(211, 0xffff00ff),
    P.addObject(T.RECT_FILLED, 205), P.setXY(205, 440, 280), P.setRect(205, 160, 80), P.setTexture(205, 40),
    P.setColor(205, 0xffffffff),
  ];
}
