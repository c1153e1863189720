// The glasses' binary link as the phone sees it: encoders of phone-to-glasses commands
// and decoders of glasses-to-phone packets into plain objects.
// All multi-byte fields are little-endian. Positions and sizes in "fx16" are reals
// encoded as signed 16-bit integers in units of 1/16.
import zlib from 'node:zlib';

// ---------------------------------------------------------------- vocabulary

/** Phone-to-glasses opcodes. */
export const OUT = Object.freeze({
  SYSTEM_INFO: 0x01,
  HANDSHAKE: 0x02,
  ENABLE_DEVICE: 0x03,
  SET_SESSION_PARAM: 0x04,
  UPLOAD_OTA: 0x05,
  OTA_START: 0x06,
  RTT: 0x07,
  ADD_OBJECT: 0x10,
  REMOVE_OBJECT: 0x11,
  SET_COLOR: 0x12,
  SET_XY: 0x13,
  SET_PEN: 0x14,
  SET_POINTS: 0x15,
  SET_TEXT: 0x16,
  SET_TEXTURE: 0x17,
  UPDATE_ANIMATORS: 0x18,
  SET_RECT: 0x19,
  SET_RADIAL: 0x1a,
  SET_GRAD: 0x1b,
  SET_ANIMATOR: 0x1c,
  SET_GEOMETRY: 0x1d,
  SET_MATRIX: 0x1e,
  SET_VEC: 0x1f,
  UPLOAD_CACHE: 0x20,
  CACHE_ACTIVE: 0x21,
  ZLIB: 0x22,
  UPLOAD_VIDEO: 0x23,
  UPLOAD_AUDIO: 0x24,
  USER_TEXTURE: 0x25,
  CAMERA_SNAP: 0x26,
  UPLOAD_OTA_V2: 0x27,
  PLAY_SOUND: 0x28,
  EYETRACKER_SNAP: 0x29,
  IPC_FLOW: 0x2e,
  SET_OBJECT_SCREEN: 0x2f,
});

/** Glasses-to-phone opcodes. 0x07 is the RTT echo, which has no constant of its own. */
export const IN = Object.freeze({
  TICK: 0x01,
  STATUS_ACK: 0x02,
  SYSTEM_STATUS: 0x03,
  SYSTEM_STATUS_TINY: 0x04,
  CACHE_STATUS: 0x05,
  INPUT_EVENT: 0x06,
  RTT_ECHO: 0x07,
  SENSOR_EVENT: 0x08,
  DOWNLOAD_MIC1: 0x09,
  SYSTEM_ETI: 0x0a,
  SYSTEM_POWER: 0x0b,
  DOWNLOAD_MIC0: 0x0c,
  DOWNLOAD_CAM: 0x0d,
  DOWNLOAD_BLOB: 0x0e,
  DOWNLOAD_EYE: 0x0f,
});

/** Device types; also the bit numbers of the system-on state. */
export const DEV = Object.freeze({
  SYSTEM: 0, TOUCH: 1, POWER_BTN: 2, PROX: 3, MAG: 4, GYRO: 5, ACC: 6, AMBIENT: 7,
  POWER_CONNECTED: 8, CHARGING: 9, DISPLAY: 10, CAMERA: 11, AUTO_BRIGHTNESS: 12,
  GLASSES_ON_FACE: 13, SAFETY_FPGA: 14, ANCS: 15, MIC0: 16, QUAT: 17, TURBO: 18,
  STEP_COUNTER: 19, EYETRACKER: 20, SPEAKER: 21, MIC1: 22, LE_AUDIO: 23, CALL: 24,
  TIME_HI: 25, SENSOR_TEMP: 26,
});

/** STATUS_ACK error codes. */
export const ERR = Object.freeze({
  OK: 0, BAD_PARAM: 1, BAD_STATE: 2, NOT_IMPLEMENTED: 3, ACTION_FAILED: 4, BAD_MTU: 5,
  LOW_BATTERY: 6, OUT_OF_MEMORY: 0xb0, NO_OBJECT_FOUND: 0xb1, WRONG_OBJECT_TYPE: 0xb3,
  DECODE_ERROR: 0xc0, CRC_ERROR: 0xc1, HANDSHAKE: 0xe0, HANDSHAKE_TIME: 0xe1,
  HANDSHAKE_APPID: 0xe2, HANDSHAKE_SN: 0xe3, HANDSHAKE_APPID_USED: 0xe4, RESET: 0xe5,
  OTA_SIG: 0xf0, OTA_POWER: 0xf1,
});

