// Minimal PNG writer and reader for the tests: enough to build the images a phone
// uploads (grey, RGB, RGBA, 8 or 16 bits, extra chunks) and to read back what the
// simulator or a browser screenshot produces.
import zlib from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

export function chunk(type, data = Buffer.alloc(0)) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])) >>> 0);
  return Buffer.concat([head, data, crc]);
}

/**
 * A PNG of width x height with samples given row-major (numbers, one per channel).
 * colorType: 0 grey, 2 RGB, 6 RGBA; bitDepth 8 or 16. extra: [{type, data, beforeIdat}].
 */
export function encodePng({ width, height, colorType = 6, bitDepth = 8, samples, extra = [] }) {
  const channels = CHANNELS[colorType];
  const bytesPerSample = bitDepth / 8;
  const rowBytes = width * channels * bytesPerSample;
  const raw = Buffer.alloc((rowBytes + 1) * height);
  let k = 0;
  for (let y = 0; y < height; y++) {
    let o = y * (rowBytes + 1) + 1;  // filter 0
    for (let i = 0; i < width * channels; i++, k++) {
      if (bitDepth === 16) {
        raw.writeUInt16BE(samples[k], o);
        o += 2;
      } else {
        raw[o++] = samples[k];
      }
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = bitDepth;
  ihdr[9] = colorType;
  const before = extra.filter((c) => c.beforeIdat !== false).map((c) => chunk(c.type, c.data));
  const after = extra.filter((c) => c.beforeIdat === false).map((c) => chunk(c.type, c.data));
  return Buffer.concat([SIGNATURE, chunk('IHDR', ihdr), ...before, chunk('IDAT', zlib.deflateSync(raw)), ...after, chunk('IEND')]);
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

/** Decodes a non-interlaced 8-bit grey, RGB or RGBA PNG into {width, height, channels, pixels}. */
export function decodePng(buf) {
  if (!buf.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let pos = 8;
  let header;
  const idat = [];
  while (pos + 8 <= buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      header = { width: data.readUInt32BE(0), height: data.readUInt32BE(4), bitDepth: data[8], colorType: data[9], interlace: data[12] };
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    pos += 12 + len;
  }
  if (!header || header.bitDepth !== 8 || header.interlace !== 0 || ![0, 2, 6].includes(header.colorType)) {
    throw new Error(`unsupported PNG layout ${JSON.stringify(header)}`);
  }
  const { width, height } = header;
  const channels = CHANNELS[header.colorType];
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

/** The pixel at (x, y) as an array of its channel values. */
export function pixelAt(image, x, y) {
  const o = (y * image.width + x) * image.channels;
  return Array.from(image.pixels.subarray(o, o + image.channels));
}
