// Encoders of phone-to-glasses commands, and the phone's compressed command stream.
import zlib from 'node:zlib';
import { OUT, OBJ_ID, concat, crc32, toFx16 } from './wire.js';

/** SYSTEM_INFO(request type, misc): 3 bytes. */
export function systemInfo(request, misc = 0) {
  return Buffer.from([OUT.SYSTEM_INFO, request & 0xff, misc & 0xff]);
}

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

/** ENABLE_DEVICE(device, enable 0/1/2, value): 4 bytes. */
export function enableDevice(dev, enable, value = 0) {
  return Buffer.from([OUT.ENABLE_DEVICE, dev & 0xff, enable & 0xff, value & 0xff]);
}

/** CAMERA_SNAP: crop, quality (or bitrate with bit 15), exposure lines, gain x 256: 15 bytes. */
export function cameraSnap({ x = 0, y = 0, w, h, quality = 60, exposure = 2400, gain = 384 }) {
  const b = Buffer.alloc(15);
  b[0] = OUT.CAMERA_SNAP;
  [x, y, w, h, quality, exposure, gain].forEach((v, i) => b.writeUInt16LE(v, 1 + 2 * i));
  return b;
}

/**
 * SET_SESSION_PARAM: 18 bytes. tickMs and interval are unsigned 16-bit; the viewport
 * (x, y, w, h) is in pixels and sent as fx16. The last 5 bytes are unused.
 */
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