export const CACHE_TYPE = Object.freeze({ CALIB_BLOB: 1, IMAGE: 3, FONT: 4, GEOMETRY: 5, SOUND: 6 });
export const CACHE_SLOT_FACTORY_CALIB = 48;
export const CACHE_NON_PERSISTENT_SLOT = 127;

export const SYSINFO = Object.freeze({ SYS: 1, GET_CACHE: 6, CACHEINFO: 9 });

export const OBJ_TYPE = Object.freeze({
  CLIP: 1, MASK_ROUND: 3, TEXT: 4, RECT: 5, RECT_FILLED: 6, ELLIPSE: 7, ELLIPSE_FILLED: 8,
  ARC: 9, PATH: 10, POLY_TRI: 11, POLY_STRIP: 12, POLY_FAN: 13, POINT_3D: 14, LINE_3D: 15,
  MESH_3D: 16, LIGHT_3D: 17,
});

export const TOUCH = Object.freeze({
  FORWARD: 3, BACKWARD: 4, TAP: 5, LONG_TAP: 6, SWIPE_DOWN: 7, SWIPE_UP: 8,
});

export const PROCESSOR = Object.freeze({ STM32: 4, BLE: 8, E3_CORE0: 12, E3_CORE1: 16, E3_SE: 20 });

/** Special object ids. */
export const OBJ_ID = Object.freeze({ INVALID: 0, ALL: 0xffff, ROOT_SCREEN: 0xfff0, ROOT_OFFSCREEN_0: 0xfff1 });

/** The firmware version the glasses report until told otherwise. */
export const DEFAULT_FW_VERSION = Object.freeze([47, 32, 0, 0]);

/** System-on state of an idle scene: TOUCH, PROX, GLASSES_ON_FACE always, DISPLAY while on. */
export const SYS_ON_IDLE_DISPLAY_ON = 0x240a;
export const SYS_ON_IDLE_DISPLAY_OFF = 0x200a;

const nameOf = (table) => Object.fromEntries(Object.entries(table).map(([k, v]) => [v, k]));
export const IN_NAMES = Object.freeze({ ...nameOf(IN), 0x07: 'RTT' });
export const OUT_NAMES = Object.freeze(nameOf(OUT));

// ---------------------------------------------------------------- byte helpers

/** Lower-case hex of a byte sequence, no separators. */
export function hex(data) {
  return Buffer.from(data).toString('hex');
}

/** Bytes from hex text; blanks are allowed between digits ("02 22 00"). */
export function fromHex(text) {
  const clean = text.replace(/\s+/g, '');
  if (!/^([0-9a-fA-F]{2})*$/.test(clean)) throw new Error(`not hex: ${text}`);
  return Buffer.from(clean, 'hex');
}

/** One buffer from any mix of buffers, byte arrays and numbers (single bytes). */
export function concat(...parts) {
  return Buffer.concat(parts.flat().map((p) => (typeof p === 'number' ? Buffer.from([p & 0xff]) : Buffer.from(p))));
}

/** A real as fx16: round(v * 16) in a signed 16-bit field. */
export function toFx16(v) {
  const n = Math.round(v * 16);
  if (n < -32768 || n > 32767) throw new RangeError(`fx16 out of range: ${v}`);
  return n;
}

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

