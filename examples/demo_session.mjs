// Records the demo session: a scripted phone draws a small HUD on a fresh simulator, and
// the command log the simulator wrote of it becomes examples/demo_session.txt.
//
//   node examples/demo_session.mjs [output]      (needs build/bin/ostrel-sim, or SIM_BIN)
//
// The HUD shows text in both stock fonts, outlined and filled shapes, a polyline, an
// uploaded image, animators (moving, sweeping, pulsing, growing) and a lit, turning cube.
import fs from 'node:fs';
import path from 'node:path';
import { startSim, REPO_ROOT } from '../tests/e2e/lib/sim.js';
import { connectPhone, waitGreeting } from '../tests/e2e/lib/phone.js';
import { barrier } from '../tests/e2e/lib/checks.js';
import { encodePng } from '../tests/e2e/lib/png.js';
import { sleep } from '../tests/e2e/lib/util.js';
import * as P from '../tests/e2e/lib/protocol.js';

const T = P.OBJ_TYPE;
const A = P.ANIM_FLAG;
const ANIM = { X: 1, W: 3, ALPHA: 5, A1: 12, MAT_RY: 23, MAT_RX: 22 };

const IMAGE_CACHE_SLOT = 3;
const IMAGE_TEXTURE_SLOT = 20;

// Object ids, so the demo's test can find them again.
export const DEMO_IDS = Object.freeze({
  TITLE: 1, SUBTITLE: 2, REC_DOT: 3, REC_TEXT: 4, CARD: 5, HEADING: 6, SPEED: 7, BAR_BACK: 8, BAR: 9,
  ARC: 10, ARC_LABEL: 11, SPARKLINE: 12, IMAGE: 13, SLIDER: 14, LIGHT: 20, CUBE: 21,
});
const ID = DEMO_IDS;

/** A 32 x 32 compass rose: a ring, a red north needle and a white south needle. */
function compassPng() {
  const size = 32;
  const samples = [];
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const dx = x + 0.5 - size / 2;
      const dy = y + 0.5 - size / 2;
      const r = Math.hypot(dx, dy);
      let rgba = [0, 0, 0, 0];
      if (r > 13 && r < 15.5) rgba = [0, 200, 255, 255];
      else if (Math.abs(dx) < 3 - Math.abs(dy) / 4 && dy < 0 && r < 12) rgba = [255, 60, 60, 255];
      else if (Math.abs(dx) < 3 - Math.abs(dy) / 4 && dy >= 0 && r < 12) rgba = [240, 240, 240, 255];
      samples.push(...rgba);
    }
  }
  return encodePng({ width: size, height: size, colorType: 6, samples });
}

/** A cube of edge 2s centred on the origin: 8 corners, 12 triangles wound outward. */
function cube(s) {
  const vertices = [
    -s, -s, -s, s, -s, -s, s, s, -s, -s, s, -s,
    -s, -s, s, s, -s, s, s, s, s, -s, s, s,
  ];
  const indices = [
    4, 5, 6, 4, 6, 7, // front
    1, 0, 3, 1, 3, 2, // back
    0, 4, 7, 0, 7, 3, // left
    5, 1, 2, 5, 2, 6, // right
    7, 6, 2, 7, 2, 3, // top
    0, 1, 5, 0, 5, 4, // bottom
  ];
  return { vertices, indices };
}

const text = (id, x, y, value, { font = 0, color = 0xffffffff, scale = 1 } = {}) => [
  P.addObject(T.TEXT, id), P.setXY(id, x, y), P.setText(id, value, { fontSlot: font, scale }), P.setColor(id, color),
];

