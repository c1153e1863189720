// The glasses' link vocabulary (opcodes, device types, error codes, special ids) and the
// byte helpers the command encoders and packet decoders share.
// All multi-byte fields are little-endian. Positions and sizes in "fx16" are reals
// encoded as signed 16-bit integers in units of 1/16.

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