/** CRC-32 as zlib computes it (what CACHE_STATUS reports for served blobs). */
export function crc32(data) {
  let c = 0xffffffff;
  for (const b of Buffer.from(data)) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// ---------------------------------------------------------------- phone-to-glasses commands

/** SYSTEM_INFO(request type, misc): 3 bytes. */
export function systemInfo(request, misc = 0) {
  return Buffer.from([OUT.SYSTEM_INFO, request & 0xff, misc & 0xff]);
}

/** ENABLE_DEVICE(device, enable 0/1/2, value): 4 bytes. */
/** CACHE_ACTIVE: bind (flags != 0) or release a cached resource; target is a texture, font, sound slot or object id. */
export function cacheActive(slot, type, flags, target) {
  const b = Buffer.alloc(6);
  b[0] = OUT.CACHE_ACTIVE;
  b[1] = slot;
  b[2] = type;
  b[3] = flags;
  b.writeUInt16LE(target, 4);
  return b;
}

export function enableDevice(dev, enable, value = 0) {
  return Buffer.from([OUT.ENABLE_DEVICE, dev & 0xff, enable & 0xff, value & 0xff]);
}

/**
 * SET_SESSION_PARAM: 18 bytes. tickMs and interval are unsigned 16-bit; the viewport
 * (x, y, w, h) is in pixels and sent as fx16. The last 5 bytes are unused.
 */
/** CAMERA_SNAP: crop, quality (or bitrate with bit 15), exposure lines, gain x 256: 15 bytes. */
export function cameraSnap({ x = 0, y = 0, w, h, quality = 60, exposure = 2400, gain = 384 }) {
  const b = Buffer.alloc(15);
  b[0] = OUT.CAMERA_SNAP;
  [x, y, w, h, quality, exposure, gain].forEach((v, i) => b.writeUInt16LE(v, 1 + 2 * i));
  return b;
}

export function setSessionParam({ tickMs, interval = 12, x = 0, y = 0, w = 640, h = 400 }) {
  const b = Buffer.alloc(18);
  b[0] = OUT.SET_SESSION_PARAM;
  b.writeUInt16LE(tickMs & 0xffff, 1);
  b.writeUInt16LE(interval & 0xffff, 3);
  b.writeInt16LE(toFx16(x), 5);
  b.writeInt16LE(toFx16(y), 7);
  b.writeInt16LE(toFx16(w), 9);
  b.writeInt16LE(toFx16(h), 11);
  return b;
}

/** OTA_START(processor, total image size): 6 bytes. */
export function otaStart(processor, totalSize) {
  const b = Buffer.alloc(6);
  b[0] = OUT.OTA_START;
  b[1] = processor & 0xff;
  b.writeUInt32LE(totalSize >>> 0, 2);
  return b;
}

/** RTT probe(id, hop count, four u32 time-stamp slots): 19 bytes. */
export function rtt(id, hops = 0, stamps = [0, 0, 0, 0]) {
  const b = Buffer.alloc(19);
  b[0] = OUT.RTT;
  b[1] = id & 0xff;
  b[2] = hops & 0xff;
  stamps.slice(0, 4).forEach((s, i) => b.writeUInt32LE(s >>> 0, 3 + 4 * i));
  return b;
}

/** ADD_OBJECT(type, id, insert after id): 6 bytes. after 0xFFFF puts the object in front. */
export function addObject(type, id, after = OBJ_ID.ALL) {
  const b = Buffer.alloc(6);
  b[0] = OUT.ADD_OBJECT;
  b[1] = type & 0xff;
  b.writeUInt16LE(id & 0xffff, 2);
  b.writeUInt16LE(after & 0xffff, 4);
  return b;
}

/** REMOVE_OBJECT(id): 3 bytes. */
export function removeObject(id) {
  const b = Buffer.alloc(3);
  b[0] = OUT.REMOVE_OBJECT;
  b.writeUInt16LE(id & 0xffff, 1);
  return b;
}

/** SET_COLOR(id, ARGB): 7 bytes. */
export function setColor(id, argb) {
  const b = Buffer.alloc(7);
  b[0] = OUT.SET_COLOR;
  b.writeUInt16LE(id & 0xffff, 1);
  b.writeUInt32LE(argb >>> 0, 3);
  return b;
}

/** SET_XY(id, x, y) with x and y in pixels (fx16): 7 bytes. */
export function setXY(id, x, y) {
  const b = Buffer.alloc(7);
  b[0] = OUT.SET_XY;
  b.writeUInt16LE(id & 0xffff, 1);
  b.writeInt16LE(toFx16(x), 3);
  b.writeInt16LE(toFx16(y), 5);
  return b;
}

/**
 * SET_TEXT(id, text, options): 7 + n bytes, n = UTF-8 length of the text (at most 255).
 * scale is a real sent in units of 1/16; align 0 left, 1 centre, 2 right; nearest sets bit 7.
 */
export function setText(id, text, { fontSlot = 0, scale = 1, align = 0, nearest = false } = {}) {
  const t = Buffer.from(text, 'utf8');
  if (t.length > 255) throw new RangeError('SET_TEXT carries at most 255 bytes of text');
  const b = Buffer.alloc(7 + t.length);
  b[0] = OUT.SET_TEXT;
  b.writeUInt16LE(id & 0xffff, 1);
  b[3] = fontSlot & 0xff;
  b[4] = Math.round(scale * 16) & 0xff;
  b[5] = (align & 0x7f) | (nearest ? 0x80 : 0);
  b[6] = t.length;
  t.copy(b, 7);
  return b;
}

/** SET_PEN(id, shape, line style, size in pixels): 6 bytes; shape and style share one byte. */
export function setPen(id, { shape = 0, style = 0, size = 1 } = {}) {
  const b = Buffer.alloc(6);
  b[0] = OUT.SET_PEN;
  b.writeUInt16LE(id & 0xffff, 1);
  b[3] = ((shape & 0x0f) << 4) | (style & 0x0f);
  b.writeInt16LE(toFx16(size), 4);
  return b;
}

/**
 * SET_POINTS(id, [[x, y], ...]) with the coordinates as fx16. Layout 'A' carries an 8-bit
 * count (4 + 4n bytes), layout 'B' a 16-bit count after an unused byte (6 + 4n bytes).
 */
export function setPoints(id, points, { layout = 'A' } = {}) {
  const head = layout === 'A' ? 4 : 6;
  if (layout === 'A' && points.length > 0xff) throw new RangeError('layout A carries at most 255 points');
  const b = Buffer.alloc(head + 4 * points.length);
  b[0] = OUT.SET_POINTS;
  b.writeUInt16LE(id & 0xffff, 1);
  if (layout === 'A') b[3] = points.length;
  else b.writeUInt16LE(points.length, 4);
  points.forEach(([x, y], i) => {
    b.writeInt16LE(toFx16(x), head + 4 * i);
    b.writeInt16LE(toFx16(y), head + 4 * i + 2);
  });
  return b;
}

/** SET_TEXTURE(id, texture slot, flags, sprite rectangle in texture pixels): 13 bytes. */
export function setTexture(id, slot, { flags = 0, sprite = [0, 0, 0, 0] } = {}) {
  const b = Buffer.alloc(13);
  b[0] = OUT.SET_TEXTURE;
  b.writeUInt16LE(id & 0xffff, 1);
  b[3] = slot & 0xff;
  b[4] = flags & 0xff;
  sprite.forEach((v, i) => b.writeUInt16LE(v & 0xffff, 5 + 2 * i));
  return b;
}

/** SET_RECT(id, width, height, corner radius, flags byte): 10 bytes, sizes as fx16. */
export function setRect(id, w, h, { radius = 0, flags = 0 } = {}) {
  const b = Buffer.alloc(10);
  b[0] = OUT.SET_RECT;
  b.writeUInt16LE(id & 0xffff, 1);
  b.writeInt16LE(toFx16(w), 3);
  b.writeInt16LE(toFx16(h), 5);
  b.writeInt16LE(toFx16(radius), 7);
  b[9] = flags & 0xff;
  return b;
}

/** SET_RADIAL(id, radius x, radius y, start angle, end angle): 11 bytes, all fx16. */
export function setRadial(id, rx, ry, { a0 = 0, a1 = 0 } = {}) {
  const b = Buffer.alloc(11);
  b[0] = OUT.SET_RADIAL;
  b.writeUInt16LE(id & 0xffff, 1);
  [rx, ry, a0, a1].forEach((v, i) => b.writeInt16LE(toFx16(v), 3 + 2 * i));
  return b;
}

/** SET_GRAD(id, size, second colour ARGB, angle, flags): 12 bytes. */
export function setGrad(id, { size = 0, color2 = 0, angle = 0, flags = 0 } = {}) {
  const b = Buffer.alloc(12);
  b[0] = OUT.SET_GRAD;
  b.writeUInt16LE(id & 0xffff, 1);
  b.writeInt16LE(toFx16(size), 3);
  b.writeUInt32LE(color2 >>> 0, 5);
  b.writeInt16LE(toFx16(angle), 9);
  b[11] = flags & 0xff;
  return b;
}

export const MAT_FLAG = Object.freeze({ M4X4: 0x01, NO_VIEW_MAT: 0x20, TEXTURE_MAT: 0x40 });

/**
 * SET_MATRIX(id, elements, flags): elements is a sparse array of 9 (3 x 3) or 16 (4 x 4,
 * MAT_FLAG.M4X4) row-major values; only the entries that are set are transmitted.
 */
export function setMatrix(id, elements, flags = 0) {
  const count = flags & MAT_FLAG.M4X4 ? 16 : 9;
  let mask = 0;
  const values = [];
  for (let i = 0; i < count; i++) {
    if (elements[i] === undefined) continue;
    mask |= 1 << i;
    values.push(elements[i]);
  }
  const b = Buffer.alloc(6 + 4 * values.length);
  b[0] = OUT.SET_MATRIX;
  b.writeUInt16LE(id & 0xffff, 1);
  b[3] = flags & 0xff;
  b.writeUInt16LE(mask, 4);
  values.forEach((v, i) => b.writeFloatLE(v, 6 + 4 * i));
  return b;
}

/** SET_VEC(id, type, x, y, z): 16 bytes; type 2 adds the sprite size (24 bytes). */
export function setVec(id, type, [x, y, z], spriteSize) {
  const b = Buffer.alloc(type === 2 ? 24 : 16);
  b[0] = OUT.SET_VEC;
  b.writeUInt16LE(id & 0xffff, 1);
  b[3] = type & 0xff;
  [x, y, z].forEach((v, i) => b.writeFloatLE(v, 4 + 4 * i));
  if (type === 2) spriteSize.forEach((v, i) => b.writeFloatLE(v, 16 + 4 * i));
  return b;
}

/**
 * SET_GEOMETRY(id, light id, inline mesh): vertices as flat x, y, z floats, optional
 * u, v floats per vertex and 16-bit indices; size 0 (no mesh) leaves the cached one.
 */
export function setGeometry(id, { light = 0, vertices = [], uvs = [], indices = [] } = {}) {
  let inline = Buffer.alloc(0);
  if (vertices.length > 0) {
    inline = Buffer.alloc(4 + 4 * (vertices.length + uvs.length) + 2 * indices.length);
    inline.writeUInt16LE(vertices.length / 3, 0);
    inline.writeUInt16LE((uvs.length ? 0x8000 : 0) | indices.length, 2);
    let o = 4;
    for (const f of [...vertices, ...uvs]) o = inline.writeFloatLE(f, o);
    for (const i of indices) o = inline.writeUInt16LE(i, o);
  }
  const b = Buffer.alloc(7);
  b[0] = OUT.SET_GEOMETRY;
  b.writeUInt16LE(id & 0xffff, 1);
  b.writeUInt16LE(light & 0xffff, 3);
  b.writeUInt16LE(inline.length, 5);
  return Buffer.concat([b, inline]);
}

export const ANIM_FLAG = Object.freeze({ LIMIT_DELTA: 1, REPEAT: 2, REPEAT_BACK: 4, SMALL: 8, FULL: 16, QUAD: 32 });

/**
 * SET_ANIMATOR(object, animator id, type, flags) in the full encoding: skip, then delta,
 * limit and (with ANIM_FLAG.QUAD) acceleration as floats; 16 bytes, 20 with acceleration.
 */
export function setAnimator(objectId, animatorId, type, { flags = 0, skip = 0, delta = 0, limit = 0, ddelta = 0 } = {}) {
  const quad = (flags & ANIM_FLAG.QUAD) !== 0;
  const b = Buffer.alloc(quad ? 20 : 16);
  b[0] = OUT.SET_ANIMATOR;
  b.writeUInt16LE(objectId & 0xffff, 1);
  b.writeUInt16LE(animatorId & 0xffff, 3);
  b[5] = type & 0xff;
  b[6] = ((flags & ~ANIM_FLAG.SMALL) | ANIM_FLAG.FULL) & 0xff;
  b[7] = skip & 0xff;
  b.writeFloatLE(delta, 8);
  b.writeFloatLE(limit, 12);
  if (quad) b.writeFloatLE(ddelta, 16);
  return b;
}

/** USER_TEXTURE(texture slot, flags, offscreen buffer 0..3 or 127, width, height): 8 bytes. */
export function userTexture(slot, { flags = 0, target, w, h }) {
  const b = Buffer.alloc(8);
  b[0] = OUT.USER_TEXTURE;
  b[1] = slot & 0xff;
  b[2] = flags & 0xff;
  b[3] = target & 0xff;
  b.writeUInt16LE(w & 0xffff, 4);
  b.writeUInt16LE(h & 0xffff, 6);
  return b;
}

/** Flags word of an UPLOAD_CACHE / HANDSHAKE chunk: slot in bits 0-6, cache type in bits 8-15. */
export function cacheFlags(slot, type = 0) {
  return (slot & 0x7f) | ((type & 0xff) << 8);
}

/**
 * One fill-packet chunk (HANDSHAKE, UPLOAD_OTA, UPLOAD_CACHE, UPLOAD_VIDEO, UPLOAD_OTA_V2).
 * header 7 (newer firmware): 16-bit flags; header 6 (older): 8-bit flags.
 * The index field carries the chunk index in bits 0-14 and "last" in bit 15.
 */
export function fillChunk(opcode, { flags = 0, index = 0, last = false, data = Buffer.alloc(0), header = 7 }) {
  const d = Buffer.from(data);
  if (d.length > 0xffff) throw new RangeError('chunk data too long');
  const idx = (index & 0x7fff) | (last ? 0x8000 : 0);
  if (header === 7) {
    const b = Buffer.alloc(7);
    b[0] = opcode;
    b.writeUInt16LE(flags & 0xffff, 1);
    b.writeUInt16LE(idx, 3);
    b.writeUInt16LE(d.length, 5);
    return Buffer.concat([b, d]);
  }
  if (header === 6) {
    const b = Buffer.alloc(6);
    b[0] = opcode;
    b[1] = flags & 0xff;
    b.writeUInt16LE(idx, 2);
    b.writeUInt16LE(d.length, 4);
    return Buffer.concat([b, d]);
  }
  throw new RangeError(`fill-packet header is 6 or 7 bytes, not ${header}`);
}

/** A whole payload cut into fill-packet chunks of chunkSize bytes; the last one is flagged. */
export function fillChunks(opcode, payload, { flags = 0, chunkSize = 200, header = 7 } = {}) {
  const p = Buffer.from(payload);
  const out = [];
  const n = Math.max(1, Math.ceil(p.length / chunkSize));
  for (let i = 0; i < n; i++) {
    const data = p.subarray(i * chunkSize, (i + 1) * chunkSize);
    out.push(fillChunk(opcode, { flags, index: i, last: i === n - 1, data, header }));
  }
  return out;
}

/** A cache resource as the phone sends it: the content followed by its CRC-32 (u32 LE). */
export function withCrc(content) {
  const c = Buffer.alloc(4);
  c.writeUInt32LE(crc32(content), 0);
  return Buffer.concat([Buffer.from(content), c]);
}

/** ZLIB block header around compressed bytes: index echoed in the acknowledgement, reset bit 15. */
export function zlibBlock(index, compressed, { reset = false } = {}) {
  const c = Buffer.from(compressed);
  if (c.length > 0x3fff) throw new RangeError('a ZLIB block carries at most 16383 compressed bytes');
  const b = Buffer.alloc(4);
  b[0] = OUT.ZLIB;
  b[1] = index & 0xff;
  b.writeUInt16LE((reset ? 0x8000 : 0) | c.length, 2);
  return Buffer.concat([b, c]);
}

/**
 * The phone's compressed command stream: one deflate stream (zlib format, 16 KiB window)
 * that continues across blocks; each call to blocks() ends with a sync flush. The first
 * block of a stream carries the reset bit. Block indices count up from 0 and wrap at 256.
 */
export class ZlibStream {
  constructor() {
    this.nextIndex = 0;
    this._open();
  }

  _open() {
    this.deflate = zlib.createDeflate({ windowBits: 14, level: 6 });
    this.pending = [];
    this.deflate.on('data', (c) => this.pending.push(c));
    this.fresh = true;
  }

  /** Start a new compressed stream; the next block carries the reset bit. */
  reset() {
    this.deflate.close();
    this._open();
  }

  /** Compress commands and flush: resolves with the raw compressed bytes (no block header). */
  compress(commands) {
    const data = concat(commands);
    return new Promise((resolve, reject) => {
      this.deflate.once('error', reject);
      this.deflate.write(data);
      this.deflate.flush(zlib.constants.Z_SYNC_FLUSH, () => {
        this.deflate.off('error', reject);
        const out = Buffer.concat(this.pending);
        this.pending = [];
        resolve(out);
      });
    });
  }

  /**
   * Compress commands into ZLIB blocks. splitAt cuts the compressed bytes into several
   * blocks at the given offsets (a block need not end on a flush boundary); blocks that
   * would exceed 16383 compressed bytes are cut as well.
   */
  async blocks(commands, { splitAt = [] } = {}) {
    const compressed = await this.compress(commands);
    const cuts = [...new Set([0, ...splitAt.filter((n) => n > 0 && n < compressed.length)])].sort((a, b) => a - b);
    const pieces = [];
    cuts.forEach((start, i) => {
      const end = i + 1 < cuts.length ? cuts[i + 1] : compressed.length;
      for (let s = start; s < end; s += 0x3fff) pieces.push(compressed.subarray(s, Math.min(end, s + 0x3fff)));
    });
    return pieces.map((piece) => {
      const block = zlibBlock(this.nextIndex, piece, { reset: this.fresh });
      this.fresh = false;
      this.nextIndex = (this.nextIndex + 1) & 0xff;
      return block;
    });
  }

  close() {
    this.deflate.close();
  }
}

// ---------------------------------------------------------------- glasses-to-phone packets

function readU24(b, i) {
  return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
}

// Minimum length of each fixed or headed packet; shorter packets decode with truncated: true.
const MIN_LEN = {
  [IN.TICK]: 2, [IN.STATUS_ACK]: 5, [IN.SYSTEM_STATUS]: 52, [IN.CACHE_STATUS]: 4,
  [IN.INPUT_EVENT]: 4, [IN.RTT_ECHO]: 19, [IN.SENSOR_EVENT]: 5, [IN.SYSTEM_POWER]: 15,
  [IN.DOWNLOAD_MIC0]: 2, [IN.DOWNLOAD_MIC1]: 2, [IN.DOWNLOAD_CAM]: 7, [IN.DOWNLOAD_BLOB]: 7,
  [IN.DOWNLOAD_EYE]: 7,
};

const SENSOR_PAYLOAD_LEN = { [DEV.QUAT]: 18, [DEV.AMBIENT]: 4, [DEV.EYETRACKER]: 6 };

/**
 * Decode one glasses-to-phone packet (one binary WebSocket message) into a plain object.
 * Every result has op (the log name, e.g. 'TICK'), opcode and len; fields by packet:
 *   TICK          tick
 *   STATUS_ACK    acked, error, misc (u16 in the 5-byte form, u32 in the 7-byte form)
 *   SYSTEM_STATUS deviceType, fw [4], battery, systemOnState, bit, apiVersion, sn,
 *                 systemPowerMw, batteryFcc, sysTime, snSalt (Buffer)
 *   SYSTEM_POWER  systemOnState, soc, brightness, voltageMv, avgCurrMa, fcc, tempCx100
 *   CACHE_STATUS  cacheType, count, flags, first, last, items [{slot, type, crc}]
 *   INPUT_EVENT   dev, value, event, enabled
 *   SENSOR_EVENT  dev, timestamp; QUAT x y z w misc; AMBIENT millilux; EYETRACKER x y z
 *   DOWNLOAD_CAM / DOWNLOAD_BLOB / DOWNLOAD_EYE
 *                 blobType, index, last, size, data (Buffer)
 *   DOWNLOAD_MIC0 / DOWNLOAD_MIC1  size, data
 *   RTT           id, hops, stamps [4]
 * Unknown opcodes give op 'UNKNOWN'; a packet too short for its layout gets truncated: true
 * and only the fields it holds. Packets longer than their layout get extra: <bytes>.
 */
export function decodePacket(data) {
  const b = Buffer.from(data);
  if (b.length === 0) return { op: 'EMPTY', opcode: -1, len: 0 };
  const opcode = b[0];
  const p = { op: IN_NAMES[opcode] ?? 'UNKNOWN', opcode, len: b.length };
  const min = MIN_LEN[opcode];
  if (min !== undefined && b.length < min) {
    p.truncated = true;
    return p;
  }
  switch (opcode) {
    case IN.TICK:
      p.tick = b[1];
      break;
    case IN.STATUS_ACK:
      p.acked = b[1];
      p.error = b[2];
      p.misc = b.length >= 7 ? b.readUInt32LE(3) : b.readUInt16LE(3);
      p.form = b.length >= 7 ? 7 : 5;
      break;
    case IN.SYSTEM_STATUS:
      p.deviceType = b[1];
      p.fw = [b[2], b[25], b[26], b[27]];
      p.battery = b[3];
      p.systemOnState = b.readUInt32LE(4);
      p.bit = b.readUInt32LE(8);
      p.apiVersion = b[12];
      p.sn = b.subarray(13, 25).toString('latin1');
      p.systemPowerMw = b.readInt16LE(28);
      p.batteryFcc = b.readInt16LE(30);
      p.sysTime = b.readUInt32LE(32);
      p.snSalt = b.subarray(36, 52);
      break;
    case IN.SYSTEM_POWER:
      p.systemOnState = b.readUInt32LE(1);
      p.soc = b[5];
      p.brightness = b[6];
      p.voltageMv = b.readUInt16LE(7);
      p.avgCurrMa = b.readInt16LE(9);
      p.fcc = b.readUInt16LE(11);
      p.tempCx100 = b.readInt16LE(13);
      break;
    case IN.CACHE_STATUS: {
      p.cacheType = b[1];
      p.count = b[2];
      p.flags = b[3];
      p.first = (b[3] & 0x80) !== 0;
      p.last = (b[3] & 0x40) !== 0;
      p.items = [];
      for (let k = 0; k < p.count; k++) {
        const o = 4 + 6 * k;
        if (o + 6 > b.length) {
          p.truncated = true;
          break;
        }
        p.items.push({ slot: b[o], type: b[o + 1], crc: b.readUInt32LE(o + 2) });
      }
      break;
    }
    case IN.INPUT_EVENT:
      p.dev = b[1];
      p.value = b.readUInt16LE(2);
      p.event = p.value >> 1;
      p.enabled = (p.value & 1) === 1;
      break;
    case IN.SENSOR_EVENT: {
      p.dev = b[1];
      p.timestamp = readU24(b, 2);
      const need = SENSOR_PAYLOAD_LEN[p.dev];
      if (need !== undefined && b.length < 5 + need) {
        p.truncated = true;
        break;
      }
      if (p.dev === DEV.QUAT) {
        p.x = b.readFloatLE(5);
        p.y = b.readFloatLE(9);
        p.z = b.readFloatLE(13);
        p.w = b.readFloatLE(17);
        p.misc = b.readUInt16LE(21);
      } else if (p.dev === DEV.AMBIENT) {
        p.millilux = b.readUInt32LE(5);
      } else if (p.dev === DEV.EYETRACKER) {
        p.x = b.readInt16LE(5);
        p.y = b.readInt16LE(7);
        p.z = b.readInt16LE(9);
      } else {
        p.payload = b.subarray(5);
      }
      if (need !== undefined && b.length > 5 + need) p.extra = b.subarray(5 + need);
      break;
    }
    case IN.DOWNLOAD_CAM:
    case IN.DOWNLOAD_BLOB:
    case IN.DOWNLOAD_EYE: {
      p.blobType = b.readUInt16LE(1);
      const idx = b.readUInt16LE(3);
      p.index = idx & 0x7fff;
      p.last = (idx & 0x8000) !== 0;
      p.size = b.readUInt16LE(5);
      p.data = b.subarray(7, 7 + p.size);
      if (p.data.length < p.size) p.truncated = true;
      if (b.length > 7 + p.size) p.extra = b.subarray(7 + p.size);
      break;
    }
    case IN.DOWNLOAD_MIC0:
    case IN.DOWNLOAD_MIC1:
      p.size = b[1];
      p.data = b.subarray(2, 2 + p.size);
      if (p.data.length < p.size) p.truncated = true;
      break;
    case IN.RTT_ECHO:
      p.id = b[1];
      p.hops = b[2];
      p.stamps = [0, 1, 2, 3].map((i) => b.readUInt32LE(3 + 4 * i));
      break;
    default:
      p.bytes = b;
  }
  const fixed = { [IN.TICK]: 2, [IN.SYSTEM_STATUS]: 52, [IN.SYSTEM_POWER]: 15, [IN.INPUT_EVENT]: 4, [IN.RTT_ECHO]: 19 }[opcode];
  if (fixed !== undefined && b.length > fixed) p.extra = b.subarray(fixed);
  if (opcode === IN.STATUS_ACK && b.length > 7) p.extra = b.subarray(7);
  if (opcode === IN.CACHE_STATUS && !p.truncated && b.length > 4 + 6 * p.count) p.extra = b.subarray(4 + 6 * p.count);
  return p;
}

/** Join the data of a chunked DOWNLOAD transfer (packets in arrival order, last one flagged). */
export function joinDownload(packets) {
  const parts = [];
  for (const p of packets) {
    parts.push(p.data);
    if (p.last) return Buffer.concat(parts);
  }
  return null;
}
