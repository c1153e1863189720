// LC3 frames for the audio tests, through liblc3's own command-line tools (elc3, dlc3 from
// liblc3-tools) and their bitstream file: an 18-byte header, then each frame as a 16-bit
// length and its bytes. Also 16-bit mono WAV files and a few signal measures.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

/** A spoken sentence, 16 kHz mono 16-bit (espeak-ng, resampled with soxr). */
export const SENTENCE = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'sentence_16k.wav');

export const SAMPLE_RATE = 16000;
export const FRAME_SAMPLES = 160;

/** A 16-bit mono WAV file of `samples` (Int16Array). */
export function writeWav(file, samples, rate = SAMPLE_RATE) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + samples.length * 2, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(samples.length * 2, 40);
  fs.writeFileSync(file, Buffer.concat([header, Buffer.from(samples.buffer, samples.byteOffset, samples.length * 2)]));
}

/** The samples and format of a PCM WAV file: {rate, channels, samples: Int16Array}. */
export function readWav(file) {
  const b = fs.readFileSync(file);
  if (b.toString('latin1', 0, 4) !== 'RIFF' || b.toString('latin1', 8, 12) !== 'WAVE') throw new Error(`${file}: not a WAV file`);
  let fmt;
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') fmt = { channels: b.readUInt16LE(at + 10), rate: b.readUInt32LE(at + 12), bits: b.readUInt16LE(at + 22) };
    if (id === 'data') {
      if (!fmt || fmt.bits !== 16) throw new Error(`${file}: not 16-bit PCM`);
      const end = Math.min(b.length, at + 8 + size);
      const data = Buffer.from(b.subarray(at + 8, end - ((end - at - 8) % 2)));
      return { ...fmt, samples: new Int16Array(data.buffer, data.byteOffset, data.length / 2) };
    }
    at += 8 + size + (size % 2);
  }
  throw new Error(`${file}: no data chunk`);
}

/** Encode 16 kHz mono samples with elc3 at `bitrate` bit/s: the LC3 frames, 10 ms each. */
export function encodeLc3(samples, bitrate, dir) {
  const wav = path.join(dir, 'lc3_in.wav');
  const bin = path.join(dir, 'lc3_out.bin');
  writeWav(wav, samples);
  execFileSync('elc3', ['-b', String(bitrate), wav, bin], { stdio: 'ignore' });
  const b = fs.readFileSync(bin);
  const frames = [];
  for (let at = b.readUInt16LE(2); at + 2 <= b.length;) {
    const n = b.readUInt16LE(at);
    frames.push(Buffer.from(b.subarray(at + 2, at + 2 + n)));
    at += 2 + n;
  }
  return frames;
}

/** Decode 10 ms LC3 frames (16 kHz mono) of `bitrate` bit/s with dlc3. */
export function decodeLc3(frames, bitrate, dir) {
  const header = Buffer.alloc(18);
  [0xcc1c, 18, SAMPLE_RATE / 100, bitrate / 100, 1, 1000, 0].forEach((v, i) => header.writeUInt16LE(v, 2 * i));
  const total = frames.length * FRAME_SAMPLES;
  header.writeUInt16LE(total & 0xffff, 14);
  header.writeUInt16LE(total >>> 16, 16);
  const parts = [header];
  for (const f of frames) {
    const len = Buffer.alloc(2);
    len.writeUInt16LE(f.length);
    parts.push(len, f);
  }
  const bin = path.join(dir, 'lc3_dec.bin');
  const wav = path.join(dir, 'lc3_dec.wav');
  fs.writeFileSync(bin, Buffer.concat(parts));
  execFileSync('dlc3', [bin, wav], { stdio: 'ignore' });
  return readWav(wav).samples;
}

export function rms(samples, from = 0, to = samples.length) {
  let sum = 0;
  for (let i = from; i < to; i++) sum += samples[i] * samples[i];
  return Math.sqrt(sum / Math.max(1, to - from));
}

/** A sine of `hz` at `amplitude` (0..1 of full scale). */
export function tone(hz, seconds, amplitude) {
  const out = new Int16Array(Math.round(seconds * SAMPLE_RATE));
  for (let i = 0; i < out.length; i++) out[i] = Math.round(amplitude * 32767 * Math.sin((2 * Math.PI * hz * i) / SAMPLE_RATE));
  return out;
}

/** Power of `samples` at `hz` (Goertzel), per sample. */
export function powerAt(samples, hz) {
  const k = 2 * Math.cos((2 * Math.PI * hz) / SAMPLE_RATE);
  let s1 = 0;
  let s2 = 0;
  for (const x of samples) {
    const s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / samples.length;
}

/**
 * How well `got` carries `ref` (a loop of it, starting anywhere): the lag that matches best
 * over a window of `got`, and the signal-to-noise ratio there in dB.
 */
export function loopSnr(ref, got, { window = SAMPLE_RATE, step = 1 } = {}) {
  const at = (i) => ref[((i % ref.length) + ref.length) % ref.length];
  const start = Math.min(got.length - window, SAMPLE_RATE / 2);
  let best = { lag: 0, corr: -Infinity };
  for (let lag = 0; lag < ref.length; lag += step) {
    let corr = 0;
    for (let i = start; i < start + window; i += 4) corr += got[i] * at(i + lag);
    if (corr > best.corr) best = { lag, corr };
  }
  let signal = 0;
  let noise = 0;
  for (let i = start; i < start + window; i++) {
    const r = at(i + best.lag);
    signal += r * r;
    noise += (r - got[i]) ** 2;
  }
  return { lag: best.lag, snrDb: 10 * Math.log10(signal / Math.max(1, noise)) };
}
