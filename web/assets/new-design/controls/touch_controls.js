// Touch pad gestures, injected as input events of the touch device.
import { postJson } from '../core/api.js';
import { report } from '../core/notify.js';

const DEV_TOUCH = 1;

export const TOUCH = Object.freeze({ FORWARD: 3, BACKWARD: 4, TAP: 5, LONG_TAP: 6, SWIPE_DOWN: 7, SWIPE_UP: 8 });

/** Keys that act as gestures while the HUD has keyboard focus. */
export const TOUCH_KEYS = Object.freeze({
  ArrowRight: TOUCH.FORWARD, ArrowLeft: TOUCH.BACKWARD, Enter: TOUCH.TAP,
  ArrowUp: TOUCH.SWIPE_UP, ArrowDown: TOUCH.SWIPE_DOWN,
});

export async function sendTouch(event) {
  report(await postJson(`/input?dev=${DEV_TOUCH}&event=${event}`));
}

export function bindTouchButtons(container) {
  container.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-event]');
    if (button) sendTouch(Number(button.dataset.event));
  });
}