// Each step is one phone packet (or one compressed block) sent after a short pause, so the
// replay builds the HUD up the way the phone drew it.
function steps() {
  return [
    { pause: 0, commands: [P.setSessionParam({ tickMs: 45 })] },
    {
      pause: 300,
      commands: [
        ...text(ID.TITLE, 24, 20, 'Ostrel HUD', { font: 1, color: 0xff00d8ff }),
        ...text(ID.SUBTITLE, 26, 72, 'Demo session, replayed from a log', { color: 0xffc8d2e0 }),
      ],
    },
    {
      pause: 400,
      commands: [
        P.addObject(T.ELLIPSE_FILLED, ID.REC_DOT), P.setXY(ID.REC_DOT, 562, 38), P.setRadial(ID.REC_DOT, 7, 7),
        P.setColor(ID.REC_DOT, 0xffff3040),
        ...text(ID.REC_TEXT, 576, 24, 'LIVE', { color: 0xffff3040 }),
      ],
    },
    {
      pause: 400,
      commands: [
        P.addObject(T.RECT, ID.CARD), P.setXY(ID.CARD, 20, 118), P.setRect(ID.CARD, 300, 150, { radius: 14 }),
        P.setPen(ID.CARD, { size: 2 }), P.setColor(ID.CARD, 0xff4a6a90),
        ...text(ID.HEADING, 40, 128, 'Heading 271\u00b0', { font: 1, color: 0xffffffff }),
        ...text(ID.SPEED, 42, 184, 'Walking \u00b7 4.2 km/h \u00b7 12 min', { color: 0xffa0e0a0 }),
        P.addObject(T.RECT_FILLED, ID.BAR_BACK), P.setXY(ID.BAR_BACK, 40, 228), P.setRect(ID.BAR_BACK, 260, 14, { radius: 7 }),
        P.setColor(ID.BAR_BACK, 0xff1c2838),
        P.addObject(T.RECT_FILLED, ID.BAR), P.setXY(ID.BAR, 40, 228), P.setRect(ID.BAR, 40, 14, { radius: 7 }),
        P.setColor(ID.BAR, 0xff30d080),
      ],
    },
    {
      pause: 400,
      commands: [
        P.addObject(T.ARC, ID.ARC), P.setXY(ID.ARC, 560, 150), P.setRadial(ID.ARC, 40, 40, { a0: 0, a1: 90 }),
        P.setPen(ID.ARC, { size: 8 }), P.setColor(ID.ARC, 0xffffb020),
        ...text(ID.ARC_LABEL, 542, 134, 'GPS', { color: 0xffffb020 }),
      ],
    },
    {
      pause: 400,
      commands: [
        P.addObject(T.PATH, ID.SPARKLINE), P.setXY(ID.SPARKLINE, 24, 330),
        P.setPoints(ID.SPARKLINE, [[0, 30], [40, 10], [80, 24], [120, 0], [160, 18], [200, 6], [240, 28], [280, 12]]),
        P.setPen(ID.SPARKLINE, { size: 3 }), P.setColor(ID.SPARKLINE, 0xff60a0ff),
        P.addObject(T.RECT_FILLED, ID.SLIDER), P.setXY(ID.SLIDER, 24, 376), P.setRect(ID.SLIDER, 16, 8, { radius: 4 }),
        P.setColor(ID.SLIDER, 0xffffffff),
      ],
    },
    { pause: 400, upload: true },
    {
      pause: 200,
      commands: [
        P.addObject(T.RECT_FILLED, ID.IMAGE), P.setXY(ID.IMAGE, 548, 300), P.setRect(ID.IMAGE, 72, 72),
        P.setTexture(ID.IMAGE, IMAGE_TEXTURE_SLOT), P.setColor(ID.IMAGE, 0xffffffff),
      ],
    },
    {
      pause: 400,
      compressed: true,
      commands: [
        P.addObject(T.LIGHT_3D, ID.LIGHT), P.setVec(ID.LIGHT, 1, [0.6, 0.8, 0.2]),
        P.addObject(T.MESH_3D, ID.CUBE),
        P.setGeometry(ID.CUBE, { light: ID.LIGHT, ...cube(0.015) }),
        P.setMatrix(ID.CUBE, [1, 0, 0, 0.087, 0, 1, 0, -0.02, 0, 0, 1, -1, 0, 0, 0, 1], P.MAT_FLAG.M4X4),
        P.setColor(ID.CUBE, 0xff40c0ff),
      ],
    },
    {
      pause: 500,
      compressed: true,
      commands: [
        P.setAnimator(ID.CUBE, 1, ANIM.MAT_RY, { delta: 1.2 }),
        P.setAnimator(ID.CUBE, 2, ANIM.MAT_RX, { delta: 0.5 }),
        P.setAnimator(ID.ARC, 3, ANIM.A1, { flags: A.REPEAT, delta: 4, limit: 360 }),
        P.setAnimator(ID.BAR, 4, ANIM.W, { flags: A.REPEAT_BACK, delta: 2, limit: 260 }),
        P.setAnimator(ID.SLIDER, 5, ANIM.X, { flags: A.LIMIT_DELTA | A.REPEAT_BACK, delta: 3, limit: 264 }),
        P.setAnimator(ID.REC_DOT, 6, ANIM.ALPHA, { flags: A.REPEAT_BACK, delta: -6, limit: 60 }),
      ],
    },
    { pause: 1500, commands: [P.setText(ID.SPEED, 'Walking \u00b7 4.4 km/h \u00b7 13 min'), P.setColor(ID.ARC_LABEL, 0xff30d080)] },
  ];
}

async function uploadImage(phone) {
  const from = phone.mark();
  const flags = P.cacheFlags(IMAGE_CACHE_SLOT, P.CACHE_TYPE.IMAGE);
  await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, P.withCrc(compassPng()), { flags, chunkSize: 180 }));
  await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
  await phone.send(P.cacheActive(IMAGE_CACHE_SLOT, P.CACHE_TYPE.IMAGE, 1, IMAGE_TEXTURE_SLOT));
  await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.CACHE_ACTIVE });
}

/** Draws the demo HUD through a connected phone. */
export async function playDemo(phone) {
  const zlib = new P.ZlibStream();
  try {
    for (const step of steps()) {
      await sleep(step.pause);
      if (step.upload) await uploadImage(phone);
      else if (step.compressed) await phone.sendAll(await zlib.blocks(step.commands));
      else await phone.send(P.concat(...step.commands));
    }
    await barrier(phone);
  } finally {
    zlib.close();
  }
}

/** The log file the simulator wrote in dir with the most lines. */
function longestLog(dir) {
  const logs = path.join(dir, 'logs');
  const files = fs.readdirSync(logs).filter((name) => name.endsWith('.txt'));
  const lines = (name) => fs.readFileSync(path.join(logs, name), 'utf8').split('\n').filter(Boolean).length;
  const best = files.sort((a, b) => lines(b) - lines(a))[0];
  if (!best) throw new Error(`the simulator wrote no log in ${logs}`);
  return path.join(logs, best);
}

async function main() {
  const output = path.resolve(process.argv[2] ?? path.join(REPO_ROOT, 'examples', 'demo_session.txt'));
  const sim = await startSim();
  let phone;
  try {
    phone = await connectPhone(sim);
    await waitGreeting(phone);
    await playDemo(phone);
    await phone.close();
    phone = null;
    const log = longestLog(sim.cwd);
    fs.copyFileSync(log, output);
    const count = fs.readFileSync(output, 'utf8').split('\n').filter(Boolean).length;
    console.log(`Recorded ${count} commands to ${output}`);
  } finally {
    await phone?.close();
    await sim.stop();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  main().catch((err) => {
    console.error(err);
    process.exit(1);
  });
}
