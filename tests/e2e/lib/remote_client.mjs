// Runs inside another computer's network namespace (see netns.js): performs the steps given
// as JSON in argv[2] one after the other and prints their results as one JSON array.
import WebSocket from 'ws';

function openSocket({ url, headers = {}, auth }) {
  return new Promise((resolve) => {
    const ws = new WebSocket(url, { headers, perMessageDeflate: false, handshakeTimeout: 10000 });
    const timer = setTimeout(() => {
      ws.terminate();
      resolve({ status: 101, greeted: false });
    }, 10000);
    const done = (result) => {
      clearTimeout(timer);
      ws.terminate();
      resolve(result);
    };
    ws.on('unexpected-response', (_req, res) => done({ status: res.statusCode }));
    ws.on('error', () => done({ status: 0 }));
    ws.on('close', () => done({ status: 101, greeted: false }));
    ws.on('open', () => {
      if (!auth) return done({ status: 101 });
      ws.send(`AUTH ${auth}`);
    });
    // The greeting comes from accept on; a packet after the "OK" to the AUTH frame shows
    // the link stayed open past it.
    let authorised = false;
    ws.on('message', (data, binary) => {
      if (!binary && data.toString() === 'OK') authorised = true;
      else if (binary && authorised) done({ status: 101, greeted: true });
    });
  });
}

const results = [];
for (const step of JSON.parse(process.argv[2])) {
  if (step.kind === 'ws') {
    results.push(await openSocket(step));
    continue;
  }
  const res = await fetch(step.url, { method: step.method ?? 'GET', headers: step.headers ?? {}, body: step.body });
  results.push({ status: res.status, setCookie: res.headers.get('set-cookie'), text: await res.text() });
}
process.stdout.write(JSON.stringify(results));
