// The glasses' audio through the built simulator, with WAV files in place of the host's
// microphone and speaker (CI has neither): the uplink's LC3 frames decoded with liblc3's own
// tool give back the spoken sentence; LC3 frames the phone sends come out of the speaker at
// their tone and volume; a cached sound plays exactly the frames its offset and duration
// select; the dashboard's microphone gain and echo settings.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSim, readSettings, makeWorkDir } from './lib/sim.js';
import { connectPhone, waitGreeting } from './lib/phone.js';
import * as P from './lib/protocol.js';
import * as A from './lib/lc3.js';
import { sleep, waitUntil } from './lib/util.js';

const SNR_FLOOR_DB = 8;

let sim;
let work;
let speakerFile;

before(async () => {
  work = makeWorkDir('ostrel-audio-');
  speakerFile = path.join(work, 'played.wav');
  sim = await startSim({ args: ['--mic-file', A.SENTENCE, '--speaker-file', speakerFile] });
});

after(async () => {
  await sim?.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

async function freshPhone() {
  const phone = await connectPhone(sim);
  await waitGreeting(phone);
  return phone;
}

const micPackets = (phone, op, from) => phone.packetsOf(op, { from });

/** UPLOAD_AUDIO: one LC3 frame (empty: reset the stream). */
const uploadAudio = (frame) => Buffer.concat([Buffer.from([P.OUT.UPLOAD_AUDIO, frame.length]), frame]);

function playSound(slot, flags, offsetMs, durationMs) {
  const b = Buffer.alloc(7);
  b[0] = P.OUT.PLAY_SOUND;
  b[1] = slot;
  b[2] = flags;
  b.writeUInt16LE(offsetMs, 3);
  b.writeUInt16LE(durationMs, 5);
  return b;
}

/** A cached sound: the "LC3F" header, the frames, zeros to a multiple of 4 (the CRC follows). */
function soundResource(frames, bitrate) {
  const header = Buffer.alloc(11);
  header.write('LC3F', 0, 'latin1');
  header.writeUInt16LE(A.SAMPLE_RATE / 100, 4);
  header.writeUInt16LE(bitrate / 100, 6);
  header[8] = 10;
  header[9] = 1;
  header[10] = frames[0].length;
  const body = Buffer.concat([header, ...frames]);
  return Buffer.concat([body, Buffer.alloc((4 - (body.length % 4)) % 4)]);
}

/** The speaker file's samples once it holds at least `count` of them. */
async function speakerSamples(count, timeout = 10000) {
  let samples = new Int16Array(0);
  await waitUntil(() => {
    if (!fs.existsSync(speakerFile)) return false;
    samples = A.readWav(speakerFile).samples;
    return samples.length >= count;
  }, { timeout, what: `${count} samples in the speaker file` });
  return samples;
}

describe('microphone uplink from a mic file', () => {
  test('MIC0 at 32 kbit/s: 42-byte packets every 10 ms that decode back to the spoken sentence', async () => {
    const phone = await freshPhone();
    try {
      await phone.send(P.enableDevice(P.DEV.MIC0, 1, 32));
      await phone.waitPacket('DOWNLOAD_MIC0');
      const from = phone.mark();
      await sleep(3000);
      const packets = micPackets(phone, 'DOWNLOAD_MIC0', from);
      assert.ok(packets.length >= 280 && packets.length <= 310, `${packets.length} frames in 3 s`);
      assert.ok(packets.every((p) => p.size === 40 && p.data.length === 40), 'every frame 40 bytes (42 with opcode and length)');

      const decoded = A.decodeLc3(packets.map((p) => p.data), 32000, work);
      const { snrDb, lag } = A.loopSnr(A.readWav(A.SENTENCE).samples, decoded);
      console.log(`mic file through the uplink: SNR ${snrDb.toFixed(1)} dB at lag ${lag} samples`);
      assert.ok(snrDb >= SNR_FLOOR_DB, `SNR ${snrDb.toFixed(1)} dB`);
    } finally {
      await phone.send(P.enableDevice(P.DEV.MIC0, 0, 0));
      await phone.close();
    }
  });

  test('MIC1 at 0 joins MIC0: both opcodes get the same frames; disabling MIC0 keeps MIC1 going', async () => {
    const phone = await freshPhone();
    try {
      await phone.send(P.enableDevice(P.DEV.MIC1, 1, 0));
      await phone.waitPacket('DOWNLOAD_MIC1');
      await phone.send(P.enableDevice(P.DEV.MIC0, 1, 32));
      await phone.waitPacket('DOWNLOAD_MIC0');
      const from = phone.mark();
      await sleep(500);
      const mic0 = micPackets(phone, 'DOWNLOAD_MIC0', from);
      const mic1 = micPackets(phone, 'DOWNLOAD_MIC1', from);
      assert.ok(mic1.length >= 40, `${mic1.length} MIC1 frames in 0.5 s`);
      assert.ok(mic1.every((p) => p.size === 25), 'the first enable sets the frame size: 25 bytes at 0');
      assert.ok(Math.abs(mic0.length - mic1.length) <= 1);
      assert.deepEqual(mic0.slice(1, 20).map((p) => p.data.toString('hex')), mic1.slice(1, 20).map((p) => p.data.toString('hex')));

      await phone.send(P.enableDevice(P.DEV.MIC0, 0, 0));
      await sleep(100);
      const after = phone.mark();
      await sleep(500);
      assert.equal(micPackets(phone, 'DOWNLOAD_MIC0', after).length, 0);
      assert.ok(micPackets(phone, 'DOWNLOAD_MIC1', after).length >= 40);
    } finally {
      await phone.send(P.enableDevice(P.DEV.MIC1, 0, 0));
      await phone.close();
    }
  });
});

describe('microphone uplink without a mic file or a host input', () => {
  test('the uplink goes on with LC3-coded silence at 100 frames a second', async (t) => {
    // CI machines have no microphone; where one is, this path cannot be reached.
    const quiet = await startSim();
    try {
      const phone = await connectPhone(quiet);
      await waitGreeting(phone);
      await phone.send(P.enableDevice(P.DEV.MIC0, 1, 32));
      await phone.waitPacket('DOWNLOAD_MIC0');
      const silent = await quiet.waitForLine(/MIC_START mode=(silent|real)/);
      if (silent.includes('mode=real')) {
        t.skip('this machine has a microphone');
        return;
      }
      const from = phone.mark();
      await sleep(2000);
      const packets = micPackets(phone, 'DOWNLOAD_MIC0', from);
      assert.ok(packets.length >= 185 && packets.length <= 205, `${packets.length} frames in 2 s`);
      assert.ok(packets.every((p) => p.size === 40));
      const decoded = A.decodeLc3(packets.map((p) => p.data), 32000, work);
      assert.ok(A.rms(decoded) < 1, `rms ${A.rms(decoded)}`);
      await phone.close();
    } finally {
      await quiet.stop();
    }
  });
});

describe('speaker into a speaker file', () => {
  test('a 1 kHz tone sent as UPLOAD_AUDIO comes out at 1 kHz and at the volume\'s level', async () => {
    const phone = await freshPhone();
    try {
      const amplitude = 0.5;
      const frames = A.encodeLc3(A.tone(1000, 1.0, amplitude), 32000, work);
      await phone.send(P.enableDevice(P.DEV.SPEAKER, 1, 50));
      for (const f of frames) await phone.send(uploadAudio(f));
      const played = await speakerSamples(frames.length * A.FRAME_SAMPLES);
      const middle = played.subarray(A.SAMPLE_RATE / 4, (3 * A.SAMPLE_RATE) / 4);
      const expected = (amplitude * 0.5 * 32767) / Math.SQRT2;
      const levelDb = 20 * Math.log10(A.rms(middle) / expected);
      assert.ok(Math.abs(levelDb) < 1, `level ${levelDb.toFixed(2)} dB from the volume's`);
      const at1k = A.powerAt(middle, 1000);
      for (const hz of [500, 1500, 2000]) assert.ok(A.powerAt(middle, hz) < at1k / 1000, `${hz} Hz well under 1 kHz`);
    } finally {
      await phone.send(P.enableDevice(P.DEV.SPEAKER, 0, 0));
      await phone.close();
    }
  });

  test('PLAY_SOUND of a cached LC3F sound with offset 25 ms and duration 15 ms plays its third frame alone', async () => {
    const phone = await freshPhone();
    try {
      const bitrate = 32000;
      const frames = [500, 1000, 1500, 2000].map((hz) => A.encodeLc3(A.tone(hz, 0.01, 0.5), bitrate, work)[0]);
      const slot = 3;
      const from = phone.mark();
      await phone.sendAll(P.fillChunks(P.OUT.UPLOAD_CACHE, P.withCrc(soundResource(frames, bitrate)),
        { flags: P.cacheFlags(slot, P.CACHE_TYPE.SOUND), chunkSize: 180 }));
      const upload = await phone.waitPacket('STATUS_ACK', { from, where: (p) => p.acked === P.OUT.UPLOAD_CACHE });
      assert.equal(upload.error, 0, 'sound upload');

      // A new connection's speaker starts its file afresh; what an earlier one wrote goes first.
      fs.rmSync(speakerFile, { force: true });
      await phone.send(playSound(slot, 0, 25, 15));
      const played = await speakerSamples(A.FRAME_SAMPLES);
      await sleep(300);
      assert.equal(A.readWav(speakerFile).samples.length, A.FRAME_SAMPLES, 'one frame played');
      // liblc3's tool decodes the lone frame too, but without the codec's delay at the
      // start; past that delay the speaker's samples are the tool's, scaled by the default
      // volume of 80.
      const alone = A.decodeLc3([frames[2]], bitrate, work);
      const worst = (delay) => {
        let err = 0;
        for (let i = 0; i + delay < A.FRAME_SAMPLES; i++) err = Math.max(err, Math.abs(played[i + delay] - Math.trunc(alone[i] * 0.8)));
        return err;
      };
      const delays = Array.from({ length: 81 }, (_, d) => d);
      const best = delays.reduce((a, d) => (worst(d) < worst(a) ? d : a), 0);
      assert.ok(worst(best) <= 1, `the third frame, ${best} samples late: off by up to ${worst(best)}`);
      await sim.waitForLine(new RegExp(`PLAY_SOUND slot=${slot}: 1 frames \\(10ms\\) repeat=False vol=80 -> speaker queue`));
    } finally {
      await phone.send(P.enableDevice(P.DEV.SPEAKER, 0, 0));
      await phone.close();
    }
  });
});

describe('audio settings', () => {
  test('POST /mic_gain clamps to 0..6 and keeps the gain in the settings file; other values are refused', async () => {
    const cases = [
      { body: { micGain: 10 }, gain: 6 },
      { body: { micGain: '2.5' }, gain: 2.5 },
      { body: { micGain: -1 }, gain: 0 },
      { body: { micGain: 'loud' }, error: 'Invalid micGain' },
      { body: { micGain: true }, error: 'Invalid micGain' },
      { body: {}, error: 'Invalid micGain' },
    ];
    let stored = 1;
    for (const { body, gain, error } of cases) {
      const reply = await sim.postJson('/mic_gain', body);
      if (error) {
        assert.deepEqual(reply.body, { status: 'error', error }, JSON.stringify(body));
      } else {
        assert.deepEqual(reply.body, { status: 'ok', micGain: gain }, JSON.stringify(body));
        stored = gain;
      }
      assert.deepEqual((await sim.getJson('/mic_gain')).body, { micGain: stored });
    }
    assert.equal(readSettings(sim.cwd).json.micGain, 0);
    assert.equal((await sim.postJson('/mic_gain', [])).status, 422);
  });

  test('POST /echo_mode sets the mode in any letter case and clamps delay and strength, even beside a refused mode', async () => {
    const cases = [
      { body: { mode: 'AEC' }, reply: { status: 'ok', echoMode: 'aec', aecDelayMs: 80, aecStrength: 2 } },
      { body: { mode: 'loud', delayMs: 500 },
        reply: { status: 'error', error: 'mode must be off|gate|aec', echoMode: 'aec', aecDelayMs: 400, aecStrength: 2 } },
      { body: { delayMs: 'soon', strength: 0.2 }, reply: { status: 'ok', echoMode: 'aec', aecDelayMs: 400, aecStrength: 1 } },
      { body: { mode: 'gate', delayMs: '120', strength: 9 }, reply: { status: 'ok', echoMode: 'gate', aecDelayMs: 120, aecStrength: 4 } },
      { body: { mode: 'Off' }, reply: { status: 'ok', echoMode: 'off', aecDelayMs: 120, aecStrength: 4 } },
    ];
    for (const { body, reply } of cases) {
      const got = await sim.postJson('/echo_mode', body);
      assert.deepEqual(got.body, reply, JSON.stringify(body));
      assert.deepEqual(Object.keys(got.body), Object.keys(reply), 'key order');
      const { status, error, ...state } = reply;
      assert.deepEqual((await sim.getJson('/echo_mode')).body, state);
    }
    await sim.waitForLine(/ECHO_MODE set -> gate \(delayMs=120 strength=4\.0\)/);
  });
});
