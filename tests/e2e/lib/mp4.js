// What ffprobe and ffmpeg say of an MP4 the simulator wrote, and how near two pictures are.
import { execFileSync } from 'node:child_process';
import { pixelAt } from './png.js';

/** The first video stream: {codec, pixFmt, rate, frames (counted by decoding), width, height}. */
export function probeVideo(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-count_frames', '-show_entries',
    'stream=codec_name,pix_fmt,r_frame_rate,nb_read_frames,width,height', '-of', 'json', file]);
  const [s] = JSON.parse(out).streams;
  return { codec: s.codec_name, pixFmt: s.pix_fmt, rate: s.r_frame_rate, frames: Number(s.nb_read_frames), width: s.width, height: s.height };
}

/** Picture n (from 0) as ffmpeg decodes it: {width, height, channels: 3, pixels}. */
export function decodeFrame(file, n, width, height) {
  const pixels = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${n})`, '-frames:v', '1',
    '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 << 20 });
  return { width, height, channels: 3, pixels };
}

/** PSNR in dB over the RGB channels of two pictures of one size. */
export function psnr(a, b) {
  let squares = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const p = pixelAt(a, x, y);
      const q = pixelAt(b, x, y);
      for (let c = 0; c < 3; c++) squares += (p[c] - q[c]) ** 2;
    }
  }
  const mse = squares / (a.width * a.height * 3);
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

/** Session log lines as the recorder writes them, of [log time, phone packet, command] entries. */
export function sessionLog(entries) {
  return entries.map(([ts, pkt, command], i) => JSON.stringify({
    idx: i, ts, decode_ts: ts, render_ts: ts, op: command[0], op_name: 'X', desc: 'recorded',
    data: command.toString('hex'), zlib: false, pkt_id: pkt,
  })).join('\n') + '\n';
}
