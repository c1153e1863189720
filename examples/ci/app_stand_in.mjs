// A stand-in for the glasses app under test: it connects to the simulator as the phone
// would, shows a welcome card, and on a tap of the touch pad opens a menu. A real CI job
// runs its own app here instead.
//
//   node examples/ci/app_stand_in.mjs PORT TOKEN
//
// It stays connected until it is stopped (SIGTERM or SIGINT) or the simulator goes away.
import { Phone } from '../../tests/e2e/lib/phone.js';
import * as P from '../../tests/e2e/lib/protocol.js';

const [port, token] = process.argv.slice(2);
if (!port || !token) {
  console.error('usage: node examples/ci/app_stand_in.mjs PORT TOKEN');
  process.exit(2);
}

const T = P.OBJ_TYPE;
const ID = { CARD: 1, TITLE: 2, HINT: 3, MENU: 4 };
const WHITE = 0xffffffff;
const TEAL = 0xff2a9d8f;

const phone = new Phone(`ws://127.0.0.1:${port}/ws`);
await phone.opened;
await phone.auth(token);
await phone.waitPacket('INPUT_EVENT', { where: (p) => p.dev === P.DEV.DISPLAY, timeout: 5000 });

async function welcome() {
  await phone.send(P.addObject(T.RECT_FILLED, ID.CARD));
  await phone.send(P.setXY(ID.CARD, 40, 40));
  await phone.send(P.setRect(ID.CARD, 560, 120, { radius: 12 }));
  await phone.send(P.setColor(ID.CARD, TEAL));
  await phone.send(P.addObject(T.TEXT, ID.TITLE));
  await phone.send(P.setXY(ID.TITLE, 64, 70));
  await phone.send(P.setText(ID.TITLE, 'Welcome', { scale: 2 }));
  await phone.send(P.setColor(ID.TITLE, WHITE));
  await phone.send(P.addObject(T.TEXT, ID.HINT));
  await phone.send(P.setXY(ID.HINT, 64, 120));
  await phone.send(P.setText(ID.HINT, 'Tap to open the menu'));
  await phone.send(P.setColor(ID.HINT, WHITE));
}

async function menu() {
  await phone.send(P.removeObject(ID.HINT));
  await phone.send(P.addObject(T.TEXT, ID.MENU));
  await phone.send(P.setXY(ID.MENU, 64, 220));
  await phone.send(P.setText(ID.MENU, 'Menu: Start  Settings  Exit'));
  await phone.send(P.setColor(ID.MENU, WHITE));
}

await welcome();
let menuOpen = false;
phone.ws.on('message', async (data, binary) => {
  if (!binary || menuOpen) return;
  const m = phone.messages[phone.messages.length - 1];
  if (m?.packet?.op === 'INPUT_EVENT' && m.packet.dev === P.DEV.TOUCH && m.packet.event === P.TOUCH.TAP) {
    menuOpen = true;
    await menu();
  }
});

const stop = async () => {
  await phone.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
phone.ws.on('close', () => process.exit(0));
