// Decoders of glasses-to-phone packets into plain objects.
import { IN, IN_NAMES, DEV } from './wire.js';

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
