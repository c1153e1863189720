// The recorded demo session, loaded and played in the dashboard: the HUD it builds up must
// show the demo's text in both stock fonts, its shapes, its image, its animators and its
// lit cube.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitUntil } from './lib/util.js';
import { openDemoDashboard, waitForPixels } from './lib/browser.js';
import { DEMO_IDS as ID } from '../../examples/demo_session.mjs';

const HUD_W = 640;
// The log list shows the recorder's own files; the demo goes in as a protected one.
const DEMO = 'session_commands_demo_protected.txt';

let sim;
let page;
let errors;
let close;

before(async () => {
  ({ sim, page, errors, close } = await openDemoDashboard(DEMO));
});

after(async () => {
  await close?.();
});

/** The step index of the log's last command. */
function lastStep(commands) {
  return Math.max(...commands.filter((c) => Number.isInteger(c.idx)).map((c) => c.idx));
}

test('the demo log loads and plays in the dashboard, and the HUD shows what the demo drew', async () => {
  await page.getByRole('button', { name: `Load ${DEMO}` }).click();
  await page.locator('#replay-commands').getByText('SET_SESSION_PARAM').first().waitFor({ timeout: 10000 });

  const { body: loaded } = await sim.getJson('/api/replay/commands');
  const last = lastStep(loaded.commands);
  const names = new Set(loaded.commands.map((c) => c.op_name));
  for (const op of ['SET_TEXT', 'SET_RECT', 'SET_RADIAL', 'SET_POINTS', 'UPLOAD_CACHE', 'CACHE_ACTIVE', 'SET_TEXTURE', 'SET_GEOMETRY', 'SET_ANIMATOR']) {
    assert.ok(names.has(op), `the demo sends ${op}`);
  }
  assert.ok(loaded.commands.some((c) => c.zlib === true), 'part of the demo came in compressed blocks');

  await page.locator('#replay-speed').selectOption('4');
  await page.locator('#replay-play').click();
  await waitUntil(async () => {
    const { body } = await sim.getJson('/api/scene_snapshot');
    return body.playbackIndex === last && body.playbackPaused === true;
  }, { timeout: 20000, interval: 100, what: `replay to reach step ${last}` });

  const { body: doc } = await sim.getJson('/api/scene_snapshot');
  for (const [name, id] of Object.entries(ID)) assert.ok(doc.objects[id], `${name} (object ${id}) is on the HUD`);
  const fonts = new Set([ID.TITLE, ID.SUBTITLE].map((id) => doc.objects[id].fontSlot));
  assert.deepEqual([...fonts].sort(), [0, 1], 'text in both stock fonts');
  const shades = new Set(doc.objects[ID.CUBE].projectedMeshTriangles.map((t) => t[3]));
  assert.ok(shades.size > 1, `the light shades the cube's faces differently (${[...shades]})`);
  assert.equal(doc.animators.length, 6, 'the animators run');

  await waitForPixels(page.locator('#hud-canvas'), HUD_W, [
    { what: "the compass image's red needle", at: [584, 320], rgb: [255, 60, 60], tolerance: 40 },
    { what: "the card's outline", at: [20, 190], rgb: [0x4a, 0x6a, 0x90], tolerance: 40 },
    { what: 'empty HUD between card and arc', at: [340, 300], rgb: [0, 0, 0], tolerance: 8 },
  ]);
  assert.deepEqual(errors, [], 'the page ran without errors');
});
