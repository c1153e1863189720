// Pointer and keyboard on the HUD: a click sets the gaze point, a drag turns the head,
// arrow keys and Enter are touch pad gestures.
import { TOUCH_KEYS, sendTouch } from '../controls/touch_controls.js';

const DRAG_START_PX = 4;
const DEGREES_PER_PX = 0.25;

/**
 * @param {HTMLElement} frame
 * @param {import('./stage.js').HudStage} stage
 * @param {{lookAt: (x: number, y: number) => void}} gaze
 * @param {{nudge: (right: number, up: number) => void}} head
 */
export function bindHudPointer(frame, stage, gaze, head) {
  let start = null;
  let dragging = false;
  let last = null;

  frame.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    frame.setPointerCapture(e.pointerId);
    start = { x: e.clientX, y: e.clientY };
    last = start;
    dragging = false;
  });
  frame.addEventListener('pointermove', (e) => {
    if (!start) return;
    if (!dragging && Math.hypot(e.clientX - start.x, e.clientY - start.y) < DRAG_START_PX) return;
    dragging = true;
    frame.classList.add('is-dragging');
    // dragging the view right turns the head left, as when grabbing the world
    head.nudge(-(e.clientX - last.x) * DEGREES_PER_PX, (e.clientY - last.y) * DEGREES_PER_PX);
    last = { x: e.clientX, y: e.clientY };
  });
  const end = (e) => {
    if (!start) return;
    if (!dragging && e.type === 'pointerup') {
      const p = stage.toHud(e.clientX, e.clientY);
      gaze.lookAt(p.x, p.y);
    }
    start = null;
    dragging = false;
    frame.classList.remove('is-dragging');
  };
  frame.addEventListener('pointerup', end);
  frame.addEventListener('pointercancel', end);

  frame.addEventListener('keydown', (e) => {
    const event = TOUCH_KEYS[e.key];
    if (event === undefined || e.repeat) return;
    e.preventDefault();
    sendTouch(event);
  });
}
