// Real H.264 made by the ffmpeg executable, as the phone streams it: testsrc, baseline,
// four slices per picture, cut into NAL units; and ffmpeg's own decode of every picture.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function haveFfmpeg() {
  try {
    execFileSync('ffmpeg', ['-hide_banner', '-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** NAL units of an Annex-B stream, each with its start code: {bytes, type, opensPicture}. */
export function splitNals(stream) {
  const starts = [];
  for (let i = 0; i + 3 <= stream.length; i++) {
    if (stream[i] === 0 && stream[i + 1] === 0 && stream[i + 2] === 1) starts.push(i);
  }
  return starts.map((start, k) => {
    const bytes = stream.subarray(start, k + 1 < starts.length ? starts[k + 1] : stream.length);
    const type = bytes[3] & 0x1f;
    const opensPicture = (type === 1 || type === 5) && bytes.length > 4 && (bytes[4] & 0x80) !== 0;
    return { bytes, type, opensPicture };
  });
}

/** {width, height, nals, frames: [rgb Buffer]}; `nals[i].picture` is the picture a slice belongs to. */
export function makeClip({ width, height, frames, gop, crf = 23 }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-clip-'));
  try {
    const clip = path.join(dir, 'clip.h264');
    const rgb = path.join(dir, 'clip.rgb');
    execFileSync('ffmpeg', ['-y', '-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', `testsrc=size=${width}x${height}:rate=30`,
      '-frames:v', String(frames), '-c:v', 'libx264', '-profile:v', 'baseline', '-crf', String(crf), '-pix_fmt', 'yuv420p',
      '-x264-params', `keyint=${gop}:min-keyint=${gop}:scenecut=0:slices=4`, '-f', 'h264', clip]);
    execFileSync('ffmpeg', ['-y', '-hide_banner', '-loglevel', 'error', '-f', 'h264', '-i', clip, '-f', 'rawvideo', '-pix_fmt', 'rgb24', rgb]);
    const stream = fs.readFileSync(clip);
    const raw = fs.readFileSync(rgb);
    const size = width * height * 3;
    const decoded = [];
    for (let at = 0; at + size <= raw.length; at += size) decoded.push(raw.subarray(at, at + size));
    let picture = -1;
    const nals = splitNals(stream).map((nal) => {
      if (nal.opensPicture) picture += 1;
      return { ...nal, picture: nal.type === 1 || nal.type === 5 ? picture : -1 };
    });
    return { width, height, stream, nals, frames: decoded };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/** Mean absolute difference per byte between a decoded PNG ({pixels, channels}) and an RGB frame. */
export function meanDiff(image, rgb) {
  let sum = 0;
  const n = image.width * image.height;
  if (n * 3 !== rgb.length) return 255;
  for (let i = 0; i < n; i++) {
    for (let c = 0; c < 3; c++) sum += Math.abs(image.pixels[i * image.channels + c] - rgb[i * 3 + c]);
  }
  return sum / (n * 3);
}
