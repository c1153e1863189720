// Raw TCP clients that misbehave on purpose: hand-written HTTP requests and WebSocket
// frames, so tests can send what no well-behaved client library would.
import net from 'node:net';
import crypto from 'node:crypto';

/** Open a TCP connection to host:port. */
export function rawConnect(host, port) {
  return new Promise((resolve, reject) => {
    const sock = net.connect({ host, port });
    sock.once('connect', () => {
      sock.off('error', reject);
      sock.on('error', () => {});
      resolve(sock);
    });
    sock.once('error', reject);
  });
}

/**
 * Write bytes (optionally in pieces with pauses), then collect what the server answers until
 * it closes the connection or `timeout` ms pass. Resolves with {data, closed}.
 */
export async function rawExchange(host, port, pieces, { timeout = 3000, pauseMs = 20, endAfterWrite = false } = {}) {
  const sock = await rawConnect(host, port);
  const chunks = [];
  let closed = false;
  sock.on('data', (d) => chunks.push(d));
  const ended = new Promise((resolve) => sock.once('close', () => {
    closed = true;
    resolve();
  }));
  for (const piece of [].concat(pieces)) {
    if (closed) break;
    await new Promise((r) => sock.write(piece, () => r()));
    if (pauseMs) await new Promise((r) => setTimeout(r, pauseMs));
  }
  if (endAfterWrite && !closed) sock.end();
  await Promise.race([ended, new Promise((r) => setTimeout(r, timeout))]);
  sock.destroy();
  return { data: Buffer.concat(chunks), closed };
}

/** The HTTP upgrade request of a WebSocket client for path. */
export function upgradeRequest(host, port, path = '/ws') {
  const key = crypto.randomBytes(16).toString('base64');
  return [
    `GET ${path} HTTP/1.1`,
    `Host: ${host}:${port}`,
    'Upgrade: websocket',
    'Connection: Upgrade',
    `Sec-WebSocket-Key: ${key}`,
    'Sec-WebSocket-Version: 13',
    '',
    '',
  ].join('\r\n');
}

/**
 * Complete a WebSocket handshake by hand; resolves with the socket once the 101 answer's
 * header has been read (bytes after it are kept in sock.leftover). Frames that arrive later
 * are collected in sock.received.
 */
export async function rawUpgrade(host, port, path = '/ws', { timeout = 5000 } = {}) {
  const sock = await rawConnect(host, port);
  sock.received = [];
  await new Promise((resolve, reject) => {
    let buf = Buffer.alloc(0);
    const timer = setTimeout(() => reject(new Error('no upgrade answer')), timeout);
    const onData = (d) => {
      buf = Buffer.concat([buf, d]);
      const end = buf.indexOf('\r\n\r\n');
      if (end < 0) return;
      clearTimeout(timer);
      sock.off('data', onData);
      const head = buf.subarray(0, end).toString('latin1');
      if (!/^HTTP\/1\.1 101/.test(head)) return reject(new Error(`upgrade refused: ${head.split('\r\n')[0]}`));
      sock.leftover = buf.subarray(end + 4);
      sock.on('data', (more) => sock.received.push(more));
      resolve();
    };
    sock.on('data', onData);
    sock.write(upgradeRequest(host, port, path));
  });
  return sock;
}

export const WS_OP = Object.freeze({ CONT: 0x0, TEXT: 0x1, BINARY: 0x2, CLOSE: 0x8, PING: 0x9, PONG: 0xa });

/**
 * One client-to-server WebSocket frame. mask false produces a frame no client may send;
 * announcedLength lets the header claim a length other than the payload's.
 */
export function wsFrame(opcode, payload = Buffer.alloc(0), { fin = true, mask = true, announcedLength } = {}) {
  const data = Buffer.from(payload);
  const len = announcedLength ?? data.length;
  let head;
  if (len < 126) {
    head = Buffer.from([0, len]);
  } else if (len < 0x10000) {
    head = Buffer.alloc(4);
    head[1] = 126;
    head.writeUInt16BE(len, 2);
  } else {
    head = Buffer.alloc(10);
    head[1] = 127;
    head.writeBigUInt64BE(BigInt(len), 2);
  }
  head[0] = (fin ? 0x80 : 0) | (opcode & 0x0f);
  if (!mask) return Buffer.concat([head, data]);
  head[1] |= 0x80;
  const key = crypto.randomBytes(4);
  const body = Buffer.from(data);
  for (let i = 0; i < body.length; i++) body[i] ^= key[i & 3];
  return Buffer.concat([head, key, body]);
}

/**
 * Split server-to-client bytes into frames {opcode, fin, payload}; a close frame also gets
 * its code. An incomplete frame at the end is left out.
 */
export function parseServerFrames(buf) {
  const frames = [];
  let i = 0;
  while (i + 2 <= buf.length) {
    const fin = (buf[i] & 0x80) !== 0;
    const opcode = buf[i] & 0x0f;
    let len = buf[i + 1] & 0x7f;
    let off = i + 2;
    if (len === 126) {
      if (off + 2 > buf.length) break;
      len = buf.readUInt16BE(off);
      off += 2;
    } else if (len === 127) {
      if (off + 8 > buf.length) break;
      len = Number(buf.readBigUInt64BE(off));
      off += 8;
    }
    if (off + len > buf.length) break;
    const payload = buf.subarray(off, off + len);
    const frame = { opcode, fin, payload };
    if (opcode === WS_OP.CLOSE && len >= 2) frame.code = payload.readUInt16BE(0);
    frames.push(frame);
    i = off + len;
  }
  return frames;
}

/** Every server frame a socket from rawUpgrade has received so far. */
export function receivedFrames(sock) {
  return parseServerFrames(Buffer.concat([sock.leftover, ...sock.received]));
}
